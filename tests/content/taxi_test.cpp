// The taxi district of the shipped gameplay scene: a car driven up West
// Street by the autopilot stops in the pick-up bay, the passenger boards and
// rides to the drop bay on Dock Street, gets out and dances.
#include <gtest/gtest.h>

#include "content/drive.h"
#include "platform/anim/animator.h"

namespace hl::test {
namespace {

class TaxiRide : public ::testing::TestWithParam<int> {};

TEST_P(TaxiRide, ThePassengerIsPickedUpAndDroppedOff) {
    const int truck_index = GetParam();
    GameRun run("Gameplay", {{"level", 0}, {"Car_no", truck_index}});
    ASSERT_TRUE(run.started);
    run.run_for(1.0 / 60);
    Object& truck = *GameManager::Instance->Trucks;
    const std::string district = "/Envionment/Taxi_District";
    Object& start = *run.engine().find_path(district + "/Taxi_Start");
    truck.set_position(start.position());
    truck.set_rotation(start.rotation());
    std::vector<Vec3> route;
    for (Object* wp : run.engine().find_path(district + "/Taxi_Route")->children())
        route.push_back(wp->position());
    auto pilot = std::make_shared<Autopilot>(Autopilot::Settings{.cruise_kmh = 25.0f});
    pilot->set_route(route, false);
    truck.get<VehicleController>()->pilot = [pilot](const TruckState& s) {
        return pilot->drive(s);
    };
    Animator& passenger = *run.engine().find_path(district + "/Passenger")->get<Animator>();
    double t = 0;
    while (t < 120 && !passenger.get_bool("Dance")) {
        run.run_for(0.5);
        t += 0.5;
    }
    EXPECT_TRUE(passenger.get_bool("Dance"))
        << "truck at (" << truck.position().x << ", " << truck.position().z << ")";
    EXPECT_EQ(run.lines_with("\"msg\":\"Car Parked\"").size(), 2u);
    EXPECT_EQ(run.lines_with("\"msg\":\"EnterCar\"").size(), 1u);
    EXPECT_FALSE(run.engine().find_path(district + "/Pick")->active_self());
    EXPECT_FALSE(run.engine().find_path(district + "/Drop")->active_self());
    EXPECT_FALSE(passenger.get_bool("Dead"));
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Gameplay, TaxiRide, ::testing::Range(0, 5),
                         [](const auto& info) { return "Truck_" + std::to_string(info.param); });

}  // namespace
}  // namespace hl::test
