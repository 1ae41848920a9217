#include "app/cli.h"

#include <charconv>
#include <cstring>

namespace hl::app {

namespace {
bool parse_double(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool parse_size(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    auto a = std::from_chars(s.data(), s.data() + x, w);
    auto b = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    return a.ec == std::errc() && a.ptr == s.data() + x && b.ec == std::errc() &&
           b.ptr == s.data() + s.size() && w >= 160 && h >= 120 && w <= 16384 && h <= 16384;
}
}  // namespace

std::string usage() {
    return "usage: haulage [options]\n"
           "  --headless            run without a window or sound device\n"
           "  --scene NAME          start in scene NAME (default MainMenu)\n"
           "  --scene-file FILE     start in the scene file FILE\n"
           "  --prefs FILE          preference store file (default under the data directory)\n"
           "  --journal FILE        write the journal (JSON Lines) to FILE\n"
           "  --journal-omit-rt     leave real-time stamps out of the journal\n"
           "  --seconds S           stop after S seconds\n"
           "  --dt S                headless frame time in seconds (default 1/60)\n"
           "  --scenario FILE       play a scenario file\n"
           "  --record FILE         record the run's inputs as a scenario file\n"
           "  --autopilot           let the autopilot drive the level's route\n"
           "  --benchmark           drive a fixed route and print performance figures\n"
           "                        (--seconds sets how long it drives, 30 by default;\n"
           "                        --time-passes adds the renderer's passes, each waited for)\n"
           "  --validate [FILE...]  check scene files (all under content/scenes by default)\n"
           "  --no-ads              show no house ads\n"
           "  --fullscreen          start in fullscreen\n"
           "  --size WxH            window size (default 1280x720)\n"
           "  --render-scale S      draw the world at S (0.25 to 1) of the window's resolution\n"
           "  --version             print the version\n"
           "  --help                print this text\n";
}

ParseResult parse_command_line(int argc, const char* const* argv) {
    ParseResult r;
    Options& o = r.options;
    auto need = [&](int& i, const char* opt) -> const char* {
        if (i + 1 >= argc) {
            r.error = std::string(opt) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc && r.error.empty(); ++i) {
        std::string a = argv[i];
        const char* v = nullptr;
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--autopilot") o.autopilot = true;
        else if (a == "--benchmark") o.benchmark = true;
        else if (a == "--time-passes") o.time_passes = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--no-ads") o.ads = false;
        else if (a == "--journal-omit-rt") o.journal_omit_rt = true;
        else if (a == "--validate") {
            o.validate = true;
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) o.validate_files.push_back(argv[++i]);
        } else if (a == "--scene") { if ((v = need(i, "--scene"))) o.scene = v; }
        else if (a == "--scene-file") { if ((v = need(i, "--scene-file"))) o.scene_file = v; }
        else if (a == "--prefs") { if ((v = need(i, "--prefs"))) o.prefs = v; }
        else if (a == "--journal") { if ((v = need(i, "--journal"))) o.journal = v; }
        else if (a == "--scenario") { if ((v = need(i, "--scenario"))) o.scenario = v; }
        else if (a == "--record") { if ((v = need(i, "--record"))) o.record = v; }
        else if (a == "--seconds") {
            if ((v = need(i, "--seconds")) && (!parse_double(v, o.seconds) || o.seconds < 0))
                r.error = std::string("--seconds wants a number of seconds >= 0, not '") + v + "'";
        } else if (a == "--dt") {
            if ((v = need(i, "--dt")) && (!parse_double(v, o.dt) || o.dt <= 0 || o.dt > 1))
                r.error = std::string("--dt wants a frame time in seconds (0 < dt <= 1), not '") + v + "'";
        } else if (a == "--render-scale") {
            if ((v = need(i, "--render-scale")) &&
                (!parse_double(v, o.render_scale) || o.render_scale < 0.25 || o.render_scale > 1))
                r.error = std::string("--render-scale wants a number from 0.25 to 1, not '") + v + "'";
        } else if (a == "--size") {
            if ((v = need(i, "--size")) && !parse_size(v, o.width, o.height))
                r.error = std::string("--size wants WIDTHxHEIGHT such as 1280x720, not '") + v + "'";
        } else {
            r.error = "unknown option '" + a + "'";
        }
    }
    if (r.error.empty() && !o.scene.empty() && !o.scene_file.empty())
        r.error = "--scene and --scene-file cannot be used together";
    return r;
}

}  // namespace hl::app
