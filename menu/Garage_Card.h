// The garage's card for the truck on show: its name, its power, weight and
// price as labelled bars, and an "OWNED" badge beside the price once the
// truck is bought. It only reads the garage (MM_Manager's shown truck and
// the ownership keys) and changes nothing the garage does.
#pragma once

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class MM_Manager;

class Garage_Card : public Script {
  public:
    static constexpr const char* kTypeName = "Garage_Card";
    static void describe(Describe<Garage_Card>& d);

    /// The garage whose shown truck the card tells of.
    Ref<MM_Manager> Garage;
    Ref<Text> Truck_Name;
    /// Shown while the truck on show is owned.
    Ref<Object> Owned_Badge;
    /// Filled to the truck's share of the largest power, mass and price.
    Ref<Image> Power_Bar;
    Ref<Image> Weight_Bar;
    Ref<Image> Price_Bar;
    /// Per truck, in the garage's order: the name shown, power and mass.
    List<std::string> Names;
    List<float> Power;
    List<float> Weight;

    void update() override;

  private:
    float price_share(int truck) const;
};

}  // namespace hl
