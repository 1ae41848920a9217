// A settings button's link to the player's settings panel. A scene puts a
// SettingsLink on the button's object and binds the button to its "Open"
// operation. Every open is journaled as `settings` (op "open"), so headless
// runs show it; the windowed game installs an opener that shows its panel.
#pragma once

#include "platform/core/engine.h"

namespace hl {

/// Where opens go; the windowed game installs one while it runs.
class SettingsOpener {
public:
    virtual ~SettingsOpener() = default;
    virtual void open_settings(Engine& e) = 0;
};

/// The opener in use, or nullptr (headless: the journal line is all).
SettingsOpener* settings_opener();
/// Installs `o` (kept by the caller); nullptr takes it out again.
void set_settings_opener(SettingsOpener* o);

class SettingsLink : public Component {
public:
    static constexpr const char* kTypeName = "SettingsLink";
    static void describe(Describe<SettingsLink>& d);

    /// Journals the open and hands it to the opener in use.
    void Open();
};

}  // namespace hl
