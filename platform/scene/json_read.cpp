// Reading the JSON text: the fast parse, and for a file it refuses a SAX
// pass that names what is wrong, including keys given twice in one object,
// which a plain parse would silently drop; and the small helpers that
// messages use.
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "platform/core/files.h"
#include "platform/scene/scene_impl.h"

namespace hl::scene {

void append_token(std::string& out, std::string_view token) {
    out += '/';
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
}

std::string Ptr::str() const {
    std::string out = parent_ ? parent_->str() : (base_ ? *base_ : std::string());
    if (!parent_) return out;
    if (index_ >= 0)
        out += '/' + std::to_string(index_);
    else
        append_token(out, key_);
    return out;
}

std::string describe_string(std::string_view s) {
    std::string out =
        nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (out.size() > 60) out = out.substr(0, 56) + "...\"";
    return out;
}

std::string describe_value(const Json& v) {
    switch (v.type()) {
        case Json::Type::Object:
            return "an object";
        case Json::Type::Array:
            return "an array";
        case Json::Type::Null:
            return "null";
        case Json::Type::Bool:
            return v.boolean() ? "true" : "false";
        case Json::Type::String:
            return describe_string(v.str());
        case Json::Type::Integer:
            return std::to_string(v.integer());
        case Json::Type::Unsigned:
            return std::to_string(v.unsigned_integer());
        case Json::Type::Float:
            // The shortest text that reads back as the same double.
            return nlohmann::json(v.number()).dump();
    }
    return "";
}

namespace {
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}
}  // namespace

std::string suggest(std::string_view wrong, const std::vector<std::string>& names) {
    if (wrong.size() > 64) return "";
    const std::string* best = nullptr;
    std::size_t best_d = 0;
    for (const auto& n : names) {
        if (n.size() > 64) continue;
        std::size_t d = edit_distance(wrong, n);
        if (!best || d < best_d) {
            best = &n;
            best_d = d;
        }
    }
    // Close enough to be a slip of the keyboard, not a different word.
    if (!best || best_d > std::max<std::size_t>(2, wrong.size() / 4)) return "";
    return " (did you mean \"" + *best + "\"?)";
}

void Problems::add(std::string pointer, std::string message) {
    pointer = printable(pointer);
    message = printable(message);
    // A prefab used many times would repeat its problems once per instance.
    if (!seen_.insert(pointer + '\n' + message).second) return;
    ++count_;
    if (max_ > 0 && count_ > max_) {
        ++dropped_;
        return;
    }
    out_.push_back({file_, std::move(pointer), std::move(message)});
}

void Problems::finish() {
    if (dropped_)
        out_.push_back(
            {file_, "", "and " + std::to_string(dropped_) + " more problems not listed"});
}

namespace {

/// Forwards every event to the document builder, keeping track of where it
/// is so that a duplicate key can be named by its pointer.
class CheckingSax {
  public:
    using Sax = nlohmann::json;
    CheckingSax(JsonBuilder& doc, Problems& problems) : doc_(doc), problems_(problems) {}

    bool null() { return value(), doc_.null(), true; }
    bool boolean(bool v) { return value(), doc_.boolean(v), true; }
    bool number_integer(Sax::number_integer_t v) { return value(), doc_.integer(v), true; }
    bool number_unsigned(Sax::number_unsigned_t v) {
        return value(), doc_.unsigned_integer(v), true;
    }
    bool number_float(Sax::number_float_t v, const Sax::string_t&) {
        return value(), doc_.floating(v), true;
    }
    bool string(Sax::string_t& v) { return value(), doc_.string(v), true; }
    bool binary(Sax::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) {
        value();
        frames_.push_back({false, 0, {}});
        doc_.start_object();
        return true;
    }
    bool key(Sax::string_t& k) {
        frames_.back().key = k;
        if (!doc_.key(k))
            problems_.add(pointer_here(), "the key \"" + k + "\" is given twice in this object");
        return true;
    }
    bool end_object() {
        frames_.pop_back();
        doc_.end_object();
        return true;
    }
    bool start_array(std::size_t) {
        value();
        frames_.push_back({true, 0, {}});
        doc_.start_array();
        return true;
    }
    bool end_array() {
        frames_.pop_back();
        doc_.end_array();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        std::string what = ex.what();
        auto cut = what.find("] ");
        if (cut != std::string::npos) what = what.substr(cut + 2);
        // A syntax error names its line and column; a number too large for
        // a double ("number overflow parsing '1e999'") names nothing, so it
        // gets the pointer of the value it is.
        problems_.add(what.starts_with("parse error") ? std::string() : pointer_here(),
                      "not valid JSON: " + what);
        failed_ = true;
        return false;
    }
    bool failed() const { return failed_; }

  private:
    struct Frame {
        bool array;
        std::size_t next;
        std::string key;
    };

    void value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().next;
    }
    // The pointer of the value (or key) the parser is reading now.
    std::string pointer_here() const {
        std::string out;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            // Enclosing arrays have counted their element already; the innermost not yet.
            if (f.array)
                out += '/' + std::to_string(i + 1 == frames_.size() ? f.next : f.next - 1);
            else
                append_token(out, f.key);
        }
        return out;
    }

    JsonBuilder& doc_;
    Problems& problems_;
    std::vector<Frame> frames_;
    bool failed_ = false;
};

}  // namespace

bool read_json(std::string_view text, JsonDoc& doc, Problems& problems) {
    if (text.size() > kSceneFileCap) {
        problems.add("", "is larger than the " + std::to_string(kSceneFileCap >> 20) +
                             " MiB a scene file may be");
        return false;
    }
    // Most files are sound: the fast parser takes them. What it refuses, and
    // a key given twice, the checking parser reads again to say what is wrong.
    return fast_parse(text, doc) || read_json_checked(text, doc, problems);
}

bool read_json_checked(std::string_view text, JsonDoc& doc, Problems& problems) {
    JsonBuilder builder(text.size());
    CheckingSax sax(builder, problems);
    bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                        nlohmann::detail::input_format_t::json, true);
    if (!ok || sax.failed()) return false;
    if (builder.finish(doc)) return true;
    problems.add("", "holds more values than a scene file may");
    return false;
}

}  // namespace hl::scene
