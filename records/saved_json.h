// What the records and the ghosts share in their files: a JSON object that
// names its format and version under one key, read and checked in one place,
// and a careful replace that reports a failure instead of throwing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/files.h"

namespace hl::records_detail {

/// The document in `text` when it is a JSON object whose `marker` key holds
/// `version`; otherwise nothing, with why in `why`.
inline std::optional<nlohmann::json> open_versioned(std::string_view text, const char* marker,
                                                    int64_t version, std::string& why) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        why = e.what();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        why = "not a JSON object";
    } else if (!doc.contains(marker) || !doc[marker].is_number_integer()) {
        why = std::string("no \"") + marker + "\" version";
    } else if (doc[marker].get<int64_t>() != version) {
        why = "version " + doc[marker].dump() + ", this game reads version " +
              std::to_string(version);
    } else {
        return doc;
    }
    return std::nullopt;
}

/// Replaces `file` with `text` (files.h's replace_file) unless `held` says
/// why it must not be; returns why it was not written, or an empty string.
inline std::string save_unless_held(const std::string& held, const std::filesystem::path& file,
                                    std::string_view text, std::uintmax_t cap,
                                    std::string_view kind) {
    if (!held.empty()) return held;
    try {
        return replace_file(file, text, cap, kind);
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace hl::records_detail
