// Every level driven by the autopilot along its waypoints, with the first
// truck and with the others in turn: the truck gets through every held
// sequence on its way and reaches the delivery point inside the countdown,
// with no fault.
#include "content/drive.h"

#include <gtest/gtest.h>

namespace hl::test {
namespace {

class DriveEachLevel : public ::testing::TestWithParam<int> {};

TEST_P(DriveEachLevel, TheAutopilotDeliversInsideTheCountdown) {
    const int level = GetParam();
    const int truck = level % 5;
    GameRun run("Gameplay", {{"level", level}, {"Car_no", truck}}, true);
    ASSERT_TRUE(run.started);
    DriveResult r = autopilot_level(run, level);
    EXPECT_TRUE(r.completed) << "level index " << level << " with truck " << truck << " ended at ("
                             << r.truck_at.x << ", " << r.truck_at.y << ", " << r.truck_at.z << ")"
                             << (r.failed ? ", failed" : ", still driving");
    EXPECT_LT(r.finished_at, 330.0);
    RecordProperty("complete_panel_at_seconds", std::to_string(r.finished_at));
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
    // A clean run: no penalty on the way.
    EXPECT_EQ(run.lines_with("\"value\":\"1/4\""), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Gameplay, DriveEachLevel, ::testing::Range(0, 20),
                         [](const auto& info) { return "Level_" + std::to_string(info.param); });

}  // namespace
}  // namespace hl::test
