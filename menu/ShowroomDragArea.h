// The part of the menu screen that shows the orbited truck. A press on it
// starts the showroom camera's drag mode (RotateAround::isDrag) and releasing
// the press ends it; the camera itself only ever clears the flag.
#pragma once

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class ShowroomDragArea : public Component, public PointerTarget {
  public:
    static constexpr const char* kTypeName = "ShowroomDragArea";
    static void describe(Describe<ShowroomDragArea>& d);

    void on_pointer_down(const PointerEvent&) override;
    void on_pointer_up(const PointerEvent&) override;
};

}  // namespace hl
