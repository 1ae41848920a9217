// A small gameplay scene built in code for the truck's events: the level hub
// with every object, list, sound and panel the truck's sequences reach, three
// trucks with their cargo pieces and the truck script, a checkpoint route and
// a route line, and a road on which tests lay tagged volumes and contact
// objects. Frames last 10 ms, so every wait of the sequences lands on a frame.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/physics/physics_system.h"
#include "support/hub.h"
#include "truck/Truck_Collision.h"

namespace hl::test {

inline constexpr int kLevels = 20;
inline constexpr int kTrucks = 3;
inline constexpr int kCargoPieces = 14;
inline constexpr int kEntries = 10;  // finish, loading and police lists
inline constexpr int64_t kFrameUs = 10000;

struct TruckSceneOptions {
    int level = 0;
    int truck = 0;
    /// Runs the physics system, so trigger and contact events come from real
    /// bodies.
    bool physics = false;
};

void build_truck_scene(Engine& e, const TruckSceneOptions& o);

/// One run of the fixture scene. The scene is built at time 0; its first
/// frame runs with the first step.
class TruckRun : public HubRun {
  public:
    explicit TruckRun(TruckSceneOptions o = {});

    void step() { h.engine.frame(kFrameUs); }
    /// Runs frames until the game clock reaches `t` seconds.
    void run_to(double t);
    /// Runs frames for `seconds` more.
    void run_for(double seconds) { run_to(now() + seconds); }

    Truck_Collision& truck() const;
    Object& truck_object() const { return truck().object(); }
    bool held() const;
    std::string label() const;

    /// A new trigger volume with `tag` on the road at `at`, taking part at once.
    Object& volume(const std::string& tag, Vec3 at = {});
    /// A new solid object with `tag` on the road at `at`.
    Object& solid(const std::string& tag, Vec3 at = {});
    /// Places the truck at `at` with speed `v`, as a driver would have it.
    void drive(Vec3 at, Vec3 v);

    // The truck's physics callbacks, run as the engine runs them: a fault
    // ends the call and is reported.
    void enter(Object& other);
    void stay(Object& other);
    void exit(Object& other);
    void touch(Object& other);

    /// Game time of each journal line with all of `parts`, counted from `t0`.
    std::vector<double> times_since(double t0, const std::vector<JournalPiece>& parts) const;

    TruckSceneOptions options;
    std::unique_ptr<PhysicsSystem> physics;

  private:
    Object& place(const std::string& tag, Vec3 at, bool trigger);
    int volumes_ = 0;
};

/// "true" or "false" as a journal line writes an `active` change of `path`.
std::string shown_line(std::string_view path, bool value);

}  // namespace hl::test
