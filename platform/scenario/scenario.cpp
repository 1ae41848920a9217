/*
 * Turns scenario text into a checked list of commands and plays that list on an engine. Parsing
 * splits each line into words and checks them against a table of verbs, stopping at the first bad
 * line, so a malformed script yields no scenario at all. What depends on the live scene, such as
 * paths, components, operations and the type of an operation's argument, is resolved only when the
 * command's turn comes. The player indexes a command's arguments without counting them, relying on
 * the earlier check. Both stages report failures as file, line number and reason.
 */
#include "platform/scenario/scenario.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/files.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui_system.h"

namespace hl {

namespace {

/// Space, tab, vertical tab, form feed and carriage return all separate words.
constexpr std::string_view kBlank = " \t\v\f\r";

bool blank(char c) {
    return kBlank.find(c) != std::string_view::npos;
}

/// The first control byte of `line` that is not a blank, as "\x01 at column 4"; empty when none.
std::string control_byte(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The byte is compared as unsigned because UTF-8 bytes of 0x80 and up would be negative in
        // a signed char and fall below 0x20. Letting blanks through keeps tabs legal, and also the
        // carriage return that ends each line of a CRLF file.
        if ((c < 0x20 || c == 0x7F) && !blank(line[i]))
            return printable(line.substr(i, 1)) + " at column " + std::to_string(i + 1);
    }
    return {};
}

/// Splits a line into words; "double quotes" keep spaces, \" and \\ escape.
bool tokenize(std::string_view line, std::vector<std::string>& out, std::string* why) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string word;
        // Only a quote that begins a word opens a quoted one; inside a plain word, quotes and
        // backslashes are ordinary characters. So ab"c d" gives the two words ab"c and d", while
        // "ab c"d gives ab c and then d, as the closing quote ends the word even with no blank
        // after it.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // After a backslash the next character is taken as it is, whichever it is, so an
                // escaped quote doesn't close the word. A backslash that ends the line stays a
                // plain character, and the word is then reported as unclosed.
                if (c == '\\' && i < line.size()) c = line[i++];
                word += c;
            }
            if (!closed) {
                *why = "a quote is not closed";
                return false;
            }
        } else {
            while (i < line.size() && !blank(line[i])) word += line[i++];
        }
        // An empty pair of quotes still adds a word, which lets a script pass an empty string as
        // an argument.
        out.push_back(std::move(word));
    }
    return true;
}

bool parse_float(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole string must be consumed, so "5s" fails, and so does "inf" or an overflowing
    // "1e999", which strtod turns into infinity. `out` is written even on failure, so callers must
    // look at the result first.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool parse_int(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Stricter than parse_float: from_chars takes no leading space or plus sign, and a value
    // outside int gives an error code rather than wrapping. An empty string fails too.
    return ec == std::errc() && p == s.data() + s.size();
}

// The argument counts leave out the verb itself. `usage` is quoted in the message when the count
// is wrong.
struct VerbRule {
    const char* verb;
    std::size_t min_args, max_args;
    const char* usage;
};

// A new verb needs a row here, a branch in Player::run and its name in the unknown-command message
// of check_command. Any rule on the content of its arguments goes in check_command as well.
const VerbRule kVerbs[] = {
    {"wait", 1, 1, "wait SECONDS"},
    {"click", 1, 1, "click PATH"},
    {"down", 1, 1, "down PATH"},
    {"up", 1, 1, "up PATH"},
    {"key", 2, 2, "key NAME down|up"},
    {"call", 2, 3, "call PATH Class.Operation [ARG]"},
    {"teleport", 2, 2, "teleport PATH TO_PATH"},
    {"autopilot", 1, 1, "autopilot on|off"},
    {"screenshot", 1, 1, "screenshot FILE"},
};

/// Checks one command's words; "" when they are right.
std::string check_command(const ScenarioCommand& c) {
    const VerbRule* rule = nullptr;
    for (const VerbRule& r : kVerbs)
        if (c.verb == r.verb) rule = &r;
    if (!rule)
        return "unknown command \"" + c.verb +
               "\"; the commands are wait, click, down, up, key, call, teleport, autopilot, "
               "screenshot";
    // This must come before the checks below, which index the arguments freely, and Player::run
    // leans on it in the same way.
    if (c.args.size() < rule->min_args || c.args.size() > rule->max_args)
        return "expected \"" + std::string(rule->usage) + "\" (quote a path that has spaces)";
    const auto& a = c.args;
    double s;
    if (c.verb == "wait" && (!parse_float(a[0], s) || s < 0))
        return "expected \"wait SECONDS\" with a number of seconds of 0 or more, got \"" + a[0] +
               "\"";
    if (c.verb == "key" && a[1] != "down" && a[1] != "up")
        return "expected \"key NAME down\" or \"key NAME up\", got \"" + a[1] + "\"";
    if (c.verb == "autopilot" && a[0] != "on" && a[0] != "off")
        return "expected \"autopilot on\" or \"autopilot off\", got \"" + a[0] + "\"";
    if (c.verb == "call") {
        // The first dot splits the name, here and again in Player::call, so "A.b.c" means class A
        // and operation "b.c". ".b" and "A." are refused because one side would be empty.
        auto dot = a[1].find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == a[1].size())
            return "expected \"Class.Operation\", got \"" + a[1] + "\"";
    }
    return "";
}

/// Plays the commands of one scenario on one engine.
class Player {
  public:
    // The engine, the frame function, the hooks and the result are all held by reference and must
    // outlive the player. Frames are counted straight into the caller's result, so the count is
    // right even when a command fails.
    Player(Engine& e, const std::function<void()>& run_frame, const ScenarioHooks& hooks,
           ScenarioResult& result)
        : e_(e), run_frame_(run_frame), hooks_(hooks), result_(result) {}

    void frame() {
        run_frame_();
        ++result_.frames;
    }

    /// Carries out one command; false with the reason in `why`.
    bool run(const ScenarioCommand& c, std::string& why) {
        // Expects a command that has passed check_command. Of the branches here, only wait calls
        // frame(), so "key W down" followed directly by "key W up" applies both with no frame
        // between them; a script that wants the engine to see the key held puts a wait in the
        // middle.
        const auto& a = c.args;
        double seconds = 0;
        if (c.verb == "wait") return parse_float(a[0], seconds) && wait(seconds, why);
        if (c.verb == "click" || c.verb == "down" || c.verb == "up")
            return press(c.verb, a[0], why);
        if (c.verb == "key") {
            e_.input().set_key(a[0], a[1] == "down");
            return true;
        }
        if (c.verb == "call") return call(a, why);
        if (c.verb == "teleport") return teleport(a[0], a[1], why);
        if (c.verb == "autopilot") {
            // A hook that isn't set makes the command do nothing and succeed, here and for
            // screenshot, so one script can run under hosts that lack them.
            if (hooks_.autopilot) hooks_.autopilot(a[0] == "on");
            return true;
        }
        if (c.verb == "screenshot") return !hooks_.screenshot || hooks_.screenshot(a[0], &why);
        why = "unknown command \"" + c.verb + "\"";
        return false;
    }

  private:
    bool wait(double seconds, std::string& why) {
        // The end is fixed once from the clock, so a long frame shortens the number of frames
        // rather than stretching the wait. "wait 0" runs no frame. With frames of 33,333 µs, "wait
        // 0.1" ends after three, at 99,999 µs; without the 1 µs of slack it would take a fourth. A
        // request to quit also ends the wait, as a success, and play() then stops before the next
        // command.
        int64_t end = e_.clock().real_us() + to_us(seconds);
        int still = 0;
        // Within 1 µs, as routine waits are.
        while (e_.clock().real_us() + 1 < end && !e_.quit_requested()) {
            int64_t before = e_.clock().real_us();
            frame();
            // Any progress resets the count, so one or two frames without it are tolerated and the
            // third in a row fails the command.
            if (e_.clock().real_us() > before)
                still = 0;
            else if (++still > 2) {
                why = "the clock does not advance, so the wait would never end";
                return false;
            }
        }
        return true;
    }

    Object* find(const std::string& path, std::string& why) {
        // The walk below runs only after the full lookup has failed, and serves just to make the
        // message precise.
        if (Object* o = e_.find_path(path)) return o;
        if (path.empty() || path[0] != '/') {
            why = "\"" + path +
                  "\" is not a path; paths start at the scene root, as \"/Canvas/Panel\"";
            return nullptr;
        }
        // Name the first part that is missing.
        std::string known;
        // Starts past the leading slash and tries longer and longer prefixes. For
        // "/Canvas/Panel/Ok" with no Panel, "/Canvas" is found and "/Canvas/Panel" is not, so the
        // message says that "/Canvas" has no child "Panel".
        std::size_t pos = 1;
        while (pos <= path.size()) {
            std::size_t end = path.find('/', pos);
            if (end == std::string::npos) end = path.size();
            std::string next = known + "/" + path.substr(pos, end - pos);
            if (!e_.find_path(next)) {
                why = "no object at \"" + path + "\": " +
                      (known.empty() ? std::string("the scene root") : "\"" + known + "\"") +
                      " has no child \"" + path.substr(pos, end - pos) + "\"";
                return nullptr;
            }
            known = next;
            pos = end + 1;
        }
        why = "no object at \"" + path + "\"";
        return nullptr;
    }

    bool press(const std::string& verb, const std::string& path, std::string& why) {
        Object* o = find(path, why);
        if (!o) return false;
        UiSystem* ui = e_.system<UiSystem>();
        if (!ui) {
            why = "the engine has no UI system to press with";
            return false;
        }
        if (verb == "click") return ui->click(*o, &why);
        if (verb == "down") return ui->down(*o, &why);
        return ui->up(*o, &why);
    }

    bool call(const std::vector<std::string>& a, std::string& why) {
        Object* o = find(a[0], why);
        if (!o) return false;
        auto dot = a[1].find('.');
        std::string cls = a[1].substr(0, dot), opname = a[1].substr(dot + 1);
        Component* target = nullptr;
        // The class name must match exactly, and the first live component of that class wins when
        // an object carries several. Destroyed components can still be in the list, so they are
        // passed over.
        for (const auto& c : o->components())
            if (!c->destroyed() && c->type_name() == cls) {
                target = c.get();
                break;
            }
        if (!target) {
            why = a[0] + " has no " + cls + " component";
            return false;
        }
        const OpInfo* op = target->info().op(opname);
        if (!op) {
            why = cls + " has no operation \"" + opname + "\"";
            return false;
        }
        OpArg arg;
        // The argument is converted before the engine is called, so a wrong one leaves the target
        // untouched.
        if (!call_arg(*op, a, arg, why)) return false;
        e_.call(*target, opname, arg);
        return true;
    }

    // Matches the script's optional third word to the kind the operation declares. This can't be
    // done at parse time, since the operation is known only once the component has been found. On
    // a mismatch it fills `why` and returns false.
    bool call_arg(const OpInfo& op, const std::vector<std::string>& a, OpArg& arg,
                  std::string& why) {
        bool given = a.size() == 3;
        const std::string& op_name = a[1];
        switch (op.arg) {
            case ArgKind::None:
                if (given) why = op_name + " takes no argument";
                return !given;
            case ArgKind::String:
                if (!given)
                    why = op_name + " takes a string argument";
                else
                    arg = a[2];
                return given;
            case ArgKind::Int: {
                int i = 0;
                if (!given || !parse_int(a[2], i)) {
                    why = op_name + " takes an integer argument" +
                          (given ? ", got \"" + a[2] + "\"" : "");
                    return false;
                }
                arg = i;
                return true;
            }
            case ArgKind::Float: {
                double d = 0;
                if (!given || !parse_float(a[2], d)) {
                    why = op_name + " takes a number argument" +
                          (given ? ", got \"" + a[2] + "\"" : "");
                    return false;
                }
                arg = static_cast<float>(d);
                return true;
            }
        }
        return false;
    }

    bool teleport(const std::string& what_path, const std::string& to_path, std::string& why) {
        Object* what = find(what_path, why);
        if (!what) return false;
        Object* to = find(to_path, why);
        if (!to) return false;
        // A teleport hook replaces the default move entirely, including the clearing of velocities
        // below.
        if (hooks_.teleport) {
            hooks_.teleport(*what, *to);
            return true;
        }
        what->set_position(to->position());
        what->set_rotation(to->rotation());
        // Without this a moving body would arrive with its old speed and spin and carry on from
        // the new place.
        if (auto* body = what->get<RigidBody>()) {
            body->set_velocity({});
            body->set_angular_velocity({});
        }
        return true;
    }

    Engine& e_;
    const std::function<void()>& run_frame_;
    const ScenarioHooks& hooks_;
    ScenarioResult& result_;
};

}  // namespace

std::optional<Scenario> Scenario::parse(std::string_view text, const std::string& file,
                                        std::string* error) {
    Scenario s;
    s.file_ = file;
    int number = 0;
    std::size_t pos = 0;
    // Reads `number` by reference, so the message names the line being parsed at the time of the
    // failure. `error` may be null.
    auto fail = [&](const std::string& why) {
        if (error) *error = printable(file + ":" + std::to_string(number) + ": " + why);
        return std::nullopt;
    };
    // With `<=` the text after the last newline is handled too, even when empty; such a line is
    // skipped as blank. Empty text therefore parses to a scenario with no commands.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        // Comes before the comment test, so a control character is refused inside a comment as
        // well.
        if (std::string bad = control_byte(line); !bad.empty())
            return fail("a control character (" + bad + ") has no place in a scenario");
        std::size_t first = line.find_first_not_of(kBlank);
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::vector<std::string> words;
        std::string why;
        if (!tokenize(line, words, &why)) return fail(why);
        // words[0] exists because the line has a non-blank character, which makes tokenize either
        // add a word or fail. The line number is kept for errors found during play.
        ScenarioCommand c{number, words[0], {words.begin() + 1, words.end()}};
        why = check_command(c);
        if (!why.empty()) return fail(why);
        s.commands_.push_back(std::move(c));
    }
    return s;
}

std::optional<Scenario> Scenario::load(const std::string& path, std::string* error) {
    ReadOptions options;
    options.cap = kScenarioFileCap;
    FileRead f = read_file(path, options);
    if (f.status != FileRead::Read) {
        if (error)
            *error =
                printable(path + ": " + (f.status == FileRead::Missing ? "no such file" : f.why));
        return std::nullopt;
    }
    // The path doubles as the file name, so parse errors and later play errors both start with it.
    return parse(f.text, path, error);
}

ScenarioResult Scenario::play(Engine& e, const std::function<void()>& run_frame,
                              const ScenarioHooks& hooks) const {
    ScenarioResult result;
    Player player(e, run_frame, hooks, result);
    // One frame runs before the first command and one after the last, so the effects of a final
    // click or key get a frame. With a clock that gains 10,000 µs a frame, a lone "wait 0.05"
    // counts 1 + 5 + 1 = 7 frames. Quitting between commands or a failed command returns without
    // the closing frame.
    player.frame();
    for (const ScenarioCommand& c : commands_) {
        if (e.quit_requested()) return result;
        std::string why;
        if (!player.run(c, why)) {
            result.ok = false;
            result.message = printable(file_ + ":" + std::to_string(c.line) + ": " + why);
            return result;
        }
    }
    player.frame();
    return result;
}

}  // namespace hl
