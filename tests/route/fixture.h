// Small scene pieces shared by the route tests.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace hl::test {

/// The part of the level's game manager that the route touches: its three hit
/// effects, bound under the names a scene uses.
class HitEffectsHolder : public Script {
public:
    static constexpr const char* kTypeName = "GameManager";
    static void describe(Describe<HitEffectsHolder>& d) {
        d.field("Spark_HIT_Particle_Truck_1", &HitEffectsHolder::spark1)
            .field("Spark_HIT_Particle_Truck_2", &HitEffectsHolder::spark2)
            .field("Spark_HIT_Particle_Truck_3", &HitEffectsHolder::spark3);
    }
    Ref<Object> spark1, spark2, spark3;
};

/// A game manager object with three active hit-effect children.
inline HitEffectsHolder& add_game_manager(Engine& e) {
    Object& gm = e.create("GameManager");
    auto& holder = gm.add<HitEffectsHolder>();
    holder.spark1 = Ref<Object>(&e.create("Spark_1", &gm));
    holder.spark2 = Ref<Object>(&e.create("Spark_2", &gm));
    holder.spark3 = Ref<Object>(&e.create("Spark_3", &gm));
    return holder;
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
