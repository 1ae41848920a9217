// A small taxi-mode scene built in code: a car ("Player") with its stop
// control on a child, its points and door; a passenger with three standing
// spots; a "Pick" and a "Drop" volume; a "Boundary" wall and an untagged
// cone; and a GameManager that only tells the truck index.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "level/GameManager.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"
#include "taxi/CarCollision.h"
#include "taxi/PassangerAI.h"
#include "taxi/TaxiControls.h"

namespace hl::test {

/// 10 ms frames, one physics step each: every wait of the ride ends on a
/// whole frame, so timings can be checked to the frame.
constexpr int64_t kFrameUs = 10000;
constexpr int frames_in(double seconds) {
    return static_cast<int>(seconds * 100 + 0.5);
}

/// Frames of the journal lines holding every one of `parts`, in order.
inline std::vector<long> frames_of(const Harness& h, const std::vector<JournalPiece>& parts) {
    std::vector<long> out;
    for (const std::string& l : h.lines_with(parts))
        out.push_back(static_cast<long>(number_of(l, "f")));
    return out;
}

/// The journal text of an animation flag being set.
inline std::string anim(const char* flag, bool v) {
    return std::string("\"flag\":\"") + flag + "\",\"value\":" + (v ? "true" : "false");
}

struct TaxiOptions {
    int truck = 0;
    int health = 100;
    float speed = 1.0f;
    float car_point_distance = 0.1f;
    bool door_animator = true;
    bool game_manager = true;
};

class TaxiFixture {
  public:
    explicit TaxiFixture(TaxiOptions opt = {}) {
        build_car(opt);
        build_passenger(opt);
        build_volumes();
        if (opt.game_manager)
            build_game_manager(opt.truck);
        else
            GameManager::Instance.reset();
        h.frames(1, kFrameUs);  // first frames
    }

    void frames(int n) { h.frames(n, kFrameUs); }
    void seconds(double s) { frames(frames_in(s)); }
    /// Runs frames until `done` holds, at most `limit`; returns the frames run.
    template <class F>
    int frames_until(F done, int limit = 2000) {
        int n = 0;
        while (!done() && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }

    /// The physics step's report that the car stays inside `volume`.
    void stay_in(Object& volume) { control->on_trigger_stay(volume); }
    /// A contact of the car with `other`.
    void hit(Object& other) {
        Collision c;
        c.other = Ref<Object>(&other);
        damage->on_collision_enter(c);
    }
    static void turn(Object& o, float yaw_deg) { o.set_rotation(Quat::euler_deg(0, yaw_deg, 0)); }

    /// Stops at the pick-up volume and runs until the approach has ended.
    void pick_up_and_arrive() {
        stay_in(*pick);
        frames_until([&] { return !ai->moveToCar; });
    }
    bool riding() const { return passenger->parent() == car_point; }

    /// Frame of the first journal line holding every part, or -1.
    long frame_of(const std::vector<JournalPiece>& parts) const {
        auto f = frames_of(h, parts);
        return f.empty() ? -1 : f.front();
    }
    long frame() const { return static_cast<long>(h.engine.frame_count()); }

    Harness h;
    Engine& e = h.engine;
    Object* car = nullptr;
    RigidBody* car_body = nullptr;
    CarCollision* damage = nullptr;
    TaxiControls* control = nullptr;
    Object *car_point = nullptr, *inside = nullptr, *outside = nullptr, *door = nullptr;
    Object* passenger = nullptr;
    PassangerAI* ai = nullptr;
    NavAgent* nav = nullptr;
    Object* spots[3] = {};
    Object *pick = nullptr, *drop = nullptr, *wall = nullptr, *cone = nullptr;
    GameManager* gm = nullptr;

  private:
    Object& child(Object& parent, const char* name, Vec3 local) {
        Object& o = e.create(name, &parent);
        o.set_local_position(local);
        return o;
    }

    void build_car(const TaxiOptions& opt) {
        car = &e.create("Car");
        car->set_tag("Player");
        car_body = &car->add<RigidBody>();
        car->add<BoxCollider>();
        damage = &car->add<CarCollision>();
        damage->Health = opt.health;
        Object& controls = child(*car, "Controls", {});
        control = &controls.add<TaxiControls>();
        car_point = &child(*car, "CarPoint", {-1.5f, 0, 0});
        inside = &child(*car, "CarPointinside", {-0.5f, 0, 0});
        outside = &child(*car, "CarPointoutside", {-3, 0, 0});
        door = &child(*car, "Door", {-1, 0, 0.5f});
        if (opt.door_animator) door->add<Animator>();
        control->CarPoint = car_point;
        control->CarPointinside = inside;
        control->CarPointoutside = outside;
        control->Door = door;
        e.born(*car);
    }

    void build_passenger(const TaxiOptions& opt) {
        passenger = &e.create("Passenger");
        passenger->set_tag("Passenger");
        passenger->set_local_position({-6, 0, 0});
        passenger->add<AudioSource>();
        passenger->add<Animator>();
        nav = &passenger->add<NavAgent>();
        passenger->add<CapsuleCollider>();
        passenger->add<RigidBody>();
        ai = &passenger->add<PassangerAI>();
        ai->Speed = opt.speed;
        ai->CarPointDistance = opt.car_point_distance;
        ai->HeytexiSound = AudioClip{"hey_taxi"};
        for (int i = 0; i < 3; ++i) {
            spots[i] = &e.create("Spot" + std::to_string(i));
            spots[i]->set_local_position({-2.5f, 0, -1.0f + static_cast<float>(i)});
            ai->Standing_point.push_back(Ref<Object>(spots[i]));
            e.born(*spots[i]);
        }
        e.born(*passenger);
    }

    Object& volume(const char* name, const char* tag, Vec3 at, bool trigger) {
        Object& v = e.create(name);
        v.set_tag(tag);
        v.set_local_position(at);
        v.add<BoxCollider>().is_trigger = trigger;
        e.born(v);
        return v;
    }

    void build_volumes() {
        pick = &volume("PickZone", "Pick", {0, 0, 0}, true);
        drop = &volume("DropZone", "Drop", {0, 0, 40}, true);
        wall = &volume("Wall", "Boundary", {5, 0, 0}, false);
        cone = &volume("Cone", "Untagged", {0, 0, 10}, false);
    }

    void build_game_manager(int truck) {
        // Kept inactive: the passenger only reads the truck index from it.
        Object& o = e.create("GameManager");
        o.set_active(false);
        gm = &o.add<GameManager>();
        gm->Truck = truck;
        GameManager::Instance = gm;
        e.born(o);
    }
};

}  // namespace hl::test
