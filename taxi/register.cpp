/*
 * Adds the six taxi script types one by one to the program's shared registry, where scene loading
 * can look them up.
 */
#include "taxi/register.h"

#include "taxi/CarCollision.h"
#include "taxi/Hail_Range.h"
#include "taxi/PassangerAI.h"
#include "taxi/TaxiControls.h"
#include "taxi/Taxi_Mode.h"
#include "taxi/Taxi_Shift.h"

namespace hl {

void register_taxi_scripts() {
    Registry::get().add<PassangerAI>();
    Registry::get().add<TaxiControls>();
    Registry::get().add<CarCollision>();
    Registry::get().add<Hail_Range>();
    Registry::get().add<Taxi_Mode>();
    Registry::get().add<Taxi_Shift>();
}

}  // namespace hl
