#include "platform/ui/settings_link.h"

namespace hl {

namespace {
SettingsOpener* g_opener = nullptr;
}

SettingsOpener* settings_opener() { return g_opener; }
void set_settings_opener(SettingsOpener* o) { g_opener = o; }

void SettingsLink::describe(Describe<SettingsLink>& d) { d.op("Open", &SettingsLink::Open); }

void SettingsLink::Open() {
    engine().journal().event("settings").str("op", "open").str("path", object().path());
    if (g_opener) g_opener->open_settings(engine());
}

}  // namespace hl
