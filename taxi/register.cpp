#include "taxi/register.h"

#include "taxi/CarCollision.h"
#include "taxi/PassangerAI.h"
#include "taxi/TaxiControls.h"

namespace hl {

void register_taxi_scripts() {
    Registry::get().add<PassangerAI>();
    Registry::get().add<TaxiControls>();
    Registry::get().add<CarCollision>();
}

}  // namespace hl
