// Pointer routing and layout scaling, on a fixture canvas of 1280x720.
#include <gtest/gtest.h>

#include "platform/ui/ui_system.h"
#include "probe.h"
#include "support/harness.h"

namespace hl {
namespace {

// `ui` works on the engine in `h`, so `h` is declared first and outlives it. Each test gets a
// freshly loaded scene and can switch elements on and off freely.
class Ui : public ::testing::Test {
  protected:
    void SetUp() override {
        test::register_test_classes();
        load_scene_file(h.engine, std::string(HL_TEST_DATA) + "/fixtures/ui.json");
    }
    // Throws on a path that is not there, so a typo ends the test with the path named instead of
    // dereferencing null.
    Object& at(const char* path) {
        Object* o = h.engine.find_path(path);
        if (!o) throw std::runtime_error(std::string("no ") + path);
        return *o;
    }
    // Puts the press in the input queue; the UI does not act on it until a frame runs, so tests
    // call `h.frames(1)` before they check. `id` tells fingers apart.
    void press(float x, float y, int id = 0) {
        h.engine.input().push_pointer({PointerEvent::Down, id, x, y});
    }
    void release(float x, float y, int id = 0) {
        h.engine.input().push_pointer({PointerEvent::Up, id, x, y});
    }
    // Both events are queued before a single frame, so press and release must both be handled in
    // that frame for a click to come out.
    void tap(float x, float y) {
        press(x, y);
        release(x, y);
        h.frames(1);
    }
    std::string path_of(Object* o) { return o ? o->path() : "nothing"; }

    test::Harness h;
    UiSystem ui{h.engine};
};

// A hit has two parts: the front-most element under the point, and the handler that gets the
// press. The handler can be an ancestor, as with the label and its button, or null when an element
// absorbs the press without acting on it.
TEST_F(Ui, FrontMostRaycastTargetTakesThePress) {
    struct Row {
        const char* why;
        float x, y;
        const char* element;
        const char* handler;
    };
    const Row rows[] = {
        {"a canvas of higher sort order lies in front, whatever the file order", 640, 360,
         "/Top/Banner", "/Top/Banner"},
        {"a label that takes presses hands them to its button", 460, 280, "/UI/Back/Label",
         "/UI/Back"},
        {"an image that is a raycast target absorbs the press", 640, 100, "/UI/Cover", "nothing"},
        {"an image that is not a raycast target lets it through", 1000, 300, "nothing", "nothing"},
        {"a script taking pointer events is a target", 1200, 600, "/UI/Pedal", "/UI/Pedal"},
    };
    for (const Row& r : rows) {
        UiSystem::Hit hit = ui.hit(r.x, r.y);
        EXPECT_EQ(path_of(hit.element), r.element) << r.why;
        EXPECT_EQ(path_of(hit.handler), r.handler) << r.why;
    }
    // The panel starts inactive. Once shown it covers (460, 280), where the label of the Back
    // button was hit in the table above.
    at("/UI/Panel").set_active(true);
    EXPECT_EQ(path_of(ui.hit(460, 280).element), "/UI/Panel") << "a later sibling lies in front";
    EXPECT_EQ(path_of(ui.hit(640, 560).handler), "/UI/Panel/Close");
    // The banner had kept (640, 360) even with the panel shown. With the banner hidden, the same
    // point falls through to the panel.
    at("/Top/Banner").set_active(false);
    EXPECT_EQ(path_of(ui.hit(640, 360).element), "/UI/Panel") << "a hidden element takes nothing";
}

TEST_F(Ui, PressThenReleaseOnTheSameButtonIsAClick) {
    tap(460, 280);
    // Log counts run on through the test, so the later checks expect this same 1 when no further
    // click has happened.
    EXPECT_EQ(h.count({"\"msg\":\"say back\""}), 1);
    // A frame runs between press and release, so the button is already held when the finger comes
    // up somewhere else.
    press(460, 280);
    h.frames(1);
    release(640, 360);  // slides off onto the banner
    h.frames(1);
    EXPECT_EQ(h.count({"say back"}), 1) << "released elsewhere: no click";
    EXPECT_EQ(h.count({"say banner"}), 0) << "nor on what it was released over";
    EXPECT_FALSE(at("/UI/Back").get<Button>()->pressed())
        << "the pressed button still hears the release";
    at("/UI/Back").get<Button>()->interactable = false;
    tap(460, 280);
    EXPECT_EQ(h.count({"say back"}), 1)
        << "a button that is not interactable takes the tap and does nothing";
}

TEST_F(Ui, AScriptOnTheElementGetsDownAndUpPerFinger) {
    // The two presses carry different ids and overlap in time. Each release has to match its own
    // finger, or lifting finger 2 would end the hold on the pedal.
    press(1200, 600, 1);  // finger 1 on the pedal
    press(100, 680, 2);   // finger 2 on the slider, a third of the way
    h.frames(1);
    EXPECT_EQ(h.count({"down Pedal"}), 1);
    EXPECT_NEAR(at("/UI/Slider").get<Slider>()->value, 0.2667f, 0.01f);
    release(100, 680, 2);
    h.frames(1);
    EXPECT_EQ(h.count({"up Pedal"}), 0) << "lifting one finger leaves the other's press";
    release(1200, 600, 1);
    h.frames(1);
    EXPECT_EQ(h.count({"up Pedal"}), 1);
}

TEST_F(Ui, RectanglesScaleToAnyWindow) {
    struct Row {
        const char* why;
        float w, h;
        Rect pedal;
    };
    // The pedal keeps its distance to the right and bottom edges, 1280 - 1160 = 120 and 720 - 500
    // = 220. In portrait the width ratio 0.5625 and the height ratio 1.7778 have a geometric mean
    // of 1, so sizes stay the same and the corner is at 720 - 120 = 600 and 1280 - 220 = 1060. An
    // arithmetic mean would give 1.17.
    const Row rows[] = {
        {"the reference size", 1280, 720, {1160, 500, 100, 200}},
        {"twice the size doubles offsets and sizes", 2560, 1440, {2320, 1000, 200, 400}},
        {"portrait, matched halfway between width and height", 720, 1280, {600, 1060, 100, 200}},
    };
    for (const Row& r : rows) {
        ui.set_window_size(r.w, r.h);
        Rect got;
        ASSERT_TRUE(ui.rect_of(at("/UI/Pedal"), got));
        EXPECT_NEAR(got.x, r.pedal.x, 0.01f) << r.why;
        EXPECT_NEAR(got.y, r.pedal.y, 0.01f) << r.why;
        EXPECT_NEAR(got.w, r.pedal.w, 0.01f) << r.why;
        EXPECT_NEAR(got.h, r.pedal.h, 0.01f) << r.why;
        ASSERT_TRUE(ui.rect_of(at("/UI/Cover"), got));
        EXPECT_NEAR(got.w, r.w, 0.01f) << "stretched anchors span the parent: " << r.why;
        EXPECT_NEAR(got.h, r.h * 0.25f, 0.01f) << r.why;
    }
    ui.set_window_size(2560, 1440);
    // The point lies inside the doubled pedal, which spans 2320 to 2520 across and 1000 to 1400
    // down. It matches (1200, 600) at the reference size.
    tap(2400, 1200);
    EXPECT_EQ(h.count({"down Pedal"}), 1) << "pointer coordinates follow the window";
}

TEST_F(Ui, ScenarioPressesReachOnlyWhatAPlayerCould) {
    std::string why;
    EXPECT_FALSE(ui.click(at("/UI/Back"), &why));
    EXPECT_EQ(why, "/UI/Back is covered by /Top/Banner at (640, 360)")
        << "the banner's canvas sorts in front";
    at("/Top/Banner").set_active(false);
    // No frame is run before the count below, so `click` has to deliver the press and the release
    // itself.
    EXPECT_TRUE(ui.click(at("/UI/Back"), &why)) << why;
    EXPECT_EQ(h.count({"say back"}), 1);
    // The button is hidden through its inactive parent: showing the panel is enough to make it the
    // handler in the raycast test.
    EXPECT_FALSE(ui.click(at("/UI/Panel/Close"), &why));
    EXPECT_EQ(why, "/UI/Panel/Close is hidden");
    at("/UI/Panel").set_active(true);
    EXPECT_FALSE(ui.click(at("/UI/Back"), &why));
    EXPECT_EQ(why, "/UI/Back is covered by /UI/Panel at (640, 360)");
    // The cover absorbs presses but has no handler, and `down` reports that instead of pressing
    // nothing.
    EXPECT_FALSE(ui.down(at("/UI/Cover"), &why));
    EXPECT_EQ(why,
              "/UI/Cover takes no pointer events: neither it nor an element above it has a button, "
              "slider, "
              "event trigger or pointer script");
    at("/UI/Panel").set_active(false);
    EXPECT_TRUE(ui.down(at("/UI/Pedal"), &why)) << why;
    EXPECT_TRUE(ui.up(at("/UI/Pedal"), &why)) << why;
    EXPECT_EQ(h.count({"down Pedal"}) + h.count({"up Pedal"}), 2);
}

TEST_F(Ui, APanelScriptHearsShownHiddenAndTheSceneLeft) {
    // Uses a harness of its own, since this test changes scenes by name and so needs both scenes
    // registered with the engine.
    test::Harness hh;
    SceneLibrary lib(hh.engine);
    ASSERT_TRUE(lib.add_file(std::string(HL_TEST_DATA) + "/fixtures/ui.json").empty());
    hh.engine.register_scene("Other", [](Engine& e) { e.create("Empty"); });
    hh.engine.load_scene_now("Ui");
    hh.frames(1);
    EXPECT_EQ(hh.count({"shown Panel"}), 0) << "an inactive panel hears nothing at load";
    Object& panel = *hh.engine.find_path("/UI/Panel");
    panel.set_active(true);
    panel.set_active(false);
    panel.set_active(true);
    EXPECT_EQ(hh.count({"shown Panel"}), 2);
    EXPECT_EQ(hh.count({"hidden Panel"}), 1);
    // The change is requested here and carried out by the next frame. `panel` belongs to the scene
    // being left and is not used after this.
    hh.engine.load_scene("Other");
    hh.frames(1);
    EXPECT_EQ(hh.count({"hidden Panel"}), 2) << "leaving the scene while shown hides it";
    // The three entries are the three `set_active` calls; the hide that came from leaving the
    // scene adds none.
    EXPECT_EQ(hh.count({"\"ev\":\"active\"", "/UI/Panel"}), 3)
        << "shows and hides are journaled; teardown is not";
}

TEST_F(Ui, AFaultInAPointerHandlerIsCaught) {
    // Appends a call with no target behind the one the fixture already binds. The tap must run the
    // first call, then log the second as a fault without letting an exception out of the frame.
    at("/UI/Back").get<Button>()->on_click.push_back({Ref<Component>(), "Say", std::string("x")});
    tap(460, 280);
    EXPECT_EQ(h.count({"say back"}), 1) << "the calls before it ran";
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "bound target is empty"}), 1);
}

}  // namespace
}  // namespace hl
