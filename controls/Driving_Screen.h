// Keeps the driving screen out of the way of the game's sequences. While the
// transition overlay is shown or the on-screen driving controls are hidden
// (a cut scene, a police stop, a finish), the listed parts of the driving
// screen (the HUD with its buttons, the speedometer) are hidden too, and the
// driving controls' canvas is not drawn and takes no touches: during a finish
// the sequences keep those controls shown under the overlay. Everything comes
// back as it was when the sequence gives the driving view back.
//
// Only objects that no game script shows or hides belong in `Hide`; the
// controls' canvas is switched through its Canvas component, so the
// sequences' own shows and hides of it stay as they are.
#pragma once

#include "platform/core/script.h"

namespace hl {

class Driving_Screen : public Script {
  public:
    static constexpr const char* kTypeName = "Driving_Screen";
    static void describe(Describe<Driving_Screen>& d);

    Ref<Object> Vex_Canvas;
    Ref<Object> Black_Panel;
    List<Ref<Object>> Hide;

    /// Whether a sequence has the screen now.
    bool in_sequence() const;
    void late_update() override;

  private:
    void show_driving_screen(bool show);
    bool hidden_ = false;
};

}  // namespace hl
