#include <gtest/gtest.h>

#include "level/GameManager.h"
#include "level/register.h"
#include "platform/scene/scene.h"
#include "support/harness.h"
#include "taxi/CarCollision.h"
#include "taxi/PassangerAI.h"
#include "taxi/TaxiControls.h"
#include "taxi/register.h"
#include "taxi_fixture.h"

namespace hl::test {
namespace {

/// The fixture scene file, loaded with truck index 2 and level index 0.
class TaxiScene {
public:
    TaxiScene() {
        register_platform_classes();
        register_level_scripts();
        register_taxi_scripts();
        h.engine.prefs().set("Car_no", 2);
        h.engine.prefs().set("level", 0);
        load_scene_file(h.engine, HL_TEST_DATA "/fixtures/taxi.json");
        h.frames(1, kFrameUs);
    }
    Object& at(const char* path) {
        Object* o = h.engine.find_path(path);
        if (!o) throw Fault(std::string("no ") + path);
        return *o;
    }
    template <class T>
    T& on(const char* path) {
        T* c = at(path).get<T>();
        if (!c) throw Fault(std::string("no ") + T::kTypeName + " on " + path);
        return *c;
    }
    void frames(int n) { h.frames(n, kFrameUs); }

    Harness h;
};

TEST(TaxiSceneFile, BindsEveryTaxiFieldByItsSceneName) {
    TaxiScene s;
    auto& ai = s.on<PassangerAI>("/Passenger");
    auto& control = s.on<TaxiControls>("/Car");
    auto& damage = s.on<CarCollision>("/Car");
    EXPECT_FLOAT_EQ(ai.Speed, 1.5f);
    EXPECT_FLOAT_EQ(ai.CarPointDistance, 0.2f);
    EXPECT_EQ(ai.Standing_point.count(), 3);
    EXPECT_EQ(ai.HeytexiSound.name, "hey_taxi");
    EXPECT_TRUE(control.CarPoint == &s.at("/Car/CarPoint"));
    EXPECT_TRUE(control.Door == &s.at("/Car/Door"));
    EXPECT_EQ(damage.Health, 20);
    EXPECT_TRUE(damage.taxiControls == &control) << "found at the first frame";
    EXPECT_EQ(GameManager::Instance->Truck, 2);
    EXPECT_EQ(s.h.engine.fault_count(), 0u);
}

}  // namespace
}  // namespace hl::test
