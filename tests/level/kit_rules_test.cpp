// The vehicle kit's level rules as the level setup meets them: the follow
// camera's pitch and the truck's camera distance and height per level, set
// when the chosen truck is enabled and on the camera's first frame.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/vehicle/kit.h"

namespace hl::test {
namespace {

struct KitRun : GameplayRun {
    explicit KitRun(int level, int truck = 0, bool follow_camera = true)
        : GameplayRun({{"level", level}, {"Car_no", truck}},
                      {.kit_camera = true, .follow_camera = follow_camera}) {}
    VehicleCameraConfig& config(int truck = 0) const {
        return *obj("/Trucks/Truck_" + std::to_string(truck)).get<VehicleCameraConfig>();
    }
    VehicleCamera& camera() const { return *obj("/Vex_Camera").get<VehicleCamera>(); }
};

TEST(KitLevelRules, CameraPitchDistanceAndHeightFollowTheLevel) {
    struct Row {
        int level;
        float pitch, height;
        const char* why;
    };
    const Row rows[] = {
        {0, 27.24f, 9, "the first Cargo level"},
        {9, 27.24f, 9, "the last Cargo level"},
        {10, 27.24f, 9, "the first Parking level"},
        {16, 10, 5, "level index 16 has the low camera"},
        {15, 27.24f, 9, "its neighbours do not"},
        {17, 27.24f, 9, "its neighbours do not"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        KitRun run(r.level, 1);
        run.step();
        const VehicleCameraConfig& cfg = run.config(1);
        EXPECT_FALSE(cfg.automatic_fit);
        EXPECT_FLOAT_EQ(cfg.distance, 13);
        EXPECT_FLOAT_EQ(cfg.height, r.height);
        EXPECT_FLOAT_EQ(run.camera().pitch, r.pitch);
        EXPECT_TRUE(run.config(0).automatic_fit) << "the truck left in the garage keeps its own";
        EXPECT_EQ(run.h.engine.fault_count(), 0u);
    }
}

TEST(KitLevelRules, EnablingTheTruckAgainAppliesTheLevelsCameraAgain) {
    for (int level : {3, 16}) {
        SCOPED_TRACE(level);
        KitRun run(level);
        run.step();
        VehicleCameraConfig& cfg = run.config();
        cfg.distance = 20;
        cfg.height = 2;
        run.camera().pitch = 40;
        run.obj("/Trucks/Truck_0").set_active(false);
        run.obj("/Trucks/Truck_0").set_active(true);
        EXPECT_FLOAT_EQ(cfg.distance, 13);
        EXPECT_FLOAT_EQ(cfg.height, level == 16 ? 5 : 9);
        // Only the usual height brings the usual pitch along; level 16's
        // pitch is set once, on the camera's first frame.
        EXPECT_FLOAT_EQ(run.camera().pitch, level == 16 ? 40 : 27.24f);
    }
}

TEST(KitLevelRules, WithoutAFollowCameraTheTruckStillTakesTheLevelsDistanceAndHeight) {
    KitRun run(4, 0, false);
    run.step();
    EXPECT_FALSE(run.config().automatic_fit);
    EXPECT_FLOAT_EQ(run.config().distance, 13);
    EXPECT_FLOAT_EQ(run.config().height, 9);
    EXPECT_EQ(run.h.engine.fault_count(), 0u);
}

TEST(KitLevelRules, TheTruckControllerReadsTheLevelOnItsFirstFrame) {
    for (int level : {2, 14}) {
        KitRun run(level);
        run.step();
        EXPECT_EQ(run.obj("/Trucks/Truck_0").get<VehicleController>()->level(), level);
    }
}

}  // namespace
}  // namespace hl::test
