/*
 * Looks up the time and penalty limits of a level and either words the gold one for display or
 * passes all three to `medal_for` to rate a run. Both uses go through `target`, which indexes the
 * lists directly, so each list needs an entry for every level asked about.
 */
#include "records/Medal_Targets.h"

namespace hl {

void Medal_Targets::describe(Describe<Medal_Targets>& d) {
    d.field("Gold_Time", &Medal_Targets::Gold_Time)
        .field("Gold_Penalties", &Medal_Targets::Gold_Penalties)
        .field("Silver_Time", &Medal_Targets::Silver_Time)
        .field("Silver_Penalties", &Medal_Targets::Silver_Penalties)
        .field("Bronze_Time", &Medal_Targets::Bronze_Time)
        .field("Bronze_Penalties", &Medal_Targets::Bronze_Penalties)
        .field("Target_Text", &Medal_Targets::Target_Text);
}

std::string gold_target_text(const MedalTarget& gold) {
    std::string out = "Gold: " + format_clock(gold.seconds, false) + ", ";
    // Zero and negative limits read the same; the singular is used for exactly 1.
    if (gold.penalties <= 0) return out + "no penalty";
    return out + "at most " + std::to_string(gold.penalties) +
           (gold.penalties == 1 ? " penalty" : " penalties");
}

void Medal_Targets::on_enable() {
    if (!Target_Text) return;
    // The level comes from the stored preference at the moment of enabling, so it must be stored
    // before the panel is shown.
    Target_Text->set_text(gold_target_text(target(prefs().get("level"), Medal::Gold)));
}

MedalTarget Medal_Targets::target(int level, Medal medal) const {
    switch (medal) {
        case Medal::Gold:
            return {Gold_Time[level], Gold_Penalties[level]};
        case Medal::Silver:
            return {Silver_Time[level], Silver_Penalties[level]};
        case Medal::Bronze:
            return {Bronze_Time[level], Bronze_Penalties[level]};
        case Medal::None:
            break;
    }
    // `Medal::None` has no list of its own and yields a default target.
    return {};
}

Medal Medal_Targets::medal_for_run(int level, double seconds, int penalties) const {
    return medal_for(target(level, Medal::Gold), target(level, Medal::Silver),
                     target(level, Medal::Bronze), seconds, penalties);
}

}  // namespace hl
