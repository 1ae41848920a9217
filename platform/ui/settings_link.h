// A settings button's link to the player's settings panel. A scene puts a
// SettingsLink on the button's object and binds the button to its "Open"
// operation. Every open is journaled as `settings` (op "open"), so headless
// runs show it; the windowed game installs an opener that shows its panel.
#pragma once

#include "platform/core/engine.h"

namespace hl {

/// Where one engine's opens go; the windowed game installs one while it runs.
class SettingsOpener {
  public:
    virtual ~SettingsOpener() = default;
    /// Shows the settings panel over `e`'s game; called after the journal line.
    virtual void open_settings(Engine& e) = 0;
};

/// The opener `e` uses, or nullptr (headless: the journal line is all).
SettingsOpener* settings_opener(Engine& e);
/// Installs `o` for `e` (kept by the caller while installed); nullptr takes
/// it out again. Other engines keep their own.
void set_settings_opener(Engine& e, SettingsOpener* o);

/// The component a settings button binds to.
class SettingsLink : public Component {
  public:
    /// The class's name in scene files.
    static constexpr const char* kTypeName = "SettingsLink";
    /// No scene keys; the operation "Open".
    static void describe(Describe<SettingsLink>& d);

    /// Journals the open and hands it to the engine's opener, if any.
    void Open();
};

}  // namespace hl
