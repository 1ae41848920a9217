/*
 * Lets the scene call OnClick, which sets the image's colour to Mycolor; nothing here puts the
 * earlier colour back, so the tint stays until other code changes it.
 */
#include "menu/Image_Color_Change_Lvl_Selection.h"

namespace hl {

void Image_Color_Change_Lvl_Selection::describe(Describe<Image_Color_Change_Lvl_Selection>& d) {
    d.field("Myimage", &Image_Color_Change_Lvl_Selection::Myimage)
        .field("Mycolor", &Image_Color_Change_Lvl_Selection::Mycolor);
    d.op("OnClick", &Image_Color_Change_Lvl_Selection::OnClick);
}

void Image_Color_Change_Lvl_Selection::first_frame() {
    Mycolor.a = 1.0f;
}

void Image_Color_Change_Lvl_Selection::OnClick() {
    Myimage->set_color(Mycolor);
}

}  // namespace hl
