/*
 * Journals each press of a settings button, then passes it to the opener kept in that engine's own
 * state.
 */
#include "platform/ui/settings_link.h"

namespace hl {

namespace {
struct SettingsOpenerState {
    // Not owned: whoever installs it must take it out before destroying it.
    SettingsOpener* opener = nullptr;
};
}  // namespace

SettingsOpener* settings_opener(Engine& e) {
    return e.state<SettingsOpenerState>().opener;
}
void set_settings_opener(Engine& e, SettingsOpener* o) {
    e.state<SettingsOpenerState>().opener = o;
}

void SettingsLink::describe(Describe<SettingsLink>& d) {
    d.op("Open", &SettingsLink::Open);
}

void SettingsLink::Open() {
    engine().journal().event("settings").str("op", "open").str("path", object().path());
    if (SettingsOpener* o = settings_opener(engine())) o->open_settings(engine());
}

}  // namespace hl
