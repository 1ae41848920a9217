/*
 * Refreshes the card every frame from the garage's current index, so nothing has to announce a
 * change of truck. The power and weight bars are scaled within the card's own lists, while the
 * price bar takes its figures from the trucks themselves. Names, Power and Weight therefore need
 * an entry for each truck in Garage->Vehicles, in the same order.
 */
#include "menu/Garage_Card.h"

#include <algorithm>

#include "menu/MM_Manager.h"
#include "menu/Vehicle_Property.h"

namespace hl {

namespace {

// For values 200, 400 and 500, index 1 gives 400 / 500 = 0.8. A list with no positive value gives
// 0 instead of dividing by zero.
float share(const List<float>& values, int i) {
    float most = 0;
    for (float v : values) most = std::max(most, v);
    return most > 0 ? std::clamp(values[i] / most, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

void Garage_Card::describe(Describe<Garage_Card>& d) {
    d.field("Garage", &Garage_Card::Garage)
        .field("Truck_Name", &Garage_Card::Truck_Name)
        .field("Owned_Badge", &Garage_Card::Owned_Badge)
        .field("Power_Bar", &Garage_Card::Power_Bar)
        .field("Weight_Bar", &Garage_Card::Weight_Bar)
        .field("Price_Bar", &Garage_Card::Price_Bar)
        .field("Names", &Garage_Card::Names)
        .field("Power", &Garage_Card::Power)
        .field("Weight", &Garage_Card::Weight);
}

float Garage_Card::price_share(int truck) const {
    int most = 0;
    for (const Ref<Object>& v : Garage->Vehicles)
        most = std::max(most, v->get<Vehicle_Property>()->Price);
    const int price = Garage->Vehicles[truck]->get<Vehicle_Property>()->Price;
    return most > 0 ? std::clamp(static_cast<float>(price) / static_cast<float>(most), 0.0f, 1.0f)
                    : 0.0f;
}

void Garage_Card::update() {
    const int i = Garage->index;
    Truck_Name->set_text(Names[i]);
    Power_Bar->fill = share(Power, i);
    Weight_Bar->fill = share(Weight, i);
    Price_Bar->fill = price_share(i);
    Owned_Badge->set_active(prefs().get(Garage->Vehicles[i]->name() + "IsUnlock") != 0);
}

}  // namespace hl
