/*
 * Writes the drag flag shared by every showroom camera as presses on this area begin and end.
 */
#include "menu/ShowroomDragArea.h"

#include "menu/RotateAround.h"

namespace hl {

void ShowroomDragArea::describe(Describe<ShowroomDragArea>&) {}

void ShowroomDragArea::on_pointer_down(const PointerEvent&) {
    if (is_active()) RotateAround::isDrag = true;
}

// Unlike a press, a release needs no active check, so it clears the flag even when the area has
// been hidden meanwhile.
void ShowroomDragArea::on_pointer_up(const PointerEvent&) {
    RotateAround::isDrag = false;
}

}  // namespace hl
