#include "records/Level_Records.h"

#include "level/GP_Manager.h"
#include "level/GameManager.h"
#include "truck/Truck_Collision.h"

namespace hl {

void Level_Records::describe(Describe<Level_Records>& d) {
    d.field("Targets", &Level_Records::Targets)
        .field("Stars", &Level_Records::Stars)
        .field("Time_Text", &Level_Records::Time_Text)
        .field("Best_Text", &Level_Records::Best_Text)
        .field("New_Best", &Level_Records::New_Best);
}

void Level_Records::late_update() {
    if (shown) return;
    GP_Manager* gp = GP_Manager::Instance.get_or_null();
    if (!gp || !gp->is_complete()) return;
    // Once only, even when a scene fault stops it half way.
    shown = true;
    show_result();
}

void Level_Records::show_result() {
    GP_Manager& gp = *GP_Manager::Instance;
    GameManager& gm = *GameManager::Instance;
    const int level = gp.level();
    const int truck = gm.Truck;
    // The countdown halts when the level completes: what it ran is the time taken.
    const double seconds = GameManager::kCountdownSeconds - gm.left_time();
    const Truck_Collision* contacts = gm.Trucks ? gm.Trucks->get<Truck_Collision>() : nullptr;
    const int penalties = contacts ? contacts->Count_Car : 0;
    const Medal medal = Targets->medal_for_run(level, seconds, penalties);

    RecordsBook* book = engine().system<RecordsBook>();
    RecordsBook::Result result;
    if (book) {
        result = book->add_run(level, truck, seconds, penalties, medal, utc_date_today());
    } else {
        // No records kept in this run: the run is its own best.
        result.record = Record{seconds, penalties, medal, {}};
        result.new_best = true;
        result.medal = medal;
    }
    for (int i = 0; i < Stars.count(); ++i) Stars[i]->set_active(i < static_cast<int>(medal));
    Time_Text->set_text("TIME " + format_clock(seconds, true));
    Best_Text->set_text("BEST " + format_clock(result.record.best_time, true));
    New_Best->set_active(result.new_best);
    if (book) book->save();
}

}  // namespace hl
