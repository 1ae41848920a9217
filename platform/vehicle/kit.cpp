/*
 * Adds the kit's six component types to the registry in a single call.
 */
#include "platform/vehicle/kit.h"

namespace hl {

void register_vehicle_classes() {
    Registry& r = Registry::get();
    r.add<VehicleController>();
    r.add<VehicleCamera>();
    r.add<VehicleCameraConfig>();
    r.add<VehicleKitSettings>();
    r.add<VehicleControlSet>();
    r.add<SteeringWheel>();
}

}  // namespace hl
