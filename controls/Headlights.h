// The truck's headlights, switched by the driving screen's light button. The
// button's picture is the switch: GameManager.Image_Change swaps it between
// the off and on faces, and the lamps (and the light they throw on the road)
// are shown while the button shows the `Lit` face.
#pragma once

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class Headlights : public Script {
  public:
    static constexpr const char* kTypeName = "Headlights";
    static void describe(Describe<Headlights>& d);

    /// The lamps and their light, shown while the lights are on.
    Ref<Object> Lamps;
    /// The button's picture, and its face that means "on".
    Ref<Image> Switch;
    Sprite Lit;

    bool on() const;
    void update() override;
};

}  // namespace hl
