// Small scene pieces shared by the route tests.
#pragma once

#include <string>
#include <vector>

#include "level/GameManager.h"
#include "support/harness.h"

namespace hl::test {

/// The level's game manager with three active hit-effect children. Its own
/// level setup is not under test here, so the component stays switched off
/// and the fixture fills the class-wide instance the way that setup does.
inline GameManager& add_game_manager(Engine& e) {
    Object& o = e.create("GameManager");
    auto& gm = o.add<GameManager>();
    gm.set_enabled(false);
    gm.Spark_HIT_Particle_Truck_1 = Ref<Object>(&e.create("Spark_1", &o));
    gm.Spark_HIT_Particle_Truck_2 = Ref<Object>(&e.create("Spark_2", &o));
    gm.Spark_HIT_Particle_Truck_3 = Ref<Object>(&e.create("Spark_3", &o));
    if (!GameManager::Instance) GameManager::Instance = Ref<GameManager>(&gm, "__Instance");
    return gm;
}

/// An object with one child a name, in the given order, placed at `positions`
/// when given.
inline Object& add_group(Engine& e, const std::string& name, Object* parent,
                         const std::vector<std::string>& children,
                         const std::vector<Vec3>& positions = {}) {
    Object& g = e.create(name, parent);
    for (std::size_t i = 0; i < children.size(); ++i) {
        Object& c = e.create(children[i], &g);
        if (i < positions.size()) c.set_local_position(positions[i]);
    }
    return g;
}

/// The names of the active children of `group`, in child order.
inline std::vector<std::string> shown(const Object& group) {
    std::vector<std::string> out;
    for (const Object* c : group.children())
        if (c->active_self()) out.push_back(c->name());
    return out;
}

}  // namespace hl::test
