// Journal lines read as JSON for the tests' checks. A check names pieces of
// a line: a piece that is a whole set of fields (`"key":"Points","value":1`)
// matches a line whose fields have exactly those values, so "value":1 is not
// "value":10 nor "value":1.5; any other piece ("kinematic", a path without
// its closing quote) is looked for in the line's text.
#pragma once

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hl::test {

/// One piece of a journal check, read once.
class JournalPiece {
  public:
    // Implicit, so that a check is written as a list of texts.
    JournalPiece(std::string text) : text_(std::move(text)) {
        nlohmann::json fields = nlohmann::json::parse("{" + text_ + "}", nullptr, false);
        if (!fields.is_discarded() && fields.is_object() && !fields.empty())
            fields_ = std::move(fields);
    }
    JournalPiece(const char* text) : JournalPiece(std::string(text)) {}

    const std::string& text() const { return text_; }

    /// Whether `line` holds this piece.
    bool in(std::string_view line) const {
        if (!fields_) return line.find(text_) != std::string_view::npos;
        // Cheap refusal first: every key must appear in the text.
        for (const auto& [key, value] : fields_->items())
            if (line.find("\"" + key + "\":") == std::string_view::npos) return false;
        nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) return false;
        for (const auto& [key, value] : fields_->items()) {
            auto it = parsed.find(key);
            if (it == parsed.end() || *it != value) return false;
        }
        return true;
    }

  private:
    std::string text_;
    std::optional<nlohmann::json> fields_;
};

/// Whether `line` holds every one of `pieces`.
inline bool holds_all(std::string_view line, const std::vector<JournalPiece>& pieces) {
    for (const JournalPiece& p : pieces)
        if (!p.in(line)) return false;
    return true;
}

/// The number in field `key` of a journal line ("t" game time, "f" frame),
/// or NaN when the line has none.
inline double number_of(std::string_view line, const std::string& key) {
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::numeric_limits<double>::quiet_NaN();
    auto it = parsed.find(key);
    if (it == parsed.end() || !it->is_number()) return std::numeric_limits<double>::quiet_NaN();
    return it->get<double>();
}

}  // namespace hl::test
