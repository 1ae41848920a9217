#include "level/GameManager.h"

namespace hl {

void GameManager::describe(Describe<GameManager>& d) {
    d.field("m_timerLabel", &GameManager::m_timerLabel)
        .field("Level_NO_Text_UI", &GameManager::Level_NO_Text_UI)
        .field("s_minutes", &GameManager::s_minutes)
        .field("s_second", &GameManager::s_second)
        .field("m_startingMinutes", &GameManager::m_startingMinutes)
        .field("m_seconds", &GameManager::m_seconds)
        .field("m_leftTime", &GameManager::m_leftTime)
        .field("Stop", &GameManager::Stop)
        .field("Edit_Time_Text", &GameManager::Edit_Time_Text)
        .field("Edit_Time_Text_Fail_Panel", &GameManager::Edit_Time_Text_Fail_Panel)
        .field("Levelno", &GameManager::Levelno)
        .field("Truckno", &GameManager::Truckno)
        .field("Startingpoint", &GameManager::Startingpoint)
        .field("Level", &GameManager::Level)
        .field("Truck", &GameManager::Truck)
        .field("Trucks", &GameManager::Trucks)
        .field("Vex_Canvas", &GameManager::Vex_Canvas)
        .field("Vex_Camera", &GameManager::Vex_Camera)
        .field("Mini_map", &GameManager::Mini_map)
        .field("Police_Cut_Scene", &GameManager::Police_Cut_Scene)
        .field("Police_Men", &GameManager::Police_Men)
        .field("Hit_Start_Level_Start", &GameManager::Hit_Start_Level_Start)
        .field("Item_Load_Hit_End", &GameManager::Item_Load_Hit_End)
        .field("WoodBox_All_ITem_Start", &GameManager::WoodBox_All_ITem_Start)
        .field("WoodBox_All_ITem_End", &GameManager::WoodBox_All_ITem_End)
        .field("Confetti", &GameManager::Confetti)
        .field("Level_8_Truck_Accident_Animation", &GameManager::Level_8_Truck_Accident_Animation)
        .field("Level_9_Truck_Accident_Animation", &GameManager::Level_9_Truck_Accident_Animation)
        .field("Car_Destory_Level_1", &GameManager::Car_Destory_Level_1)
        .field("Level_1_Cut_Scene", &GameManager::Level_1_Cut_Scene)
        .field("Desert_Rock_level_4_End", &GameManager::Desert_Rock_level_4_End)
        .field("Mini_Map", &GameManager::Mini_Map)
        .field("Spark_HIT_Particle_Truck_1", &GameManager::Spark_HIT_Particle_Truck_1)
        .field("Spark_HIT_Particle_Truck_2", &GameManager::Spark_HIT_Particle_Truck_2)
        .field("Spark_HIT_Particle_Truck_3", &GameManager::Spark_HIT_Particle_Truck_3)
        .field("Envionment", &GameManager::Envionment)
        .field("I_Shape", &GameManager::I_Shape)
        .field("Black_Panel", &GameManager::Black_Panel)
        .field("Security_Checking", &GameManager::Security_Checking)
        .field("Sack_Box_Level_3_End", &GameManager::Sack_Box_Level_3_End)
        .field("Truck_Accident_Level_4", &GameManager::Truck_Accident_Level_4)
        .field("Ending_Level_4", &GameManager::Ending_Level_4)
        .field("Truck_Level4_End_Accident", &GameManager::Truck_Level4_End_Accident)
        .field("Level_4_End_Animal", &GameManager::Level_4_End_Animal)
        .field("Level_5_Start_Animal_Animation", &GameManager::Level_5_Start_Animal_Animation)
        .field("Level_6_Start_Animal_Animation", &GameManager::Level_6_Start_Animal_Animation)
        .field("Level_8_Start_Animal_Animation", &GameManager::Level_8_Start_Animal_Animation)
        .field("Warning_Panel", &GameManager::Warning_Panel)
        .field("Truck_Asset", &GameManager::Truck_Asset)
        .field("Wood", &GameManager::Wood)
        .field("Police_Siren", &GameManager::Police_Siren)
        .field("Car_Accident", &GameManager::Car_Accident)
        .field("Start_btn", &GameManager::Start_btn)
        .field("Red_S", &GameManager::Red_S)
        .field("Green_S", &GameManager::Green_S)
        .field("count", &GameManager::count)
        .field("Fail_Sound", &GameManager::Fail_Sound)
        .field("Win_Sound", &GameManager::Win_Sound)
        .field("Check_Point_Sound", &GameManager::Check_Point_Sound)
        .field("Ouch_Sound", &GameManager::Ouch_Sound)
        .field("Truck_Stone_Accident", &GameManager::Truck_Stone_Accident)
        .field("Crane_Sound", &GameManager::Crane_Sound)
        .field("Alert", &GameManager::Alert)
        .field("Level_UI", &GameManager::Level_UI)
        .field("Confetti_Pack", &GameManager::Confetti_Pack)
        .field("Camera___Truck", &GameManager::Camera_Truck)
        .field("Gp_Music", &GameManager::Gp_Music);
    d.op("GetInitialTime", &GameManager::GetInitialTime)
        .op("GetLeftMinutes", &GameManager::GetLeftMinutes)
        .op("GetLeftSeconds", &GameManager::GetLeftSeconds)
        .op("brake_down_For_Finish", &GameManager::brake_down_For_Finish)
        .op("brake_down_For_Finish_End", &GameManager::brake_down_For_Finish_End)
        .op("Complete_Panel__", &GameManager::Complete_Panel)
        .op("Fail_Panel__", &GameManager::Fail_Panel)
        .op("Image_Change", &GameManager::Image_Change)
        .op("ChangeCont", &GameManager::ChangeCont)
        .op("Truck_Accident_Lvl_4", &GameManager::Truck_Accident_Lvl_4)
        .op("Truck_Accident_Lvl_5", &GameManager::Truck_Accident_Lvl_5)
        .op("Truck_Accident_Lvl_8", &GameManager::Truck_Accident_Lvl_8)
        .op("Truck_Accident_Lvl_9", &GameManager::Truck_Accident_Lvl_9);
}

void GameManager::first_frame() {}
void GameManager::update() {}
float GameManager::GetInitialTime() { return 0; }
int GameManager::GetLeftMinutes() { return 0; }
int GameManager::GetLeftSeconds() { return 0; }
void GameManager::brake_down_For_Finish() {}
void GameManager::brake_down_For_Finish_End() {}
Routine GameManager::Complete_Panel() { co_return; }
Routine GameManager::Fail_Panel() { co_return; }
void GameManager::Image_Change() {}
void GameManager::ChangeCont() {}
Routine GameManager::Truck_Accident_Lvl_4() { co_return; }
Routine GameManager::Truck_Accident_Lvl_5() { co_return; }
Routine GameManager::Truck_Accident_Lvl_8() { co_return; }
Routine GameManager::Truck_Accident_Lvl_9() { co_return; }

}  // namespace hl
