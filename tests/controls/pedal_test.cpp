// The input of an on-screen driving control, frame by frame: a held button
// rising at the kit's rate, a released one falling, a slider passing its
// position, and the controls the player can no longer use.
#include <gtest/gtest.h>

#include "controls/Vex_UIController.h"
#include "controls_fixture.h"

namespace hl::test {
namespace {

/// A driving canvas with one control a test: a button, a slider, or both.
struct Controls {
    // Settings exist before any control is added, so controls find them on their first frames.
    // With the defaults a held button goes from 0 to 1 in 1/2 = 0.5 s and falls back in 1/4 = 0.25
    // s.
    explicit Controls(float sensitivity = 2, float gravity = 4) {
        add_kit_settings(h.engine, sensitivity, gravity);
        canvas = &h.engine.create("Vex_Canvas");
    }
    // The button and slider go on before the controller, so they are in place when it looks for
    // them on its own element.
    Vex_UIController& add(const char* name, bool with_button, bool with_slider) {
        Object& o = h.engine.create(name, canvas);
        if (with_button) o.add<Button>();
        if (with_slider) o.add<Slider>();
        return o.add<Vex_UIController>();
    }
    Vex_UIController& button(const char* name = "Gas") { return add(name, true, false); }
    Vex_UIController& slider(const char* name = "Steer") { return add(name, false, true); }
    /// Births the controls and runs their first frame, at time 0.
    void start() { h.frames(1); }

    // Owns the engine and everything created in it; canvas is only a pointer into it, good for as
    // long as h lives.
    Harness h;
    Object* canvas = nullptr;
};

// Calls the handler directly, with no screen position and no frame run; the tests run frames
// afterwards to see the input move.
void press(Vex_UIController& c) {
    c.on_pointer_down(PointerEvent{});
}
void release(Vex_UIController& c) {
    c.on_pointer_up(PointerEvent{});
}

TEST(PedalButton, RisesAtTheKitsSensitivityWhileHeldAndFallsAtItsGravityAfter) {
    Controls c(2, 4);
    auto& gas = c.button();
    c.start();
    press(gas);
    c.h.run_for(0.25);
    EXPECT_NEAR(gas.input, 0.5f, 1e-4);
    c.h.run_for(0.25);
    EXPECT_FLOAT_EQ(gas.input, 1.0f);
    // The loops keep the extremes over 30 frames, because a check of the last value alone would
    // miss a single frame above 1 or below 0.
    float lowest = 1, highest = 0;
    for (int i = 0; i < 30; ++i) {
        c.h.frames(1);
        highest = std::max(highest, gas.input);
    }
    EXPECT_FLOAT_EQ(highest, 1.0f) << "held past 1/s seconds, the input stays at 1";

    release(gas);
    // 0.1 s at gravity 4 takes off 0.4, which leaves 0.6 of the full input.
    c.h.run_for(0.1);
    EXPECT_NEAR(gas.input, 0.6f, 1e-4);
    for (int i = 0; i < 30; ++i) {
        c.h.frames(1);
        lowest = std::min(lowest, gas.input);
    }
    EXPECT_FLOAT_EQ(lowest, 0.0f) << "released, it falls to 0 in 1/g seconds and no further";
    EXPECT_FALSE(gas.pressing);
}

TEST(PedalButton, MadeNonInteractableWhileHeldDropsToZeroAtOnceAndForgetsThePress) {
    Controls c;
    auto& gas = c.button();
    c.start();
    press(gas);
    c.h.run_for(0.25);
    // The input must be well up first (0.25 s at 2 gives 0.5), or the zero below would prove
    // nothing.
    ASSERT_GT(gas.input, 0.4f);

    // Falling from 0.5 at gravity 4 would take 0.125 s, so zero after one frame shows a reset and
    // not a fall.
    gas.button->interactable = false;
    c.h.frames(1);
    EXPECT_EQ(gas.input, 0.0f);
    EXPECT_FALSE(gas.pressing);

    // Had the press survived, this quarter second would bring the input back to 0.5.
    gas.button->interactable = true;
    c.h.run_for(0.25);
    EXPECT_EQ(gas.input, 0.0f) << "the finger has to press again";
}

TEST(PedalSlider, PassesTheSliderPositionWhileHeldAndSpringsBackToZero) {
    Controls c;
    auto& steer = c.slider();
    c.start();
    press(steer);
    // The values jump up and down, and each must arrive within one frame: the slider's position is
    // passed as it is, without the button's rates.
    for (float v : {0.7f, 0.3f, 1.0f}) {
        steer.slider->set_value(v);  // the finger drags the handle
        c.h.frames(1);
        EXPECT_FLOAT_EQ(steer.input, v);
        EXPECT_FLOAT_EQ(steer.slider->value, v);
    }
    release(steer);
    c.h.frames(1);
    EXPECT_EQ(steer.input, 0.0f);
    EXPECT_EQ(steer.slider->value, 0.0f);

    // While nobody holds it, the frame writes 0 to the slider instead of reading it, so a value
    // set from elsewhere is gone after the next frame.
    steer.slider->set_value(0.6f);  // moved without a finger on it
    c.h.frames(1);
    EXPECT_EQ(steer.slider->value, 0.0f);
    EXPECT_EQ(steer.input, 0.0f);
}

TEST(PedalSlider, MadeNonInteractableWhileHeldReadsZeroAndReturnsTheHandle) {
    Controls c;
    auto& steer = c.slider();
    c.start();
    press(steer);
    steer.slider->set_value(0.8f);
    c.h.frames(1);
    // No release is sent: the flag alone must end the press, clear the input and move the handle
    // back.
    steer.slider->interactable = false;
    c.h.frames(1);
    EXPECT_EQ(steer.input, 0.0f);
    EXPECT_EQ(steer.slider->value, 0.0f);
    EXPECT_FALSE(steer.pressing);
}

TEST(PedalControl, DisablingOrHidingTheControlResetsIt) {
    for (bool hide_canvas : {false, true}) {
        SCOPED_TRACE(hide_canvas ? "canvas hidden" : "script disabled");
        Controls c;
        auto& gas = c.button();
        c.start();
        press(gas);
        c.h.run_for(0.25);
        if (hide_canvas)
            c.canvas->set_active(false);
        else
            gas.set_enabled(false);
        // No frame runs between switching off and these checks, so the reset has to happen inside
        // the call that disables or hides.
        EXPECT_EQ(gas.input, 0.0f);
        EXPECT_FALSE(gas.pressing);
    }
}

TEST(PedalControl, TakesTheButtonAndSliderOfItsOwnElementAtCreation) {
    struct Row {
        bool button, slider;
        const char* why;
    };
    const Row rows[] = {
        {true, false, "a pedal"},
        {false, true, "a steering slider"},
        {true, true, "both: the button's interactable flag is checked first"},
        {false, false, "neither: it acts as a button"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Controls c;
        auto& ctl = c.add("Control", r.button, r.slider);
        c.start();
        // A part the element lacks leaves its handle empty, and that is no fault, even when both
        // are missing.
        EXPECT_EQ(static_cast<bool>(ctl.button), r.button);
        EXPECT_EQ(static_cast<bool>(ctl.slider), r.slider);
        EXPECT_EQ(c.h.count({"\"ev\":\"fault\""}), 0);
    }
}

TEST(PedalControl, PressStateReportedByNameAsAnInteger) {
    Controls c;
    auto& gas = c.button();
    c.start();
    // Goes through the engine's lookup by name instead of the pointer handlers. 1 presses and 0
    // releases, and the rise is the same: 0.25 s at 2 gives 0.5.
    ASSERT_TRUE(c.h.engine.call(gas, "OnPress", OpArg{1}));
    EXPECT_TRUE(gas.pressing);
    c.h.run_for(0.25);
    EXPECT_NEAR(gas.input, 0.5f, 1e-4);
    ASSERT_TRUE(c.h.engine.call(gas, "OnPress", OpArg{0}));
    EXPECT_FALSE(gas.pressing);
}

TEST(PedalControl, ReadsTheLevelFromTheStoreOnItsFirstFrame) {
    Controls c;
    c.h.engine.prefs().set("level", 13);
    auto& brake = c.button("Brake");
    // The store already holds 13, but adding the controller does not read it.
    EXPECT_EQ(brake.Level, 0);
    c.start();
    EXPECT_EQ(brake.Level, 13);
}

TEST(PedalControl, UsesTheSettingsItIsBoundToElseFetchesAndKeepsTheKits) {
    Controls c(2, 2);  // the kit's settings: the first enabled
    VehicleKitSettings& own = add_kit_settings(c.h.engine, 4, 4);
    auto& bound = c.button("Bound");
    // The new handle takes over the field name of the one it replaces, since faults quote that
    // name. Binding comes before start(), while the field is still empty.
    bound.VexSettingsInstance = Ref<VehicleKitSettings>(&own, bound.VexSettingsInstance.field());
    auto& fetched = c.button("Fetched");
    c.start();
    press(bound);
    press(fetched);
    c.h.run_for(0.1);
    // Both are held for the same 0.1 s, so the rates tell the settings apart: 4 gives 0.4 and the
    // kit's 2 gives 0.2.
    EXPECT_NEAR(bound.input, 0.4f, 1e-4);
    EXPECT_NEAR(fetched.input, 0.2f, 1e-4);
    EXPECT_EQ(fetched.VexSettingsInstance.get_or_null(),
              VehicleKitSettings::instance.get_or_null());
    EXPECT_NE(VehicleKitSettings::instance.get_or_null(), &own)
        << "a later settings object is not the kit's";
}

TEST(PedalControl, WithoutTheKitsSettingsAButtonFaultsAndASliderStillWorks) {
    // A bare harness, because Controls always adds settings. An instance left in the static handle
    // by an earlier test reads empty once its engine is gone.
    Harness h;
    Object& canvas = h.engine.create("Vex_Canvas");
    Object& gas_o = h.engine.create("Gas", &canvas);
    gas_o.add<Button>();
    auto& gas = gas_o.add<Vex_UIController>();
    Object& steer_o = h.engine.create("Steer", &canvas);
    steer_o.add<Slider>();
    auto& steer = steer_o.add<Vex_UIController>();
    h.frames(1);
    press(steer);
    steer.slider->set_value(0.4f);
    h.frames(1);
    EXPECT_FLOAT_EQ(steer.input, 0.4f);
    EXPECT_EQ(gas.input, 0.0f);
    // At least one, as the button may fault again on later frames; the path in the filter ties the
    // fault to this control.
    EXPECT_GE(
        h.count({"\"ev\":\"fault\"", "Vex_UIController", "/Vex_Canvas/Gas", "VexSettingsInstance"}),
        1);
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "/Vex_Canvas/Steer"}), 0);
}

}  // namespace
}  // namespace hl::test
