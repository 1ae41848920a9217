// The call of a waiting passenger: Hail_Range makes its bound calls once,
// the first time the car comes within its radius.
#include <gtest/gtest.h>

#include "taxi/Hail_Range.h"
#include "taxi_fixture.h"

namespace hl::test {
namespace {

TEST(Hail, ThePassengerCallsOnceWhenTheCarFirstComesWithinRange) {
    TaxiFixture f;
    f.car_body->set_kinematic(true);  // placed by hand, no ground under it
    f.gm->Trucks = Ref<Object>(f.car);
    Object& o = f.e.create("Hail");
    o.set_local_position(f.passenger->position());
    Hail_Range& hail = o.add<Hail_Range>();
    hail.radius = 40;
    hail.onCarNear.push_back(OpCall{Ref<Component>(f.ai), "playheyTaxi", {}});
    f.e.born(o);
    const std::string call = "\"op\":\"play_once\"";
    struct Step {
        float x;
        int calls;
        const char* why;
    } steps[] = {
        {-6 + 41, 0, "41 m away: no call yet"},
        {-6 + 39, 1, "within 40 m: the call"},
        {-6 + 80, 1, "driving away and back does not call again"},
        {-6 + 10, 1, "nor does coming closer still"},
    };
    for (const Step& s : steps) {
        f.car->set_position({s.x, 0, 0});
        f.frames(2);
        EXPECT_EQ(f.h.count({call}), s.calls) << s.why;
    }
    EXPECT_TRUE(hail.called);
    EXPECT_EQ(f.e.fault_count(), 0u);
}

}  // namespace
}  // namespace hl::test
