#include "app/settings.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/paths.h"

namespace hl::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Reader {
public:
    Reader(const json& j, const fs::path& file, std::vector<std::string>* problems)
        : j_(j), file_(file.string()), problems_(problems) {}

    void flag(const char* key, bool& out) {
        if (const json* v = find(key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else complain(key, "true or false");
        }
    }
    void number(const char* key, float& out, float lo, float hi) {
        if (const json* v = find(key)) {
            if (v->is_number()) out = std::clamp(v->get<float>(), lo, hi);
            else complain(key, "a number from " + std::to_string(lo) + " to " + std::to_string(hi));
        }
    }
    void integer(const char* key, int& out, int lo, int hi) {
        if (const json* v = find(key)) {
            if (v->is_number_integer()) out = std::clamp(v->get<int>(), lo, hi);
            else complain(key, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        }
    }

    void scheme(const char* key, int& out) {
        if (const json* v = find(key)) {
            const int n = v->is_number_integer() ? v->get<int>() : -2;
            if (n == -1 || n == 0 || n == 2 || n == 3) out = n;
            else complain(key, "-1 (as each level sets it), 0 (buttons), 2 (steering wheel) or 3 (joystick)");
        }
    }
    /// A name from a fixed set, read by `parse`; `names` lists them for the message.
    template <typename T, typename Parse>
    void named(const char* key, T& out, Parse parse, const char* names) {
        if (const json* v = find(key)) {
            auto n = v->is_string() ? parse(v->get<std::string>()) : std::nullopt;
            if (n)
                out = *n;
            else
                complain(key, names);
        }
    }
    void bindings(const char* key, Bindings& out) {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_object()) {
            complain(key, "an object of actions");
            return;
        }
        for (Action a : kActions) {
            auto it = v->find(action_key(a));
            if (it == v->end()) continue;
            const std::string where = std::string(key) + "." + action_key(a);
            if (!it->is_object()) {
                complain(where.c_str(), "an object with \"keys\" and \"pad\" lists");
                continue;
            }
            names(*it, "keys", where, out.of(a).keys, true);
            names(*it, "pad", where, out.of(a).pads, false);
        }
    }

private:
    template <std::size_t N>
    void names(const json& j, const char* list, const std::string& where, std::array<std::string, N>& out,
               bool keys) {
        auto it = j.find(list);
        if (it == j.end()) return;
        const std::string name = where + "." + list;
        bool ok = it->is_array() && it->size() <= N;
        if (ok)
            for (const json& n : *it)
                ok = ok && n.is_string() && !(keys && is_reserved_key(n.get<std::string>()));
        if (!ok) {
            complain(name.c_str(), "a list of at most " + std::to_string(N) + (keys ? " key names other than F3, F11 and F12" : " button names"));
            return;
        }
        std::array<std::string, N> slots{};
        for (std::size_t i = 0; i < it->size(); ++i) slots[i] = (*it)[i].get<std::string>();
        out = slots;
    }
    const json* find(const char* key) const {
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }
    void complain(const char* key, const std::string& wanted) {
        if (problems_)
            problems_->push_back(file_ + ": \"" + key + "\" should be " + wanted + "; using the default");
    }
    const json& j_;
    std::string file_;
    std::vector<std::string>* problems_;
};

}  // namespace

fs::path default_settings_path() { return config_dir() / "settings.json"; }

Settings Settings::load(const fs::path& file, std::vector<std::string>* problems) {
    Settings s;
    std::error_code ec;
    if (!fs::exists(file, ec)) return s;
    std::ifstream in(file);
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (problems) problems->push_back(file.string() + ": not a JSON object; using the default settings");
        return s;
    }
    Reader r(j, file, problems);
    r.flag("fullscreen", s.fullscreen);
    r.integer("windowWidth", s.window_width, 160, 16384);
    r.integer("windowHeight", s.window_height, 120, 16384);
    r.flag("vsync", s.vsync);
    r.integer("maxFps", s.max_fps, 0, 1000);
    r.number("renderScale", s.render_scale, 0.25f, 1.0f);
    r.number("masterVolume", s.master_volume, 0, 1);
    r.number("musicVolume", s.music_volume, 0, 1);
    r.number("effectsVolume", s.effects_volume, 0, 1);
    r.flag("showAds", s.show_ads);
    r.flag("showFps", s.show_fps);
    r.scheme("controlScheme", s.control_scheme);
    // There is no top view on the roads.
    auto road_view = [](std::string_view n) {
        auto v = camera_view_from(n);
        return v == CameraView::Top ? std::nullopt : v;
    };
    r.named("cargoView", s.cargo_view, road_view, "\"chase\" or \"cab\"");
    r.named("parkingView", s.parking_view, camera_view_from, "\"chase\", \"cab\" or \"top\"");
    r.named("rearView", s.rear_view, rear_view_from, "\"off\", \"reverse\" or \"always\"");
    r.flag("rollingBrake", s.aids.rolling_brake);
    r.number("steerBySpeed", s.aids.steer_by_speed, 0, 2);
    r.flag("reversedSteering", s.aids.reversed_steering);
    r.bindings("bindings", s.bindings);
    return s;
}

std::string Settings::to_json() const {
    json j = {{"fullscreen", fullscreen},
              {"windowWidth", window_width},
              {"windowHeight", window_height},
              {"vsync", vsync},
              {"maxFps", max_fps},
              {"renderScale", render_scale},
              {"masterVolume", master_volume},
              {"musicVolume", music_volume},
              {"effectsVolume", effects_volume},
              {"showAds", show_ads},
              {"showFps", show_fps},
              {"controlScheme", control_scheme},
              {"cargoView", to_string(cargo_view)},
              {"parkingView", to_string(parking_view)},
              {"rearView", to_string(rear_view)},
              {"rollingBrake", aids.rolling_brake},
              {"steerBySpeed", aids.steer_by_speed},
              {"reversedSteering", aids.reversed_steering}};
    json b = json::object();
    auto list = [](const auto& slots) {
        json l = json::array();
        for (const std::string& n : slots)
            if (!n.empty()) l.push_back(n);
        return l;
    };
    for (Action a : kActions) b[action_key(a)] = {{"keys", list(bindings.of(a).keys)}, {"pad", list(bindings.of(a).pads)}};
    j["bindings"] = b;
    return j.dump(2) + "\n";
}

bool Settings::save(const fs::path& file, std::string* why) const {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << to_json();
        if (!out) {
            if (why) *why = "cannot write " + tmp.string();
            return false;
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        if (why) *why = "cannot replace " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace hl::app
