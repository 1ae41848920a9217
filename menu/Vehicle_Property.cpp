/*
 * Binds the price and the object reference to their scene field names.
 */
#include "menu/Vehicle_Property.h"

namespace hl {

void Vehicle_Property::describe(Describe<Vehicle_Property>& d) {
    d.field("Price", &Vehicle_Property::Price).field("properties", &Vehicle_Property::properties);
}

}  // namespace hl
