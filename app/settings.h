// The player's settings for the windowed game, apart from the preference
// store: $XDG_CONFIG_HOME/haulage/settings.json. A missing file gives the
// defaults; a key that is missing or of the wrong type keeps its default and
// is reported, so a hand-edited file never stops the game from starting.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "platform/vehicle/truck_tuning.h"
#include "platform/vehicle/vehicle_camera.h"

namespace hl::app {

struct Settings {
    bool fullscreen = false;
    /// The window's size when not fullscreen, as the player last left it;
    /// --size overrides it for one run.
    int window_width = 1280, window_height = 720;
    bool vsync = true;
    /// Without vsync, frames are paced to at most this many a second; 0: no limit.
    int max_fps = 144;
    /// The world is drawn at this fraction of the window's resolution (the UI
    /// stays sharp): lower it on slow machines.
    float render_scale = 1.0f;
    float master_volume = 1.0f;
    float music_volume = 0.6f;
    float effects_volume = 1.0f;
    /// Our own house ads between levels; off shows none.
    bool show_ads = true;
    /// A small frame-rate counter in the corner (F3 shows the whole overlay).
    bool show_fps = false;
    /// The on-screen driving controls: kLevelScheme leaves them as each
    /// level sets them; 0 buttons, 2 steering wheel, 3 joystick (the vehicle
    /// kit's scheme numbers) puts every driving screen on that scheme.
    static constexpr int kLevelScheme = -1;
    int control_scheme = kLevelScheme;
    /// The camera view chosen in each mode ("top" only in "Parking"), and
    /// when the rear-view inset shows.
    CameraView cargo_view = CameraView::Chase;
    CameraView parking_view = CameraView::Chase;
    RearView rear_view = RearView::Reverse;
    /// The driving aids of the player's truck.
    DrivingAids aids;
    /// Keys and gamepad buttons (app/bindings.h).
    Bindings bindings = Bindings::defaults();

    /// The settings in `file`; problems (unreadable file, bad values) are
    /// appended to `problems`, one sentence each, naming the file and key.
    static Settings load(const std::filesystem::path& file, std::vector<std::string>* problems = nullptr);
    /// Writes the settings as JSON, creating the folder; false with the
    /// reason in `why` on failure.
    bool save(const std::filesystem::path& file, std::string* why = nullptr) const;
    std::string to_json() const;
};

/// config_dir() / "settings.json".
std::filesystem::path default_settings_path();

}  // namespace hl::app
