// A small gameplay scene built in code: twenty level roots and start points,
// two trucks with fourteen cargo pieces each, the driving view (the kit's
// control set and a minimap), the labels,
// panels and sounds that level play touches, and an ad service. Tests load it
// with a chosen store and step it at a fixed frame time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/hub.h"

namespace hl::test {

/// Keeps what each save request made durable.
class SavedStore : public PrefsBackend {
  public:
    explicit SavedStore(std::shared_ptr<PrefMap> out) : out_(std::move(out)) {}
    bool save(const PrefMap& values) override {
        *out_ = values;
        return true;
    }

  private:
    std::shared_ptr<PrefMap> out_;
};

struct FixtureOptions {
    bool with_ads = true;
    /// The kit's control set on the driving canvas, with a group per scheme
    /// ("/Vex_Canvas/Scheme_0" to "Scheme_3").
    bool with_controls = true;
    bool truck_bodies = true;
    /// The vehicle kit's pieces: each truck's controller and camera
    /// configuration, and the follow camera on "/Vex_Camera".
    bool kit_camera = false;
    bool follow_camera = true;
};

inline constexpr int kLevels = 20;
inline constexpr int kCargoPieces = 14;
/// Reward of level index i in the fixture.
inline int fixture_reward(int level) {
    return 100 * (level + 1);
}
/// Where the fixture puts the start point of level index i.
inline Vec3 fixture_start(int level) {
    return {10.0f * level, 0.5f, -3.0f};
}

void build_gameplay(Engine& e, const FixtureOptions& o);

/// One run of the gameplay scene. The scene is built at game time 0 and its
/// first frame (the setup) runs with the first call to step or run_to.
class GameplayRun : public HubRun {
  public:
    explicit GameplayRun(PrefMap store = {}, FixtureOptions o = {}, int64_t frame_us = 50000);

    /// Runs one frame.
    void step() {
        h.engine.frame(frame_us_);
        started_ = true;
    }
    /// Runs frames until the game clock reaches `t` seconds.
    void run_to(double t);

    std::string text(std::string_view path) const;
    bool held(int truck = 0) const;

    std::shared_ptr<PrefMap> saved = std::make_shared<PrefMap>();

  private:
    int64_t frame_us_;
    bool started_ = false;
};

}  // namespace hl::test
