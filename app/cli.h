// The command line of haulage: one table of options, from which the parser,
// --help and the man page are all made, so the three cannot drift apart.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/quality.h"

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
    std::string records;     // records file; empty: records.json beside the preference store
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
    bool size_given = false;  // --size was given: it wins over the saved window size
    double render_scale = 0;  // windowed: the world's resolution for this run; 0 keeps the setting
    std::optional<Quality>
        quality;          // windowed: the graphics quality for this run; nothing keeps the setting
    double seconds = -1;  // run time limit; negative: until the game quits
    double dt = 1.0 / 60.0;  // headless frame time
};

/// One command-line option. `parse` reads the option's value (null for a
/// flag) into the options and checks it; it returns the error to show, or an
/// empty string.
struct OptionSpec {
    const char* name;   // "--scene"
    const char* value;  // "NAME", or null for a flag
    const char* help;   // one sentence or two, without a trailing newline
    std::string (*parse)(Options& o, const char* value);
    const char* alias = nullptr;  // "-h"
};

/// Every option, in the order --help lists them.
std::span<const OptionSpec> option_table();

struct ParseResult {
    Options options;
    std::string error;  // empty on success
};

ParseResult parse_command_line(int argc, const char* const* argv);
/// The --help text: what the game is, its options, keys, files and environment.
std::string usage();
/// The same as a manual page in section 6 (roff), dated `date` ("2026-12-25").
std::string man_page(const std::string& version, const std::string& date);

}  // namespace hl::app
