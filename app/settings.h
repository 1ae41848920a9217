// The player's settings for the windowed game, apart from the preference
// store: $XDG_CONFIG_HOME/haulage/settings.json. A missing file gives the
// defaults; a key that is missing or of the wrong type keeps its default and
// is reported, so a hand-edited file never stops the game from starting.
// The keys, their defaults and their checks are one table in settings.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bindings.h"
#include "app/quality.h"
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
    /// The graphics quality (app/quality.h); nothing until the first start
    /// has picked one from the GL renderer, and then the player's choice.
    std::optional<Quality> quality;
    float master_volume = 1.0f;
    float music_volume = 0.6f;
    float effects_volume = 1.0f;
    /// Our own house ads between levels; off shows none.
    bool show_ads = true;
    /// Seconds of play still to pass before the next full-screen house ad,
    /// kept here so that quitting and starting again does not shorten it.
    float ad_gap_left = 0;
    /// The ghost of the best run in each level, and the time gap to it at
    /// each checkpoint (app/windowed/ghost_view.h).
    bool show_ghost = true;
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

    /// The settings in `file`. When anything is wrong, one line is appended to
    /// `problems`, naming the file and each place (JSON pointer, or line and
    /// column of a syntax error). Wrong values keep their defaults, the rest
    /// is kept. A file that was read and found wrong is renamed to
    /// "<name>.corrupt" (".corrupt.1", ... beside earlier ones) and, when it
    /// parsed, replaced by the settings as read; an unreadable file, a
    /// non-regular one or one over the size cap stays where it is.
    static Settings load(const std::filesystem::path& file,
                         std::vector<std::string>* problems = nullptr);
    /// Replaces the file atomically (a uniquely named temporary file, synced,
    /// renamed over it, the folder synced), creating the folder; false with
    /// the reason in `why` on failure, the old file untouched.
    bool save(const std::filesystem::path& file, std::string* why = nullptr) const;
    std::string to_json() const;
    /// Reads the text of a settings file into `s`, which holds the defaults
    /// for what is missing or wrong. Returns the problems, each naming its
    /// place; `parsed` says whether the text was a JSON object at all.
    static std::vector<std::string> read(std::string_view text, Settings& s, bool& parsed);
};

/// config_dir() / "settings.json".
std::filesystem::path default_settings_path();

}  // namespace hl::app
