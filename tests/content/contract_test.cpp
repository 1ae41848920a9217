// What the gameplay scene must carry for the game's scripts: every level's
// start, checkpoints, waypoints, route markers and delivery point, the
// trucks with their loads, the hub scripts with every field bound, and the
// police stopping places on the road.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "content/content.h"
#include "level/GP_Manager.h"
#include "level/GameManager.h"
#include "platform/anim/animator.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"
#include "route/Lr_Testing.h"
#include "route/MyPathManager.h"
#include "truck/police_stops.h"

namespace hl::test {
namespace {

// A standing truck's origin rides this high above the road surface.
constexpr float kRideHeight = 0.73f;

std::string level_path(int index) {
    return "/Levels/Level_" + std::string(index < 9 ? "0" : "") + std::to_string(index + 1);
}

class GameplayScene : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        app::register_all_classes();
        std::vector<SceneError> errors;
        file_ = SceneFile::load(scene_path("Gameplay"), errors);
        ASSERT_TRUE(file_) << (errors.empty() ? "" : errors[0].text());
        engine_ = new Engine();
        for (Object* root : file_->instantiate(*engine_)) roots_.push_back(root);
    }
    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
        roots_.clear();
        file_.reset();
    }

    static Object& at(const std::string& path) {
        Object* o = engine_->find_path(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static void walk(Object& o, const std::function<void(Object&)>& f) {
        f(o);
        for (Object* c : o.children()) walk(*c, f);
    }
    static std::vector<Object*> tagged(Object& under, const std::string& tag) {
        std::vector<Object*> out;
        walk(under, [&](Object& o) {
            if (o.tag() == tag) out.push_back(&o);
        });
        return out;
    }
    static GameManager& gm() { return *at("/GameManager").get<GameManager>(); }
    // Where a clip puts the object at `path` (under the animator's object) at
    // time t, in world space.
    static Vec3 clip_position(Object& animated, const std::string& path, float t) {
        const AnimClip& clip = animated.get<Animator>()->clips.at(0);
        const AnimKey* before = nullptr;
        const AnimKey* after = nullptr;
        for (const AnimKey& k : clip.keys) {
            if (k.path != path || !k.has_position) continue;
            if (k.time <= t)
                before = &k;
            else if (!after)
                after = &k;
        }
        if (!before) throw std::runtime_error("no key of " + path);
        Vec3 p = before->position;
        if (after)
            p = lerp(before->position, after->position,
                     (t - before->time) / (after->time - before->time));
        return at(animated.path() + "/" + path).parent()->transform_point(p);
    }

    static std::shared_ptr<const SceneFile> file_;
    static Engine* engine_;
    static std::vector<Object*> roots_;
};
std::shared_ptr<const SceneFile> GameplayScene::file_;
Engine* GameplayScene::engine_ = nullptr;
std::vector<Object*> GameplayScene::roots_;

TEST_F(GameplayScene, EveryLevelHasItsRouteAndDeliveryPoint) {
    GameManager& g = gm();
    auto& route = *at("/MyPathManager").get<MyPathManager>();
    auto& line = *at("/Lr_Testing").get<Lr_Testing>();
    ASSERT_EQ(g.Levelno.size(), 20u);
    ASSERT_EQ(g.Startingpoint.size(), 20u);
    ASSERT_EQ(route.CheckPointManage.size(), 20u);
    ASSERT_EQ(line.points.size(), 20u);
    for (int L = 0; L < 20; ++L) {
        SCOPED_TRACE("level index " + std::to_string(L));
        Object& root = *g.Levelno[L];
        EXPECT_FALSE(root.active_self())
            << "a level root starts hidden; the setup shows the played one";
        Object& checkpoints = *route.CheckPointManage[L];
        ASSERT_GE(checkpoints.child_count(), 1);
        for (Object* cp : checkpoints.children()) EXPECT_EQ(cp->tag(), "Check_point") << cp->path();
        Object& waypoints = *line.points[L];
        EXPECT_GE(waypoints.child_count(), 2);
        // The route markers can write one line point each, after the start.
        EXPECT_EQ(tagged(root, "start").size(), 1u);
        auto paths = tagged(root, "path");
        EXPECT_GE(paths.size(), 1u);
        EXPECT_LE(static_cast<int>(paths.size()) + 1, waypoints.child_count());
        if (L < 10) {
            auto finish = tagged(root, "Hit_End_lvl" + std::to_string(L + 1));
            ASSERT_EQ(finish.size(), 1u);
            ASSERT_NE(finish[0]->get<BoxCollider>(), nullptr);
            EXPECT_TRUE(finish[0]->get<BoxCollider>()->is_trigger);
        } else {
            auto bay = tagged(root, "__Finish");
            ASSERT_EQ(bay.size(), 1u);
            ASSERT_NE(bay[0]->get<BoxCollider>(), nullptr);
            EXPECT_FALSE(bay[0]->get<BoxCollider>()->is_trigger)
                << "the finish is a contact, not a volume";
        }
        // Every trigger of the level stands on the route, not in the air.
        Vec3 start = g.Startingpoint[L]->position();
        Vec3 first = waypoints.child(0).position();
        EXPECT_LT(std::hypot(start.x - first.x, start.z - first.z), 0.5f);
    }
}

// Path marker n writes the truck into line point n + 1, so it must stand at
// waypoint n + 1: a missing marker would leave the truck written into a point
// behind it, and the passed route drawn behind the truck for the rest of the
// level. Markers are far enough apart to be entered half a second apart.
TEST_F(GameplayScene, PathMarkerNStandsAtWaypointNPlusOne) {
    auto& line = *at("/Lr_Testing").get<Lr_Testing>();
    for (int L = 0; L < 20; ++L) {
        SCOPED_TRACE("level index " + std::to_string(L));
        Object& waypoints = *line.points[L];
        const int count = waypoints.child_count();
        std::vector<Vec3> wp;
        std::vector<float> along{0.0f};
        for (int k = 0; k < count; ++k) {
            wp.push_back(waypoints.child(k).position());
            if (k > 0) along.push_back(along.back() + distance(wp[k - 1], wp[k]));
        }
        // Where a point lies along the waypoints' line.
        auto project = [&](Vec3 p) {
            float best = 1e9f, at_best = 0.0f;
            for (int k = 0; k + 1 < count; ++k) {
                const Vec3 a = wp[k], b = wp[k + 1];
                const float dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
                const float t =
                    l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / l2, 0.0f, 1.0f)
                           : 0.0f;
                const float d = std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t));
                if (d < best) {
                    best = d;
                    at_best = along[k] + t * (along[k + 1] - along[k]);
                }
            }
            return at_best;
        };
        const std::string markers = level_path(L) + "/Markers";
        int m = 0;
        float last = -1e9f;
        while (Object* marker = engine_->find_path(markers + "/Path_" + (m < 10 ? "0" : "") +
                                                   std::to_string(m))) {
            EXPECT_EQ(marker->tag(), "path") << marker->path();
            ASSERT_LT(m + 1, count)
                << "marker " << m << " has no waypoint " << m + 1 << " to write";
            const float d = project(marker->position());
            const float spacing = along[m + 1] - along[m];
            EXPECT_LT(std::abs(d - along[m + 1]), spacing - 1.0f)
                << "marker " << m << " stands " << d - along[m + 1] << " m from waypoint " << m + 1;
            EXPECT_GE(d - last, 11.0f) << "markers " << m - 1 << " and " << m << " stand too close";
            last = d;
            ++m;
        }
        // Every waypoint after the first has its marker, but for those in
        // the last 30 m, where the delivery lies.
        int wanted = 0;
        for (int k = 1; k < count; ++k)
            if (along[k] < along.back() - 32.0f) ++wanted;
        EXPECT_GE(m, wanted);
        EXPECT_EQ(static_cast<int>(tagged(*gm().Levelno[L], "path").size()), m)
            << "every path marker is numbered";
    }
}

TEST_F(GameplayScene, TrucksComeInGarageOrderWithTheirLoadsAndCelebrations) {
    GameManager& g = gm();
    ASSERT_GE(g.Truckno.size(), 5u);
    ASSERT_EQ(g.Truck_Asset.size(), g.Truckno.size());
    ASSERT_EQ(g.Confetti_Pack.size(), g.Truckno.size());
    ASSERT_EQ(g.Camera_Truck.size(), g.Truckno.size());
    std::set<std::string> names;
    std::set<float> masses, powers;
    for (std::size_t i = 0; i < g.Truckno.size(); ++i) {
        Object& t = *g.Truckno[static_cast<long long>(i)];
        SCOPED_TRACE(t.path());
        names.insert(t.name());
        EXPECT_EQ(t.tag(), "Player");
        EXPECT_FALSE(t.active_self()) << "trucks start hidden; the setup shows the chosen one";
        ASSERT_NE(t.get<RigidBody>(), nullptr);
        masses.insert(t.get<RigidBody>()->mass);
        ASSERT_NE(t.get<VehicleController>(), nullptr);
        powers.insert(t.get<VehicleController>()->power);
        auto inside = [&](Object& o) {
            for (Object* p = &o; p; p = p->parent())
                if (p == &t) return true;
            return false;
        };
        Object& cargo = *g.Truck_Asset[static_cast<long long>(i)];
        EXPECT_TRUE(inside(cargo));
        EXPECT_GE(cargo.child_count(), 14);
        for (Object* piece : cargo.children()) EXPECT_FALSE(piece->active_self()) << piece->path();
        EXPECT_TRUE(inside(*g.Confetti_Pack[static_cast<long long>(i)]));
        EXPECT_TRUE(inside(*g.Camera_Truck[static_cast<long long>(i)]));
    }
    EXPECT_EQ(names.size(), g.Truckno.size()) << "truck names are ownership keys and must differ";
    EXPECT_EQ(masses.size(), g.Truckno.size());
    EXPECT_EQ(powers.size(), g.Truckno.size());

    // The garage lists the same trucks in the same order, the first free and
    // every price its own.
    const auto& menu = scene_json("MainMenu");
    const nlohmann::json* manager = nullptr;
    for (const auto& o : menu["objects"])
        if (o.contains("components") && o["components"].contains("MM_Manager"))
            manager = &o["components"]["MM_Manager"];
    ASSERT_NE(manager, nullptr);
    const auto& vehicles = (*manager)["Vehicles"];
    ASSERT_EQ(vehicles.size(), g.Truckno.size());
    std::set<int> prices;
    for (std::size_t i = 0; i < vehicles.size(); ++i) {
        std::string path = vehicles[i].get<std::string>();
        EXPECT_EQ(path.substr(path.rfind('/') + 1), g.Truckno[static_cast<long long>(i)]->name());
        const nlohmann::json* shown = find_object(menu, path);
        ASSERT_NE(shown, nullptr) << path;
        int price = (*shown)["components"]["Vehicle_Property"]["Price"].get<int>();
        if (i == 0) {
            EXPECT_EQ(price, 0) << "the first truck is free";
        }
        prices.insert(price);
    }
    EXPECT_EQ(prices.size(), vehicles.size());
}

// The hub scripts are filled in the scene: every field a scene can bind is
// given, except those their classes say the scripts fill themselves.
TEST_F(GameplayScene, HubScriptsHaveEveryFieldBound) {
    const auto& scene = scene_json("Gameplay");
    for (const std::string cls :
         {"GameManager", "GP_Manager", "MyPathManager", "Line_Controller", "Lr_Testing"}) {
        SCOPED_TRACE(cls);
        const ClassInfo* info = Registry::get().find(cls);
        ASSERT_NE(info, nullptr);
        const nlohmann::json* holder = nullptr;
        std::function<void(const nlohmann::json&)> look = [&](const nlohmann::json& o) {
            if (o.contains("components") && o["components"].contains(cls))
                holder = &o["components"][cls];
            if (o.contains("children"))
                for (const auto& c : o["children"]) look(c);
        };
        for (const auto& o : scene["objects"]) look(o);
        ASSERT_NE(holder, nullptr) << "no object carries " << cls;
        for (const FieldInfo& f : info->fields) {
            if (f.run_time) continue;
            EXPECT_TRUE(holder->contains(f.name)) << cls << "." << f.name << " is not bound";
        }
    }
}

// The accidents that open cargo 4 and 8 happen on screen: the lorry meets
// what it crashes into when the crash sound plays (2 s and 4 s into the
// scenes), and comes to rest where the wreck that the level then shows
// stands.
TEST_F(GameplayScene, OpeningAccidentsHappenOnScreenAndLeaveTheirWrecks) {
    GameManager& g = gm();
    struct Opening {
        Object* scene;
        const char* other;  // what the lorry hits
        float hit;          // seconds into the scene
        Object* wreck;
    };
    const Opening openings[] = {
        {g.Truck_Accident_Level_4.get_or_null(), "Car", 2.0f,
         g.Truck_Level4_End_Accident.get_or_null()},
        {g.Level_8_Truck_Accident_Animation[0].get_or_null(), "Boulder_0", 4.0f,
         engine_->find_path(g.Level_8_Truck_Accident_Animation[1]->path() + "/Lorry_Wreck")},
    };
    for (const Opening& o : openings) {
        ASSERT_NE(o.scene, nullptr);
        ASSERT_NE(o.wreck, nullptr);
        SCOPED_TRACE(o.scene->path());
        const Vec3 lorry = clip_position(*o.scene, "Lorry", o.hit);
        const Vec3 other = clip_position(*o.scene, o.other, o.hit);
        EXPECT_LT(std::hypot(lorry.x - other.x, lorry.z - other.z), 6.0f)
            << "the lorry is nowhere near the crash";
        const Vec3 rest = clip_position(*o.scene, "Lorry", 1e3f);
        const Vec3 wreck = o.wreck->position();
        EXPECT_LT(std::hypot(rest.x - wreck.x, rest.z - wreck.z), 0.3f)
            << "the wreck is not where the lorry stopped";
    }
}

// Each police stop has a set of its own (patrol car, crew, barrier), laid out
// for its place, not one layout copied to all eight.
TEST_F(GameplayScene, EveryPoliceStopHasItsOwnSet) {
    std::set<std::string> layouts;
    int stops = 0;
    for (Object* root : roots_)
        walk(*root, [&](Object& o) {
            if (o.name().rfind("Police_Stop_", 0) != 0) return;
            ++stops;
            std::string layout;
            for (const char* part : {"Post", "Police_Men"}) {
                Object* group = engine_->find_path(o.path() + "/" + part);
                ASSERT_NE(group, nullptr) << o.path() << "/" << part;
                for (Object* c : group->children()) {
                    const Vec3 p = c->local_position();
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "%s@%.0f,%.0f;", c->name().c_str(), p.x, p.z);
                    layout += buf;
                }
            }
            layouts.insert(layout);
        });
    EXPECT_EQ(stops, 8);
    EXPECT_EQ(layouts.size(), 8u) << "police stops share a layout";
}

// Each event that tells its own story has its own sound: a pedestrian hit is
// not an animal's cry, the car crash and the truck into the rocks do not
// share a clip, and the passenger calls rather than honks.
TEST_F(GameplayScene, EventsHaveSoundsOfTheirOwn) {
    const auto& scene = scene_json("Gameplay");
    auto clip = [&](const std::string& path) {
        const nlohmann::json* o = find_object(scene, path);
        if (!o) return std::string("(no " + path + ")");
        return (*o)["components"]["AudioSource"]["clip"].get<std::string>();
    };
    const nlohmann::json* passenger = find_object(scene, "/Envionment/Taxi_District/Passenger");
    ASSERT_NE(passenger, nullptr);
    const std::map<std::string, std::string> sounds = {
        {"pedestrian hit", clip("/Audio/Ouch_Sound")},
        {"car accident", clip("/Audio/Car_Accident")},
        {"truck accident", clip("/Audio/Truck_Stone_Accident")},
        {"passenger's call",
         (*passenger)["components"]["PassangerAI"]["HeytexiSound"].get<std::string>()},
    };
    std::set<std::string> clips;
    for (const auto& [what, name] : sounds) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(file_->assets().sounds.count(name)) << name;
        EXPECT_NE(name, "animal_cry");
        EXPECT_NE(name, "horn");
        clips.insert(name);
    }
    EXPECT_EQ(clips.size(), sounds.size()) << "two events share a sound";
}

// The police routines put the truck at fixed places: each must be on a road,
// at the height a truck stands there, with its volume on the way in.
TEST_F(GameplayScene, PoliceStoppingPlacesLieOnTheRoads) {
    const SceneAssets& assets = file_->assets();
    for (const PoliceStopPlace& stop : police_stops()) {
        SCOPED_TRACE(stop.tag);
        float best = 1e9f, height = 0;
        for (const auto& [name, mesh] : assets.meshes) {
            if (mesh.primitive != "road") continue;
            for (std::size_t i = 0; i + 1 < mesh.points.size(); ++i) {
                Vec3 a = mesh.points[i], b = mesh.points[i + 1];
                float dx = b.x - a.x, dz = b.z - a.z;
                float l2 = dx * dx + dz * dz;
                float along = (stop.place.x - a.x) * dx + (stop.place.z - a.z) * dz;
                float t = l2 > 0 ? std::clamp(along / l2, 0.0f, 1.0f) : 0;
                float px = a.x + dx * t, pz = a.z + dz * t;
                float d = std::hypot(stop.place.x - px, stop.place.z - pz);
                if (d < best) {
                    best = d;
                    height = a.y + (b.y - a.y) * t;
                }
            }
        }
        EXPECT_LT(best, 0.05f) << "the stopping place is off the road's centre line";
        EXPECT_NEAR(height + kRideHeight, stop.place.y, 0.02f)
            << "the road is not where a truck put there stands";
        int volumes = 0;
        for (Object* root : roots_) volumes += static_cast<int>(tagged(*root, stop.tag).size());
        EXPECT_EQ(volumes, 1);
    }
}

}  // namespace
}  // namespace hl::test
