// The level buttons' lock display and the tint on click.
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace hl::test {
namespace {

// Checks when a level button opens, when its display is made and how a click tints an image.
// lock_face builds a single button without the menu, gives it a lock component, runs one frame and
// reads the result back as a Face. Preferences must be stored before that frame, because later
// changes no longer reach the display. Untouched means that the hand-made state, with both faces
// hidden and the button not pressable, came through unchanged.
enum class Face { Locked, Open, Untouched };

template <class Lock>
Face lock_face(const std::string& name, PrefMap store) {
    Harness h;
    h.engine.prefs().replace_all(std::move(store));
    Object& b = level_button(h.engine, nullptr, name);
    // The scene's own state, which a name that is no number leaves alone.
    b.child(0).set_active(false);
    // Neither an open nor a locked button looks like this, so a component that did nothing can be
    // told apart from both.
    b.get<Button>()->interactable = false;
    b.add<Lock>();
    h.engine.born(b);
    h.frames(1);
    EXPECT_EQ(h.engine.fault_count(), 0u);
    bool locked_face = b.child(0).active_self(), open_face = b.child(1).active_self();
    bool pressable = b.get<Button>()->interactable;
    // Must come before the checks below, which expect exactly one visible face and would fail for
    // an untouched button.
    if (!locked_face && !open_face && !pressable) return Face::Untouched;
    EXPECT_NE(locked_face, open_face);
    EXPECT_EQ(pressable, open_face);
    EXPECT_EQ(b.get<Lock>()->nam, name);
    return open_face ? Face::Open : Face::Locked;
}

TEST(LevelButtons, OpenWhenTheModesUnlockValueReachesTheName) {
    struct Case {
        const char* why;
        bool parking;
        const char* name;
        int cargo, park;
        Face face;
    };
    // A button opens when its name, read as a whole number, is not above the stored value: "5"
    // opens at 5, "4" stays locked at 3. "99999999999" does not fit an int and counts as no
    // number, like "12a" or the empty name.
    const std::vector<Case> cases = {
        {"fresh store: first cargo level open", false, "0", 0, 0, Face::Open},
        {"fresh store: second cargo level locked", false, "1", 0, 0, Face::Locked},
        {"equality opens", false, "5", 5, 0, Face::Open},
        {"above the unlock value", false, "4", 3, 0, Face::Locked},
        {"cargo reads its own key only", false, "4", 0, 20, Face::Locked},
        {"first parking button, named 0", true, "0", 0, 0, Face::Open},
        {"a negative name opens at 0 too", true, "-1", 0, 0, Face::Open},
        {"fresh store: second parking level locked", true, "11", 0, 0, Face::Locked},
        {"first parking level done", true, "11", 0, 11, Face::Open},
        {"parking reads its own key only", true, "12", 20, 11, Face::Locked},
        {"leading plus sign", false, "+2", 2, 0, Face::Open},
        {"not a number", false, "Level3", 9, 9, Face::Untouched},
        {"digits then letters", true, "12a", 20, 20, Face::Untouched},
        {"empty name", false, "", 9, 9, Face::Untouched},
        {"past the integer range", false, "99999999999", 9, 9, Face::Untouched},
    };
    for (const Case& c : cases) {
        // Both keys are filled in every row, so a lock that reads the other mode's key shows up:
        // cargo "4" stays locked with 0 and 20.
        PrefMap store{{"LevelsUnlocked", c.cargo}, {"LevelsUnlocked_1", c.park}};
        Face f = c.parking ? lock_face<Level_Unlock_1>(c.name, store)
                           : lock_face<Level_Unlock>(c.name, store);
        EXPECT_EQ(f, c.face) << c.why;
    }
}

TEST(LevelButtons, TheDisplayIsMadeOnceOnTheFirstFrame) {
    Harness h;
    Object& b = level_button(h.engine, nullptr, "3");
    b.add<Level_Unlock>();
    h.engine.born(b);
    h.frames(1);
    EXPECT_FALSE(b.get<Button>()->interactable);
    // A value of 3 would open button "3" if the lock looked again; two more frames show that it
    // does not.
    h.engine.prefs().set("LevelsUnlocked", 3);
    h.frames(2);
    EXPECT_FALSE(b.get<Button>()->interactable);
    EXPECT_EQ(b.get<Level_Unlock>()->levelnum, 3);
}

TEST(LevelButtons, TintIsFullyOpaqueAndAppliedOnClick) {
    Harness h;
    Object& o = h.engine.create("Level5");
    Image& img = o.add<Image>();
    auto& tint = o.add<Image_Color_Change_Lvl_Selection>();
    tint.Myimage = &img;
    // Alpha is 0 here, so the 1.0 expected after the click must come from OnClick and not from
    // Mycolor.
    tint.Mycolor = {0.2f, 0.4f, 0.6f, 0.0f};
    h.engine.born(o);
    h.frames(1);
    EXPECT_EQ(img.color, (Color{1, 1, 1, 1})) << "nothing changes before the click";
    tint.OnClick();
    EXPECT_EQ(img.color, (Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

}  // namespace
}  // namespace hl::test
