#include "level/GP_Manager.h"

namespace hl {

void GP_Manager::describe(Describe<GP_Manager>& d) {
    d.field("Paused_Panel", &GP_Manager::Paused_Panel)
        .field("Complete_Panel", &GP_Manager::Complete_Panel)
        .field("Fail_Panel", &GP_Manager::Fail_Panel)
        .field("Level", &GP_Manager::Level)
        .field("isfail", &GP_Manager::isfail)
        .field("iscomplete", &GP_Manager::iscomplete)
        .field("Coins", &GP_Manager::Coins)
        .field("Check_Point_Trigger", &GP_Manager::Check_Point_Trigger)
        .field("Completecointext", &GP_Manager::Completecointext);
    d.op("Gp_Manager", &GP_Manager::Gp_Manager)
        .op("check_Point_Trigger", &GP_Manager::check_Point_Trigger)
        .op("Complete", &GP_Manager::Complete)
        .op("Fail", &GP_Manager::Fail)
        .op("Next", &GP_Manager::Next);
}

void GP_Manager::first_frame() {}
void GP_Manager::Gp_Manager(const std::string&) {}
Routine GP_Manager::check_Point_Trigger() { co_return; }
void GP_Manager::Complete() {}
void GP_Manager::Fail() {}
void GP_Manager::Next() {}

}  // namespace hl
