// The command line of haulage.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hl::app {

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool validate = false;
    std::vector<std::string> validate_files;
    std::string scene;       // scene name to start in
    std::string scene_file;  // or a scene file from any path
    std::string prefs;       // preference store file
    std::string journal;     // journal output
    bool journal_omit_rt = false;
    std::string scenario;
    std::string record;
    bool autopilot = false;
    bool benchmark = false;
    bool time_passes = false;  // --benchmark: time the renderer's passes too
    bool fullscreen = false;
    bool ads = true;  // house ads shown (the settings can switch them off)
    int width = 1280, height = 720;
    double render_scale = 0;  // windowed: the world's resolution for this run; 0 keeps the setting
    double seconds = -1;     // run time limit; negative: until the game quits
    double dt = 1.0 / 60.0;  // headless frame time
};

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult parse_command_line(int argc, const char* const* argv);
std::string usage();

}  // namespace hl::app
