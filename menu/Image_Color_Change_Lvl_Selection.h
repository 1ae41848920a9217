// Tints a button image with a set colour when the button is clicked.
#pragma once

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class Image_Color_Change_Lvl_Selection : public Script {
  public:
    static constexpr const char* kTypeName = "Image_Color_Change_Lvl_Selection";
    static void describe(Describe<Image_Color_Change_Lvl_Selection>& d);

    Ref<Image> Myimage;
    /// The tint; made fully opaque on the first frame.
    Color Mycolor;

    void first_frame() override;
    void OnClick();
};

}  // namespace hl
