/*
 * Turns the command line into Options and prints the same option table as help text or a roff
 * page. parse_command_line finds each argument's row in kOptions and calls its parse function,
 * which checks the value, stores it and returns an error text or an empty string; the first error
 * ends the loop. usage and man_page walk that table and the key, file and environment lists, the
 * one laying text out in columns, the other escaping it for roff. The placeholder in a row's value
 * also steers parsing: null means a flag and an opening bracket a list.
 */
#include "app/cli.h"

#include <array>
#include <charconv>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/files.h"

namespace hl::app {

namespace {

// The whole string must be the number: from_chars stops at the first character it cannot use, so
// '5s' leaves r.ptr short of the end and fails. It also takes no leading space or plus sign, and
// does not depend on the locale.
bool parse_double(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// '1280x720' splits at index 4: w is read from the four characters before the x and h from the
// three after it. Both are written before the range is checked, so they count only when this
// returns true.
bool parse_size(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    auto a = std::from_chars(s.data(), s.data() + x, w);
    auto b = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    // Both reads must end exactly at their part's end, which turns down '1280x720p' and '1280
    // x720'.
    return a.ec == std::errc() && a.ptr == s.data() + x && b.ec == std::errc() &&
           b.ptr == s.data() + s.size() && w >= 160 && h >= 120 && w <= 16384 && h <= 16384;
}

std::string bad(const char* wanted, const char* v) {
    return std::string(wanted) + ", not '" + v + "'";
}

/// The longest run --seconds takes: about eleven and a half days.
constexpr double kMaxSeconds = 1e6;

/// Reads a number from `lo` to `hi` into `out`; the comparison is written so
/// that NaN fails it, and infinities are out of every range.
bool number_in(const char* v, double& out, double lo, double hi) {
    double d = 0;
    if (!parse_double(v, d) || !(d >= lo && d <= hi)) return false;
    // Written only on success, so a refused value leaves the option's default in place.
    out = d;
    return true;
}

// The plain options: a flag that switches something on, a value kept as given.
template <bool Options::*field>
std::string set_flag(Options& o, const char*) {
    o.*field = true;
    return {};
}
template <std::string Options::*field>
std::string set_text(Options& o, const char* v) {
    o.*field = v;
    return {};
}

// Each option's parse and check, in one place; a flag's value is null.
const std::array kOptions{
    OptionSpec{"--headless", nullptr,
               "Run without a window or sound device, at a fixed frame time.",
               set_flag<&Options::headless>},
    OptionSpec{"--scene", "NAME", "Start in the scene NAME (default MainMenu).",
               set_text<&Options::scene>},
    OptionSpec{"--scene-file", "FILE", "Start in the scene file FILE.",
               set_text<&Options::scene_file>},
    OptionSpec{"--prefs", "FILE", "Keep saved progress in FILE (default under the data directory).",
               set_text<&Options::prefs>},
    OptionSpec{"--records", "FILE",
               "Keep personal bests in FILE (default records.json beside the saved progress).",
               set_text<&Options::records>},
    OptionSpec{"--journal", "FILE",
               "Write the journal of what a player would see (JSON Lines) to FILE.",
               set_text<&Options::journal>},
    OptionSpec{"--journal-omit-rt", nullptr, "Leave real-time stamps out of the journal.",
               set_flag<&Options::journal_omit_rt>},
    OptionSpec{"--seconds", "S", "Stop after S seconds (0 to 1000000).",
               [](Options& o, const char* v) {
                   // The limit cannot be set below 0 here, so the default of -1 still tells a run
                   // without a limit from --seconds 0.
                   return number_in(v, o.seconds, 0, kMaxSeconds)
                              ? std::string()
                              : bad("--seconds wants a number of seconds from 0 to 1000000", v);
               }},
    OptionSpec{
        "--dt", "S",
        "Headless frame time in seconds, from 0.000001 to 1 (default 1/60): the clock counts whole "
        "microseconds.",
        [](Options& o, const char* v) {
            // Read into a local first, so o.dt keeps its default unless both checks pass; 0 is
            // inside the range and falls to the second one.
            double dt = 0;
            // A frame that rounds to 0 us would never advance the clock.
            if (!number_in(v, dt, 0, 1) || to_us(dt) < 1)
                return bad("--dt wants a frame time in seconds from 0.000001 to 1", v);
            o.dt = dt;
            return std::string();
        }},
    OptionSpec{"--scenario", "FILE", "Play the scenario file FILE.", set_text<&Options::scenario>},
    OptionSpec{"--record", "FILE", "Record the run's inputs as a scenario file.",
               set_text<&Options::record>},
    OptionSpec{"--autopilot", nullptr, "Let the autopilot drive the level's route.",
               set_flag<&Options::autopilot>},
    OptionSpec{"--benchmark", nullptr,
               "Drive a fixed route and print performance figures (--seconds sets how "
               "long it drives, 30 by default).",
               set_flag<&Options::benchmark>},
    OptionSpec{"--time-passes", nullptr,
               "With --benchmark: time the renderer's passes too, each waited for.",
               set_flag<&Options::time_passes>},
    OptionSpec{"--validate", "[FILE...]",
               "Check scene files (all of the game's scenes by default) and exit.",
               [](Options& o, const char* v) {
                   // The parser calls this with null for the option itself and then once for each
                   // file, so validate_files stays empty when none is named.
                   o.validate = true;
                   if (v) o.validate_files.push_back(v);
                   return std::string();
               }},
    OptionSpec{"--no-ads", nullptr, "Show no house ads.",
               [](Options& o, const char*) {
                   o.ads = false;
                   return std::string();
               }},
    OptionSpec{"--fullscreen", nullptr, "Start in fullscreen.", set_flag<&Options::fullscreen>},
    OptionSpec{"--size", "WxH", "Window size for this run (default: the last one, or 1280x720).",
               [](Options& o, const char* v) {
                   o.size_given = true;
                   return parse_size(v, o.width, o.height)
                              ? std::string()
                              : bad("--size wants WIDTHxHEIGHT from 160x120 to 16384x16384 such as "
                                    "1280x720",
                                    v);
               }},
    OptionSpec{"--render-scale", "S", "Draw the world at S (0.25 to 1) of the window's resolution.",
               [](Options& o, const char* v) {
                   return number_in(v, o.render_scale, 0.25, 1)
                              ? std::string()
                              : bad("--render-scale wants a number from 0.25 to 1", v);
               }},
    OptionSpec{"--quality", "LEVEL",
               "Graphics quality for this run: low, medium or high (default: the settings', which "
               "the first "
               "start picks from the graphics driver).",
               [](Options& o, const char* v) {
                   o.quality = quality_from(v);
                   return o.quality ? std::string() : bad("--quality wants low, medium or high", v);
               }},
    OptionSpec{"--version", nullptr, "Print the version and exit.", set_flag<&Options::version>},
    OptionSpec{"--help", nullptr, "Print this text and exit.", set_flag<&Options::help>, "-h"},
};

// Names must match in full, so '--seconds=5' is unknown. The pointer goes into the static table
// and stays valid for the whole run.
const OptionSpec* find_option(const std::string& arg) {
    for (const OptionSpec& s : kOptions)
        if (arg == s.name || (s.alias && arg == s.alias)) return &s;
    return nullptr;
}

// The bracket of '[FILE...]' is what lets an option take several values or none, so rewording that
// placeholder changes the parsing too.
bool takes_list(const OptionSpec& s) {
    return s.value && s.value[0] == '[';
}

// What the game is, and what the man page and --help say besides the options.
constexpr const char* kAbout =
    "A single-player 3D truck-driving game. Buy and pick a truck in the garage, choose "
    "Cargo or Parking (ten levels each) and drive the level's route on one large map "
    "against a 5:30 countdown, with checkpoints, a route line, a minimap, penalties, "
    "coins and unlocks; or drive a taxi.";

struct Entry {
    const char* term;
    const char* text;
};

constexpr Entry kKeys[] = {
    {"Arrows, W A S D", "gas, brake and steering; in menus they move the focus"},
    {"Space", "handbrake"},
    {"C", "the next camera view: chase, cab, and from above in parking levels"},
    {"B", "held: look back"},
    {"Enter", "press the focused button"},
    {"Tab, Shift+Tab", "move the focus in reading order"},
    {"Esc", "back, pause, or the settings"},
    {"F11, Alt+Enter", "fullscreen on and off"},
    {"F12", "a screenshot (under the pictures folder, haulage/)"},
    {"F3", "the debug overlay"},
    {"Game controller",
     "right trigger gas, left trigger brake, left stick steers; A presses, B or Start goes back"},
};
constexpr const char* kKeysNote =
    "Mouse and touch work on every button. The driving keys and buttons can be changed in the "
    "settings.";

constexpr Entry kFiles[] = {
    {"$XDG_DATA_HOME/haulage/prefs.json", "saved progress (default ~/.local/share/haulage/)"},
    {"$XDG_DATA_HOME/haulage/records.json", "personal bests and medals, beside the saved progress"},
    {"$XDG_DATA_HOME/haulage/ghosts/",
     "the ghost of the best run of each level and truck, beside the records"},
    {"$XDG_CONFIG_HOME/haulage/settings.json",
     "settings: window size, fullscreen, sound, controls (default ~/.config/haulage/)"},
    {"$XDG_STATE_HOME/haulage/haulage.log",
     "the log of the last run (default ~/.local/state/haulage/)"},
    {"share/haulage/", "the game's scenes, sounds and sprites, found beside the installed program"},
};
constexpr Entry kEnvironment[] = {
    {"HAULAGE_CONTENT", "a content folder to use instead of the installed one"},
    {"XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME", "where the files above go"},
};

std::string option_term(const OptionSpec& s) {
    std::string t = s.alias ? std::string(s.alias) + ", " + s.name : s.name;
    if (s.value) t += std::string(" ") + s.value;
    return t;
}

/// `text` wrapped to lines of at most `width` characters, each after `indent`.
std::string wrap(const std::string& text, std::size_t indent, std::size_t width) {
    std::string out, line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        // The 1 is the space before the word. At indent 24 and width 79 a line holds 55 characters
        // of text; a longer word is not split but gets a line of its own, since an empty line
        // takes any word.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        pos = end + 1;
    }
    if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
    return out;
}

/// A two-column list: the term, then its text from column `column`.
std::string term_list(const std::string& term, const std::string& text, std::size_t column) {
    std::string head = "  " + term;
    std::string body = wrap(text, column, 79);
    // The body's first line starts with `column` spaces, so cutting head.size() characters off it
    // leaves the text in its column beside the term. Two spaces must remain between them:
    // '--validate [FILE...]' makes a head of 22, which just fits column 24. A longer head gets its
    // own line. The text must not be empty, or substr would start past the end of the body.
    if (head.size() + 2 <= column) return head + body.substr(head.size());
    return head + "\n" + body;
}

// roff wants a backslash doubled, and a line may not start with a dot or quote.
std::string roff(const std::string& s) {
    std::string out;
    for (char c : s) {
        // A bare backslash would start an escape, and a bare hyphen may be set as a typographic
        // one, so that option names could not be copied from the page; \- gives the minus sign.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // The zero-width \& keeps a leading dot or quote from being read as a request. Only the start
    // of the string is looked at, so the text must hold no line breaks.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

}  // namespace

std::span<const OptionSpec> option_table() {
    return kOptions;
}

std::string usage() {
    std::string s = "usage: haulage [options]\n\n" + wrap(kAbout, 0, 79) + "\noptions:\n";
    for (const OptionSpec& o : kOptions) s += term_list(option_term(o), o.help, 24);
    s += "\nkeys:\n";
    for (const Entry& k : kKeys) s += term_list(k.term, k.text, 24);
    s += wrap(kKeysNote, 2, 79);
    s += "\nfiles:\n";
    for (const Entry& f : kFiles) s += term_list(f.term, f.text, 8);
    s += "\nenvironment:\n";
    for (const Entry& e : kEnvironment) s += term_list(e.term, e.text, 8);
    s += "\nThe manual page is haulage(6).\n";
    return s;
}

// Version and date go into the quoted .TH arguments without passing through roff, so they must
// hold no double quote or backslash.
std::string man_page(const std::string& version, const std::string& date) {
    std::string s = ".TH HAULAGE 6 \"" + date + "\" \"haulage " + version + "\" \"Games\"\n";
    s += ".SH NAME\nhaulage \\- a 3D truck\\-driving game\n";
    s += ".SH SYNOPSIS\n.B haulage\n[\\fIoptions\\fR]\n";
    s += ".SH DESCRIPTION\n" + roff(kAbout) + "\n";
    s += ".SH OPTIONS\n";
    for (const OptionSpec& o : kOptions) {
        // .TP takes the next input line as the tag, so the alias, name and value must stay on one
        // line, and the help text follows on the next.
        s += ".TP\n";
        if (o.alias) s += "\\fB" + roff(o.alias) + "\\fR, ";
        s += "\\fB" + roff(o.name) + "\\fR";
        if (o.value) s += " \\fI" + roff(o.value) + "\\fR";
        s += "\n" + roff(o.help) + "\n";
    }
    auto list = [&](const char* title, std::span<const Entry> entries) {
        s += std::string(".SH ") + title + "\n";
        for (const Entry& e : entries) s += ".TP\n.B " + roff(e.term) + "\n" + roff(e.text) + "\n";
    };
    list("KEYS", kKeys);
    s += ".PP\n" + roff(kKeysNote) + "\n";
    list("FILES", kFiles);
    list("ENVIRONMENT", kEnvironment);
    return s;
}

// Reading starts after the program name and stops at the first error. The options read up to then
// remain in the result, so the caller must look at `error` before using them.
ParseResult parse_command_line(int argc, const char* const* argv) {
    ParseResult r;
    Options& o = r.options;
    for (int i = 1; i < argc && r.error.empty(); ++i) {
        const std::string a = argv[i];
        const OptionSpec* option = find_option(a);
        if (!option) {
            r.error = "unknown option '" + a + "'";
        } else if (!option->value) {
            r.error = option->parse(o, nullptr);
        } else if (takes_list(*option)) {
            // The call with null comes first, so the option is valid with nothing after it.
            // '--validate a b --headless' makes three calls, with null, a and b; the list ends at
            // the next argument that starts with two dashes.
            r.error = option->parse(o, nullptr);
            while (r.error.empty() && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                r.error = option->parse(o, argv[++i]);
        } else if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            r.error = a + " needs a value";
        } else {
            // The value is taken even if it starts with a dash, so '--seconds -5' reaches the
            // range check and gets its message rather than 'needs a value'.
            r.error = option->parse(o, argv[++i]);
        }
    }
    // Tested after the loop, so the two options clash in either order.
    if (r.error.empty() && !o.scene.empty() && !o.scene_file.empty())
        r.error = "--scene and --scene-file cannot be used together";
    // The message quotes what was given, which may hold control bytes.
    r.error = printable(r.error);
    return r;
}

}  // namespace hl::app
