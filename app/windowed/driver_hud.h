// What the windowed game adds for the player driving: the rear-view inset
// and, in the cab view, two side mirrors (extra views of the world); a
// button that steps the camera view; the parking sensors' bar and beeps.
// The inset shows the world behind as a camera sees it, not flipped; the
// mirrors show it flipped, as mirrors do.
// All of it shows only while the kit's follow camera is the one drawn (not
// over cut scenes, police stops and finishes) and the player drives (not
// under the pause and end panels), and sits clear of the scene's
// own HUD: the inset and the bar under the countdown at the top middle, the
// view button under the pause button, the mirrors at the sides between the
// route button, the horn and the pedals.
#pragma once

#include <optional>
#include <vector>

#include "app/frontend/renderer.h"
#include "app/settings.h"
#include "platform/core/engine.h"

namespace hl {
class VehicleCamera;
class VehicleController;
}  // namespace hl

namespace hl::frontend {
class Mixer;
}

namespace hl::app {

class DriverHud {
  public:
    /// After each game frame: the player's camera choices and driving aids
    /// go to the kit's follow camera and the truck driven (a new camera takes
    /// them at once); a choice the player changed in the game comes back into
    /// `s`. True when `s` changed and should be saved.
    bool sync(VehicleCamera* camera, VehicleController* driven, Settings& s);
    /// Whether the parts show: the follow camera is the one drawn and no
    /// panel lies over the driving view.
    void set_shown(bool shown) { shown_ = shown; }

    /// The rear-view inset and the mirrors, in UI units of a `w` by `h` window.
    void views(float w, float h, std::vector<frontend::WorldView>& out) const;
    /// Frames round those views, the view button and the sensors' bar.
    void draw(float w, float h, frontend::UiList& out) const;
    /// Every label draw() may show in a `w` by `h` window (placed nowhere),
    /// to be made ahead of the first frame that shows them.
    static std::vector<frontend::UiText> labels(float w, float h);
    /// The rear-view inset's rectangle, when it shows.
    std::optional<frontend::ScreenRect> inset(float w, float h) const;
    /// The parking sensors' bar's rectangle, when it shows.
    std::optional<frontend::ScreenRect> sensor_bar(float w, float h) const;
    /// The first y under the countdown that the inset and the bar leave free.
    float free_top(float w, float h) const;
    /// The view button's rectangle, when it shows.
    std::optional<frontend::ScreenRect> view_button(float w, float h) const;
    /// The beeps: faster as the nearest obstacle nears, a steady tone under
    /// half a metre, silence when the sensors are off. Once a frame.
    void beep(frontend::Mixer& mixer, float dt);

  private:
    VehicleCamera* camera() const { return camera_.get_or_null(); }
    VehicleController* driven() const { return driven_.get_or_null(); }

    Ref<VehicleCamera> camera_;
    Ref<VehicleController> driven_;
    bool shown_ = false;
    float since_beep_ = 0;
    bool tone_ = false;
};

}  // namespace hl::app
