// Reading the JSON text: a SAX pass that builds the document and reports
// keys given twice in one object, which a plain parse would silently drop;
// and the small helpers that messages use.
#include <algorithm>
#include <cctype>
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

std::string describe_value(const Json& v) {
    switch (v.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::null:
            return "null";
        case Json::value_t::string: {
            std::string s = v.dump(-1, ' ', false, Json::error_handler_t::replace);
            if (s.size() > 60) s = s.substr(0, 56) + "...\"";
            return s;
        }
        default:
            return v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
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

/// Forwards every event to nlohmann's document builder, keeping track of
/// where it is so that a duplicate key can be named by its pointer.
class CheckingSax {
  public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    CheckingSax(Json& doc, Problems& problems) : dom_(doc, false), problems_(problems) {}

    bool null() { return value(), dom_.null(); }
    bool boolean(bool v) { return value(), dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return value(), dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(), dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return value(), dom_.number_float(v, s);
    }
    bool string(Json::string_t& v) { return value(), dom_.string(v); }
    bool binary(Json::binary_t& v) { return value(), dom_.binary(v); }
    bool start_object(std::size_t n) {
        value();
        frames_.push_back({false, 0, {}, {}, {}});
        return dom_.start_object(n);
    }
    bool key(Json::string_t& k) {
        Frame& f = frames_.back();
        if (seen(f, k))
            problems_.add(pointer_to(k), "the key \"" + k + "\" is given twice in this object");
        f.key = k;
        return dom_.key(k);
    }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        value();
        frames_.push_back({true, 0, {}, {}, {}});
        return dom_.start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t pos, const std::string& token,
                     const nlohmann::detail::exception& ex) {
        std::string what = ex.what();
        auto cut = what.find("] ");
        if (cut != std::string::npos) what = what.substr(cut + 2);
        // A syntax error names its line and column; a number too large for
        // a double ("number overflow parsing '1e999'") names nothing, so it
        // gets the pointer of the value it is.
        problems_.add(what.starts_with("parse error") ? std::string() : pointer_here(),
                      "not valid JSON: " + what);
        failed_ = true;
        return dom_.parse_error(pos, token, ex);
    }
    bool failed() const { return failed_; }

  private:
    struct Frame {
        bool array;
        std::size_t next;
        std::string key;
        std::vector<std::string> keys;
        std::unordered_set<std::string> many;
    };

    void value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().next;
    }
    static bool seen(Frame& f, const std::string& k) {
        // Most objects hold a handful of keys; big tables switch to a set.
        if (f.many.empty()) {
            if (std::find(f.keys.begin(), f.keys.end(), k) != f.keys.end()) return true;
            f.keys.push_back(k);
            if (f.keys.size() > 32) {
                f.many.insert(f.keys.begin(), f.keys.end());
                f.keys.clear();
            }
            return false;
        }
        return !f.many.insert(k).second;
    }
    // The pointer of the value the parser is reading now.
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
    std::string pointer_to(const std::string& k) const {
        std::string out;
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            if (f.array)
                out += '/' + std::to_string(f.next - 1);
            else
                append_token(out, f.key);
        }
        append_token(out, k);
        return out;
    }

    Dom dom_;
    Problems& problems_;
    std::vector<Frame> frames_;
    bool failed_ = false;
};

}  // namespace

bool read_json(std::string_view text, Json& doc, Problems& problems) {
    CheckingSax sax(doc, problems);
    bool ok = Json::sax_parse(text.begin(), text.end(), &sax,
                              nlohmann::detail::input_format_t::json, true);
    return ok && !sax.failed();
}

}  // namespace hl::scene
