// Shared by the content tests: the shipped scene files, read as JSON and as
// checked scene files, and a run of the real game on one of them.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/scene/scene.h"
#include "support/journal.h"

namespace hl::test {

inline std::string content_dir() {
    return HL_CONTENT_DIR;
}
inline std::string scene_path(const std::string& name) {
    return content_dir() + "/scenes/" + name + ".json";
}

/// The committed file, parsed as plain JSON (cached: it is large).
inline const nlohmann::json& scene_json(const std::string& name) {
    static std::map<std::string, nlohmann::json> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        std::ifstream in(scene_path(name));
        it = cache.emplace(name, nlohmann::json::parse(in)).first;
    }
    return it->second;
}

/// Finds an object of a scene's JSON tree by its path ("/Levels/Level_01").
inline const nlohmann::json* find_object(const nlohmann::json& scene, const std::string& path) {
    const nlohmann::json* list = &scene["objects"];
    const nlohmann::json* found = nullptr;
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        std::string part =
            path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        found = nullptr;
        for (const auto& o : *list)
            if (o.value("name", o.value("prefab", "")) == part) found = &o;
        if (!found) return nullptr;
        if (next == std::string::npos) break;
        static const nlohmann::json empty = nlohmann::json::array();
        list = found->contains("children") ? &(*found)["children"] : &empty;
        pos = next + 1;
    }
    return found;
}

/// A headless run of the game: its own store file, state folder and journal
/// kept in memory.
class GameRun {
  public:
    /// `autopilot`: the game's autopilot drives the level's truck, as with
    /// `haulage --autopilot`. `records`: the records file (--records);
    /// empty keeps it beside the run's own store.
    GameRun(const std::string& scene, const std::map<std::string, int>& store,
            bool autopilot = false, const std::string& records = {}) {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("haulage_content_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(counter()++));
        fs::create_directories(dir_);
        nlohmann::json prefs = {{"haulage_prefs", 1}, {"values", store}};
        std::ofstream(dir_ / "prefs.json") << prefs.dump();
        ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("HAULAGE_CONTENT", content_dir().c_str(), 1);
        app::Options o;
        o.headless = true;
        o.scene = scene;
        o.prefs = (dir_ / "prefs.json").string();
        o.autopilot = autopilot;
        o.records = records;
        game_ = std::make_unique<app::Game>(o);
        game_->engine().journal().set_omit_real_time(true);
        game_->engine().journal().add_listener(
            [this](const std::string& l) { journal.push_back(l); });
        started = game_->start();
    }
    ~GameRun() {
        game_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void run_for(double seconds, double dt = 1.0 / 60) {
        const int64_t step = to_us(dt);
        const int64_t end = engine().clock().game_us() + to_us(seconds);
        while (engine().clock().game_us() + 1 < end) game_->frame(step);
    }
    Engine& engine() { return game_->engine(); }
    const std::filesystem::path& dir() const { return dir_; }
    app::Game& game() { return *game_; }

    /// Journal lines holding `piece` (see journal.h).
    std::vector<std::string> lines_with(const JournalPiece& piece) const {
        std::vector<std::string> out;
        for (const auto& l : journal)
            if (piece.in(l)) out.push_back(l);
        return out;
    }

    bool started = false;
    std::vector<std::string> journal;

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
    std::unique_ptr<app::Game> game_;
};

/// The journal as parsed lines, with the queries the checks need.
struct JournalLog {
    std::vector<nlohmann::json> lines;
    explicit JournalLog(const std::vector<std::string>& journal) {
        for (const auto& l : journal) lines.push_back(nlohmann::json::parse(l));
    }
    /// Time of the first line at or after `from` matching every field given.
    double at(const nlohmann::json& want, double from = -1) const {
        for (const nlohmann::json& l : lines) {
            if (l["t"].get<double>() < from - 1e-9) continue;
            bool all = true;
            for (auto it = want.begin(); it != want.end() && all; ++it)
                all = l.contains(it.key()) && l[it.key()] == *it;
            if (all) return l["t"].get<double>();
        }
        return -1;
    }
    int count(const nlohmann::json& want) const {
        int n = 0;
        for (const nlohmann::json& l : lines) {
            bool all = true;
            for (auto it = want.begin(); it != want.end() && all; ++it)
                all = l.contains(it.key()) && l[it.key()] == *it;
            n += all;
        }
        return n;
    }
};

inline nlohmann::json shown(const std::string& path, bool value = true) {
    return {{"ev", "active"}, {"path", path}, {"value", value}};
}

}  // namespace hl::test
