// Every solid contact the game's scripts tell apart by tag, met by every
// shipped truck. A truck's colliders sit on its children (cab, bed, load), so
// each rule must hold whichever part touches: the passenger falls, a crash
// object counts, a pedestrian falls, the parking bay's wall finishes, the
// load fails on scaffolding, and the taxi district's fence costs health.
#include <gtest/gtest.h>

#include <tuple>

#include "content/drive.h"
#include "taxi/CarCollision.h"

namespace hl::test {
namespace {

struct Contact {
    const char* name;
    int level;
    const char* under;   // where to look for the object, "" for the level's events
    const char* tag;     // the first shown object under it with this tag
    float lateral;       // where the truck is put, from the object
    const char* part;    // the part of the truck put there ("" for its origin)
    const char* expect;  // a journal line part; "" to check the truck's health
};

const Contact kContacts[] = {
    {"the passenger falls", 0, "/Envionment/Taxi_District", "Passenger", 0.0f, "",
     "\"path\":\"/Envionment/Taxi_District/Passenger\",\"flag\":\"Dead\",\"value\":true"},
    {"a crash object counts", 0, "", "_Hit", 1.6f, "", "\"value\":\"1/4\""},
    {"a pedestrian falls", 0, "", "People_Hit", 0.0f, "", "\"flag\":\"Dying\",\"value\":true"},
    {"the bay wall finishes", 10, "", "__Finish", 0.0f, "",
     "\"path\":\"/Audio/Win_Sound\",\"op\":\"play\""},
    {"the load fails on scaffolding", 10, "", "Truck_Item_Hit", 1.4f, "Cargo",
     "\"path\":\"/Audio/Fail_Sound\",\"op\":\"play\""},
    {"the fence costs health", 0, "/Envionment/Taxi_District", "Boundary", 0.0f, "", ""},
};

class Contacts : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Contacts, EveryTruckMeetsEveryTaggedContact) {
    const Contact& c = kContacts[std::get<0>(GetParam())];
    const int truck_index = std::get<1>(GetParam());
    SCOPED_TRACE(c.name);
    GameRun run("Gameplay", {{"level", c.level}, {"Car_no", truck_index}});
    ASSERT_TRUE(run.started);
    run.run_for(0.5);
    const std::string under = *c.under ? std::string(c.under) : level_root(c.level) + "/Events";
    Object* o = first_tagged(*run.engine().find_path(under), c.tag);
    ASSERT_NE(o, nullptr) << c.tag;
    Object& truck = *GameManager::Instance->Trucks;
    CarCollision& car = *truck.get<CarCollision>();
    const int health = car.Health;
    // The truck is put over the object, its origin or the named part there,
    // so that the parts that reach there (the cab, the bed or the load, as
    // the truck's build has it) touch it.
    const Object* part = *c.part ? run.engine().find_path(truck.path() + "/" + c.part) : nullptr;
    const float back = part ? part->local_position().z : 0.0f;
    const Vec3 p = o->position() + o->right() * c.lateral - o->forward() * back;
    truck.set_position({p.x, p.y + 0.73f, p.z});
    truck.set_rotation(o->rotation());
    run.run_for(1.0);
    if (*c.expect) {
        EXPECT_FALSE(run.lines_with(c.expect).empty()) << truck.name();
    } else {
        EXPECT_LT(car.Health, health) << truck.name();
    }
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Gameplay, Contacts,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kContacts))),
                       ::testing::Range(0, 5)),
    [](const auto& info) {
        std::string n = kContacts[std::get<0>(info.param)].name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n + "_truck_" + std::to_string(std::get<1>(info.param));
    });

// The crash marker stands 3 above the road under the crash, where the road
// runs high (cargo 7 and 8, at 9 and 17 m) as where it is low (cargo 1).
class CrashMarker : public ::testing::TestWithParam<int> {};

TEST_P(CrashMarker, StandsThreeAboveTheRoadUnderTheCrash) {
    const int level = GetParam();
    GameRun run("Gameplay", {{"level", level}, {"Car_no", 0}});
    ASSERT_TRUE(run.started);
    run.run_for(0.5);
    Object* crash = first_tagged(*run.engine().find_path(level_root(level) + "/Events"), "_Hit");
    ASSERT_NE(crash, nullptr);
    Object& truck = *GameManager::Instance->Trucks;
    const Vec3 p = crash->position() + crash->right() * 1.6f;
    truck.set_position({p.x, p.y + 0.73f, p.z});
    truck.set_rotation(crash->rotation());
    run.run_for(0.3);
    int shown = 0;
    for (Object* o : run.engine().roots())
        if (o->name() == "PArticle_1" && o->active_self()) {
            ++shown;
            EXPECT_NEAR(o->position().y - crash->position().y, 3.0f, 0.25f)
                << "crash at y " << crash->position().y;
        }
    EXPECT_EQ(shown, 1);
}

INSTANTIATE_TEST_SUITE_P(Gameplay, CrashMarker, ::testing::Values(0, 6, 7),
                         [](const auto& info) { return "Level_" + std::to_string(info.param); });

}  // namespace
}  // namespace hl::test
