/*
 * Reads and writes the player's settings as JSON, driven by one table of keys. Each table entry
 * pairs a reader, which checks a value and stores it or complains, with a writer that turns the
 * setting back into JSON. Loading parses the text, runs the readers of the keys it finds over a
 * Settings that holds the defaults, and gathers the complaints as lines with a JSON pointer. A
 * file with complaints is moved aside, and if it parsed, a new one is written in its place. Saving
 * runs the writers of the same table, so a key has one name both ways.
 */
#include "app/settings.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "app/paths.h"
#include "platform/core/files.h"

namespace hl::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/// Says what a key should have held: the JSON pointer under the key (empty
/// for the key itself) and what was expected.
using Complain = std::function<void(const std::string& under, const std::string& wanted)>;

/// One key of the file: how it is read into the settings and written out.
/// A value that is missing leaves the default; one that is wrong keeps the
/// default and is reported.
struct Key {
    const char* name;
    // Called only for a key that is present. What it cannot use it reports through `complain` and
    // leaves as it was in `s`, which is how the defaults survive.
    std::function<void(const json& v, Settings& s, const Complain& complain)> read;
    // A null result means the setting has no value; to_json then omits the key.
    std::function<json(const Settings& s)> write;
};

// A stream drops trailing zeros, so the limits in a message read "0.25" and "1", where
// std::to_string would give "1.000000".
std::string number_text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

/// Where a key's value lives in the settings: a member, or a member of one.
template <class T>
struct Field {
    std::function<T&(Settings&)> get;
    std::function<const T&(const Settings&)> read;
};

// Turns a member pointer into two accessors, so one kind of reader serves many settings. They
// return references into the Settings they are given and keep nothing of it.
template <class T>
Field<T> field(T Settings::*m) {
    return {[m](Settings& s) -> T& { return s.*m; },
            [m](const Settings& s) -> const T& { return s.*m; }};
}

// Reaches one level deeper: &Settings::aids with &DrivingAids::rolling_brake gives
// s.aids.rolling_brake.
template <class T, class Part>
Field<T> field(Part Settings::*part, T Part::*m) {
    return {[=](Settings& s) -> T& { return (s.*part).*m; },
            [=](const Settings& s) -> const T& { return (s.*part).*m; }};
}

template <class T>
std::function<json(const Settings&)> as_is(Field<T> f) {
    // A float is widened to double here, so 0.6f is written as 0.6000000238418579; narrowing it on
    // the next read gives the same float back.
    return [f](const Settings& s) { return json(f.read(s)); };
}

Key flag(const char* name, const Field<bool>& f) {
    return {name,
            [f](const json& v, Settings& s, const Complain& complain) {
                // Only JSON's own true and false count; 1 or "true" is reported.
                if (v.is_boolean())
                    f.get(s) = v.get<bool>();
                else
                    complain("", "true or false");
            },
            as_is(f)};
}

/// Values out of range are brought into it, as a slider would.
Key whole(const char* name, const Field<int>& f, int lo, int hi) {
    return {name,
            [=](const json& v, Settings& s, const Complain& complain) {
                // Unsigned first: one above the largest int64 would read as negative.
                if (v.is_number_unsigned())
                    f.get(s) = static_cast<int>(std::min<uint64_t>(v.get<uint64_t>(), hi));
                else if (v.is_number_integer())
                    f.get(s) = static_cast<int>(std::clamp<int64_t>(v.get<int64_t>(), lo, hi));
                else
                    complain("", "a whole number from " + std::to_string(lo) + " to " +
                                     std::to_string(hi));
            },
            as_is(f)};
}

Key fraction(const char* name, const Field<float>& f, float lo, float hi) {
    return {name,
            [=](const json& v, Settings& s, const Complain& complain) {
                // Whole numbers are taken too. Clamping happens in double, before the narrowing,
                // so 1e300 cannot overflow the float. With the limits of renderScale, 0.1 becomes
                // 0.25 and 3 becomes 1.
                if (v.is_number())
                    f.get(s) =
                        static_cast<float>(std::clamp(v.get<double>(), double(lo), double(hi)));
                else
                    complain("", "a number from " + number_text(lo) + " to " + number_text(hi));
            },
            as_is(f)};
}

Key scheme(const char* name, const Field<int>& f) {
    return {
        name,
        [f](const json& v, Settings& s, const Complain& complain) {
            // -2 stands for a value that is not an integer: it matches no scheme and so ends in
            // the complaint, as 1 does. 2.0 is refused as well, because the parser stores it as a
            // floating-point number.
            const int64_t n = v.is_number_integer() ? v.get<int64_t>() : -2;
            if (n == Settings::kLevelScheme || n == 0 || n == 2 || n == 3)
                f.get(s) = static_cast<int>(n);
            else
                complain(
                    "",
                    "-1 (as each level sets it), 0 (buttons), 2 (steering wheel) or 3 (joystick)");
        },
        as_is(f)};
}

/// A value written by name ("chase"); `parse` gives nothing for a name it does not take.
template <class T, class Parse>
Key named(const char* name, Field<T> f, Parse parse, const char* names) {
    // `parse` reads the name and to_string writes it, so `parse` must take each name to_string
    // gives for a value this setting can hold. Otherwise a file the game saved would be reported
    // at the next load.
    return {name,
            [=](const json& v, Settings& s, const Complain& complain) {
                std::optional<T> n = v.is_string() ? parse(v.get<std::string>()) : std::nullopt;
                if (n)
                    f.get(s) = *n;
                else
                    complain("", names);
            },
            [f](const Settings& s) { return json(to_string(f.read(s))); }};
}

/// The graphics quality by name; a file without the key has none picked yet.
Key quality(const char* name) {
    // The setting is itself optional, which `named` does not handle. An empty one is written as
    // null, but a null found in the file is reported like any other wrong value.
    return {name,
            [](const json& v, Settings& s, const Complain& complain) {
                std::optional<Quality> q =
                    v.is_string() ? quality_from(v.get<std::string>()) : std::nullopt;
                if (q)
                    s.quality = q;
                else
                    complain("", "\"low\", \"medium\" or \"high\"");
            },
            [](const Settings& s) { return s.quality ? json(to_string(*s.quality)) : json(); }};
}

// Replaces one list of an action's names, all or nothing: a single bad entry leaves the whole list
// as it was. A missing list is left alone, while an empty one clears every slot.
template <std::size_t N>
void read_names(const json& j, const char* list, const std::string& under,
                std::array<std::string, N>& out, bool keys, const Complain& complain) {
    auto it = j.find(list);
    if (it == j.end()) return;
    bool ok = it->is_array() && it->size() <= N;
    // The order of the tests matters: is_string comes before get, which throws on a value of
    // another type.
    if (ok)
        for (const json& n : *it)
            ok = ok && n.is_string() && !(keys && is_reserved_key(n.get<std::string>()));
    if (!ok) {
        complain(under + "/" + list,
                 "a list of at most " + std::to_string(N) +
                     (keys ? " key names other than F3, F11 and F12" : " button names"));
        return;
    }
    // Starts with every slot empty, so a list of one name also clears a default held in a later
    // slot.
    std::array<std::string, N> slots{};
    for (std::size_t i = 0; i < it->size(); ++i) slots[i] = (*it)[i].get<std::string>();
    out = slots;
}

Key bindings(const char* name) {
    auto read = [](const json& v, Settings& s, const Complain& complain) {
        if (!v.is_object()) {
            complain("", "an object of actions");
            return;
        }
        // Walks the known actions and not the file's entries, so an unknown action name is passed
        // over without a complaint. A wrong entry skips its own action only.
        for (Action a : kActions) {
            auto it = v.find(action_key(a));
            if (it == v.end()) continue;
            const std::string under = std::string("/") + action_key(a);
            if (!it->is_object()) {
                complain(under, "an object with \"keys\" and \"pad\" lists");
                continue;
            }
            read_names(*it, "keys", under, s.bindings.of(a).keys, true, complain);
            read_names(*it, "pad", under, s.bindings.of(a).pads, false, complain);
        }
    };
    auto write = [](const Settings& s) {
        // Empty slots are left out, so the names close up on the next read: the slots "", "A" are
        // written as ["A"] and come back as "A", "".
        auto list = [](const auto& slots) {
            json l = json::array();
            for (const std::string& n : slots)
                if (!n.empty()) l.push_back(n);
            return l;
        };
        json b = json::object();
        for (Action a : kActions)
            b[action_key(a)] = {{"keys", list(s.bindings.of(a).keys)},
                                {"pad", list(s.bindings.of(a).pads)}};
        return b;
    };
    return {name, read, write};
}

/// Every key of the file. A new setting is one line here.
const std::vector<Key>& keys() {
    // There is no top view on the roads.
    auto road_view = [](std::string_view n) {
        // Turning Top into nothing makes "top" an unknown name for cargoView, so it is reported.
        // parkingView uses camera_view_from directly.
        auto v = camera_view_from(n);
        return v == CameraView::Top ? std::nullopt : v;
    };
    // Built once, on first use, and shared by reading and writing. Problems are reported in this
    // order.
    static const std::vector<Key> all = {
        flag("fullscreen", field(&Settings::fullscreen)),
        whole("windowWidth", field(&Settings::window_width), 160, 16384),
        whole("windowHeight", field(&Settings::window_height), 120, 16384),
        flag("vsync", field(&Settings::vsync)),
        whole("maxFps", field(&Settings::max_fps), 0, 1000),
        fraction("renderScale", field(&Settings::render_scale), 0.25f, 1.0f),
        quality("quality"),
        fraction("masterVolume", field(&Settings::master_volume), 0, 1),
        fraction("musicVolume", field(&Settings::music_volume), 0, 1),
        fraction("effectsVolume", field(&Settings::effects_volume), 0, 1),
        flag("showAds", field(&Settings::show_ads)),
        fraction("adGapLeft", field(&Settings::ad_gap_left), 0, 180),
        flag("showFps", field(&Settings::show_fps)),
        flag("showGhost", field(&Settings::show_ghost)),
        scheme("controlScheme", field(&Settings::control_scheme)),
        named("cargoView", field(&Settings::cargo_view), road_view, "\"chase\" or \"cab\""),
        named("parkingView", field(&Settings::parking_view), camera_view_from,
              "\"chase\", \"cab\" or \"top\""),
        named("rearView", field(&Settings::rear_view), rear_view_from,
              "\"off\", \"reverse\" or \"always\""),
        flag("rollingBrake", field(&Settings::aids, &DrivingAids::rolling_brake)),
        fraction("steerBySpeed", field(&Settings::aids, &DrivingAids::steer_by_speed), 0, 2),
        flag("reversedSteering", field(&Settings::aids, &DrivingAids::reversed_steering)),
        bindings("bindings"),
    };
    return all;
}

/// The parser's document builder, keeping where a parse failed: numbers too
/// large for a double are reported by the parser without a place.
class Builder : public nlohmann::detail::json_sax_dom_parser<json> {
  public:
    // The false turns off the parser's exceptions, so a bad file ends in parse_error below.
    // `text_` is only a view: the text must outlive the builder.
    Builder(std::string_view text, json& doc) : json_sax_dom_parser(doc, false), text_(text) {}
    bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& ex) {
        std::string what = ex.what();
        if (auto cut = what.find("] "); cut != std::string::npos) what = what.substr(cut + 2);
        if (what.starts_with("parse error at "))
            what = what.substr(15);
        else
            what = text_place(text_, pos) + ": " + what;
        error = "not valid JSON at " + what;
        return false;
    }
    std::string error;

  private:
    std::string_view text_;
};

}  // namespace

std::vector<std::string> Settings::read(std::string_view text, Settings& s, bool& parsed) {
    json doc;
    Builder builder(text, doc);
    parsed = json::sax_parse(text.begin(), text.end(), &builder) && builder.error.empty();
    if (!parsed)
        return {printable(builder.error.empty() ? std::string("not valid JSON") : builder.error)};
    if (!doc.is_object()) {
        // load takes `parsed` to mean that there are values to keep, so valid JSON that is not an
        // object must count as not parsed.
        parsed = false;
        return {"top level: expected an object of settings, found " +
                std::string(doc.is_array() ? "an array" : doc.type_name())};
    }
    std::vector<std::string> problems;
    for (const Key& k : keys()) {
        // Looks up the table's keys and not the file's, so a key the table lacks raises no
        // complaint, and is gone once the file is written again.
        auto it = doc.find(k.name);
        if (it == doc.end()) continue;
        const std::string at = std::string("/") + k.name;
        k.read(*it, s, [&](const std::string& under, const std::string& wanted) {
            problems.push_back(printable(at + under + ": expected " + wanted));
        });
    }
    return problems;
}

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "; ") + l;
    return out;
}

}  // namespace

fs::path default_settings_path() {
    return config_dir() / "settings.json";
}

Settings Settings::load(const fs::path& file, std::vector<std::string>* problems) {
    Settings s;
    ReadOptions options;
    options.cap = kSettingsFileCap;
    FileRead f = read_file(file, options);
    if (f.status == FileRead::Missing) return s;
    auto warn = [&](const std::string& line) {
        // Without a list the message is dropped, but the steps below still run, the renaming
        // included.
        if (problems) problems->push_back(printable(file.string() + ": " + line));
    };
    if (f.status == FileRead::Failed) {
        // Nothing was read, so nothing is known to be wrong with the file: it stays.
        warn(f.why + "; using the default settings");
        return s;
    }
    bool parsed = false;
    const std::vector<std::string> wrong = read(f.text, s, parsed);
    if (wrong.empty()) return s;
    // The player's own file is kept aside; the one left in its place holds
    // what could be read, so the good values survive the next start too.
    fs::path moved_to;
    std::string why;
    std::string fate = parsed ? "; using the default for those" : "; using the default settings";
    // The move must come before the rewrite, which would otherwise replace the player's text. When
    // it fails nothing is written, so that text stays in place.
    if (!move_aside(file, moved_to, why)) {
        fate += " (could not keep the file aside: " + why + ")";
    } else {
        fate += ", the file as it was is kept as " + moved_to.filename().string();
        // Nothing was taken from a file that did not parse, so no new one is written. Unless the
        // settings are saved meanwhile, the next start finds no file and uses the defaults without
        // a warning.
        if (parsed) {
            if (std::string err = replace_file(file, s.to_json()); !err.empty())
                fate += " (" + err + ")";
        }
    }
    warn(joined(wrong) + fate);
    return s;
}

std::string Settings::to_json() const {
    // This JSON type keeps an object's keys sorted, so the file lists them alphabetically,
    // whatever the table's order.
    json j = json::object();
    // A key without a value (no quality picked yet) is left out.
    for (const Key& k : keys())
        if (json v = k.write(*this); !v.is_null()) j[k.name] = std::move(v);
    return j.dump(2) + "\n";
}

bool Settings::save(const fs::path& file, std::string* why) const {
    std::string err = replace_file(file, to_json());
    if (err.empty()) return true;
    if (why) *why = printable(file.string() + ": " + err);
    return false;
}

}  // namespace hl::app
