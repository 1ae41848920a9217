// Pieces shared by the driving-control tests: the kit's settings, and
// reading timed values back out of the journal.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/vehicle/kit_settings.h"
#include "support/harness.h"

namespace hl::test {

/// The kit's settings object, with these button rates, added to the running
/// scene; it becomes the kit's settings when it is born, at the next frame.
inline VehicleKitSettings& add_kit_settings(Engine& e, float sensitivity, float gravity) {
    auto& s = e.create("Kit_Settings").add<VehicleKitSettings>();
    s.sensitivity = sensitivity;
    s.gravity = gravity;
    return s;
}

/// The number after `"key":` in a journal line.
inline double number_in(const std::string& line, const std::string& key) {
    const auto at = line.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

/// (game time, value) of each drag change of the body at `path`; `field` is
/// "drag" or "angular_drag".
inline std::vector<std::pair<double, double>> drag_changes(const Harness& h,
                                                           const std::string& path,
                                                           const std::string& field) {
    std::vector<std::pair<double, double>> out;
    for (const std::string& l : h.lines_with(
             {"\"ev\":\"body\"", "\"path\":\"" + path + "\"", "\"field\":\"" + field + "\""}))
        out.emplace_back(number_in(l, "t"), number_in(l, "value"));
    return out;
}

/// The journal lines from `mark` on whose kind is one of `kinds`.
inline std::vector<std::string> lines_since(const Harness& h, std::size_t mark,
                                            std::initializer_list<std::string> kinds) {
    std::vector<std::string> out;
    for (std::size_t i = mark; i < h.journal.size(); ++i)
        for (const std::string& k : kinds)
            if (h.journal[i].find("\"ev\":\"" + k + "\"") != std::string::npos) {
                out.push_back(h.journal[i]);
                break;
            }
    return out;
}

}  // namespace hl::test
