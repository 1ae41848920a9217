// Price tag of a truck in the garage. The garage reads it; it does nothing
// by itself.
#pragma once

#include "platform/core/script.h"

namespace hl {

class Vehicle_Property : public Script {
  public:
    static constexpr const char* kTypeName = "Vehicle_Property";
    static void describe(Describe<Vehicle_Property>& d);

    /// Price in coins.
    int Price = 0;
    /// Set in the scene; nothing reads it.
    Ref<Object> properties;
};

}  // namespace hl
