// The hazards laid along the shipped levels do what their tags promise when
// the truck meets them: a hurdle, a marked car and a crash object each count
// a penalty, water fails the level at once, and a load that touches the
// scaffolding of a parking lane fails it.
#include <gtest/gtest.h>

#include "content/drive.h"
#include "platform/vehicle/vehicle_camera.h"

namespace hl::test {
namespace {

/// Puts the truck at `at` facing along `facing`'s heading, `lateral` metres
/// to that object's right, and lets a second of frames pass.
void put_truck(GameRun& run, const Object& at, float lateral, float up = 0.73f) {
    Object& truck = *GameManager::Instance->Trucks;
    Vec3 p = at.position() + at.right() * lateral;
    truck.set_position({p.x, p.y + up, p.z});
    truck.set_rotation(at.rotation());
    run.run_for(1.0);
}

struct Hazard {
    const char* name;
    int level;
    const char* tag;     // the first object of the level with this tag
    float lateral;       // where the truck stands, from the object
    const char* expect;  // a journal line part
};

class Hazards : public ::testing::TestWithParam<Hazard> {};

TEST_P(Hazards, TheTruckMeetingItGetsWhatItsTagPromises) {
    const Hazard& h = GetParam();
    GameRun run("Gameplay", {{"level", h.level}, {"Car_no", 0}});
    ASSERT_TRUE(run.started);
    run.run_for(0.5);
    Object* o = first_tagged(*run.engine().find_path(level_root(h.level) + "/Events"), h.tag);
    ASSERT_NE(o, nullptr) << h.tag;
    put_truck(run, *o, h.lateral);
    EXPECT_FALSE(run.lines_with(h.expect).empty()) << h.name;
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Gameplay, Hazards,
    ::testing::Values(
        Hazard{"a hurdle counts", 0, "_Hit11", 0, "\"value\":\"1/4\""},
        Hazard{"a hurdle warns", 0, "_Hit11", 0,
               "\"path\":\"/Canvas/Warning_Panel\",\"value\":true"},
        Hazard{"a marked car counts", 0, "Car_6", 0, "\"value\":\"1/4\""},
        Hazard{"a crash object counts", 0, "_Hit", 1.6f, "\"value\":\"1/4\""},
        Hazard{"a hurdle says so", 0, "_Hit11", 0, "\"value\":\"Barrier hit: 1/4\""},
        Hazard{"a marked car says so", 0, "Car_6", 0, "\"value\":\"Marked car: 1/4\""},
        Hazard{"a crash says so", 0, "_Hit", 1.6f, "\"value\":\"Crash: 1/4\""},
        Hazard{"a penalty message shows", 0, "Car_6", 0,
               "\"path\":\"/Canvas/Penalty_Note/Banner\",\"value\":true"},
        Hazard{"a crash leaves a marker", 0, "_Hit", 1.6f,
               "\"path\":\"/PArticle_1\",\"value\":true"},
        Hazard{"an animal falls", 0, "Animal_Hit", 0, "\"flag\":\"Dead\",\"value\":true"},
        Hazard{"a pedestrian falls", 0, "People_Hit", 0, "\"flag\":\"Dying\",\"value\":true"},
        Hazard{"the load must not touch scaffolding", 10, "Truck_Item_Hit", 1.4f,
               "\"path\":\"/Audio/Fail_Sound\",\"op\":\"play\""}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(Hazards, DrivingIntoTheLakeFailsTheLevelAndTheCameraLetsGo) {
    GameRun run("Gameplay", {{"level", 1}, {"Car_no", 2}});
    ASSERT_TRUE(run.started);
    run.run_for(0.5);
    Object& water = *run.engine().find_path("/Envionment/Mirror_Lake/Water_hit_5");
    put_truck(run, water, 0, 0.5f);
    run.run_for(2.5);
    EXPECT_FALSE(run.lines_with("\"path\":\"/Audio/Fail_Sound\",\"op\":\"play\"").empty());
    EXPECT_FALSE(run.lines_with("\"path\":\"/Canvas/Fail_Panel\",\"value\":true").empty());
    ASSERT_TRUE(VehicleCamera::instance);
    EXPECT_EQ(VehicleCamera::instance->following(), nullptr);
    EXPECT_FALSE(run.lines_with("\"value\":\"The truck drove into the water\"").empty())
        << "the fail panel says why";
    // The camera that let go stays where it was, looking where it looked.
    const Object& camera = VehicleCamera::instance->object();
    const Vec3 at = camera.position();
    const Vec3 looking = camera.forward();
    run.run_for(3.0);
    EXPECT_LT(length(camera.position() - at), 1e-4f);
    EXPECT_LT(length(camera.forward() - looking), 1e-4f);
    EXPECT_GT(length(at - Vec3{-640, 12, 240}), 100.0f) << "not back at the start yard";
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
}

TEST(Hazards, TheFailPanelSaysTheLoadTouchedSomething) {
    GameRun run("Gameplay", {{"level", 10}, {"Car_no", 0}});
    ASSERT_TRUE(run.started);
    run.run_for(0.5);
    Object* o = first_tagged(*run.engine().find_path(level_root(10) + "/Events"), "Truck_Item_Hit");
    ASSERT_NE(o, nullptr);
    put_truck(run, *o, 1.4f);
    run.run_for(2.5);
    EXPECT_FALSE(run.lines_with("\"value\":\"The load touched something\"").empty());
}

}  // namespace
}  // namespace hl::test
