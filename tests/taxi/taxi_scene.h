// The taxi fixture scene file (fixtures/taxi.json), loaded with truck index 2
// and level index 0 in the store, stepped at 10 ms frames.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "level/register.h"
#include "platform/classes/classes.h"
#include "platform/scene/scene.h"
#include "taxi/register.h"
#include "taxi_fixture.h"

namespace hl::test {

struct SceneOptions {
    /// Makes an engine system before the scene is built (the physics).
    std::function<std::unique_ptr<System>(Engine&)> system;
};

class TaxiScene {
  public:
    explicit TaxiScene(const SceneOptions& opt = {}) {
        if (opt.system) system = opt.system(h.engine);
        register_platform_classes();
        register_level_scripts();
        register_taxi_scripts();
        h.engine.prefs().set("Car_no", 2);
        h.engine.prefs().set("level", 0);
        load_scene_file(h.engine, HL_TEST_DATA "/fixtures/taxi.json");
        frames(1);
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
    std::unique_ptr<System> system;  // goes before the engine it belongs to
};

}  // namespace hl::test
