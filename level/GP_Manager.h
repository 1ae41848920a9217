// Decides how a level ends and runs the buttons of the gameplay scene's
// panels: pause, resume, home, restart, checkpoint and next level. The first
// of complete and fail wins; completing pays the level's coins and unlocks the
// next level in the store.
#pragma once

#include <string>

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class GP_Manager : public Script {
  public:
    static constexpr const char* kTypeName = "GP_Manager";
    static void describe(Describe<GP_Manager>& d);

    /// The scene's outcome manager ("___Instance"): the first live GP_Manager.
    static inline Ref<GP_Manager> Instance;

    Ref<Object> Paused_Panel;
    Ref<Object> Complete_Panel;
    Ref<Object> Fail_Panel;

  private:
    int Level = 0;
    bool isfail = false;
    bool iscomplete = false;

  public:
    /// Coin reward per level index.
    List<int> Coins;
    Ref<Object> Check_Point_Trigger;
    Ref<Text> Completecointext;
    /// Says on the fail panel why the level failed; may be left unset.
    Ref<Text> Fail_Reason;

    /// Reads the level, takes the class-wide instance, asks for the top banner.
    void first_frame() override;

    /// Button handler: "Paused", "home", "restart", "Resume", "checkpoint".
    void Gp_Manager(const std::string& btn);
    /// Shows the checkpoint object's hint for 6 seconds.
    Routine check_Point_Trigger();
    /// Completes the level unless the outcome is decided: shows the panel,
    /// pays the reward, raises the unlock counts and halts the countdown.
    void Complete();
    /// Fails the level unless the outcome is decided.
    void Fail();
    /// Flags the next level for the menu, saves and returns to the menu.
    void Next();

    bool is_complete() const { return iscomplete; }
    bool is_fail() const { return isfail; }
    int level() const { return Level; }

  private:
    void pay_reward();
    void unlock_next_level();
    void unlock_next_parking_level();
    void show_fail_reason();
};

}  // namespace hl
