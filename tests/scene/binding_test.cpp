// Every kind of field a script takes from its scene, bound from a file.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "probe.h"
#include "support/harness.h"

namespace hl {
namespace {

// Loads one scene file into a fresh harness for each test and checks what arrived in the fields of
// the script on /Holder: plain values, references, lists and their fault messages. Later tests run
// the loaded scene to check animation, sound and copying. SetUp registers the test classes, loads
// the scene and keeps a pointer to the script, so a test body starts from a finished scene and
// moves time itself through the harness. The expected values mirror the fixture file, so the two
// must change together.
class Binding : public ::testing::Test {
  protected:
    // Registration comes before the load because the loader looks up the component names in the
    // file among the known classes.
    void SetUp() override {
        test::register_test_classes();
        load_scene_file(h.engine, std::string(HL_TEST_DATA) + "/fixtures/bind.json");
        p = h.engine.find_path("/Holder")->get<test::Probe>();
        // A fatal failure in SetUp makes googletest skip the test body, so no test dereferences a
        // null p.
        ASSERT_NE(p, nullptr);
    }
    // Only for paths the fixture has, since the result of find_path is dereferenced directly.
    Object& at(const char* path) { return *h.engine.find_path(path); }
    test::Harness h;
    test::Probe* p = nullptr;
};

TEST_F(Binding, PlainValues) {
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -7);
    EXPECT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "truck");
    EXPECT_EQ(p->offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(p->tint.r, 1.0f);
    // 128 / 255 is about 0.502 and has no exact float, hence a tolerance where the red part is
    // compared exactly.
    EXPECT_NEAR(p->tint.g, 128 / 255.0f, 1e-6f);
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(p->clip.name, "horn");
    EXPECT_EQ(p->sprite.name, "red");
    EXPECT_EQ(at("/Label").get<Text>()->text(), "0/4");
}

TEST_F(Binding, ReferencesByAbsoluteAndRelativePath) {
    EXPECT_EQ(p->target.get_or_null(), &at("/Holder/Own")) << "./ starts at the script's object";
    EXPECT_EQ(p->label_text.get_or_null(), at("/Label").get<Text>());
    EXPECT_EQ(p->sound.get_or_null(), at("/Speaker").get<AudioSource>())
        << "path plus class: the first of them";
    EXPECT_EQ(p->other.get_or_null(), at("/Hub").get<test::Probe>())
        << "a reference to another script";
}

TEST_F(Binding, ListsKeepOrderAndEmptyEntries) {
    ASSERT_EQ(p->items.size(), 4u);
    EXPECT_EQ(p->items[0].get_or_null(), &at("/Group/P0"));
    EXPECT_EQ(p->items[1].get_or_null(), &at("/Group/P2"));
    EXPECT_FALSE(p->items[2]) << "null is an empty entry";
    EXPECT_EQ(p->items[3].get_or_null(), &at("/Group/P1"));
    EXPECT_EQ(p->ints.items(), (std::vector<int>{3, -1}));
    EXPECT_EQ(p->floats.items(), (std::vector<float>{0.5f, 2.0f}));
    EXPECT_EQ(p->names.items(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(p->clips.size(), 2u);
    EXPECT_EQ(p->clips[0].name, "click");
    // An entry without a sound keeps its place in the list as a clip with an empty name.
    EXPECT_EQ(p->clips[1].name, "");
    EXPECT_EQ(p->sounds[1].get_or_null(), at("/Speaker").get<AudioSource>());
    auto sources = at("/Speaker").get_all<AudioSource>();
    ASSERT_EQ(sources.size(), 2u) << "an array makes several components of a class";
    EXPECT_TRUE(sources[1]->loop);
}

TEST_F(Binding, FaultsThroughBoundFieldsNameTheField) {
    try {
        // Indexing alone must throw; FAIL is reached only if it does not.
        p->items[9];
        FAIL();
    } catch (const Fault& f) {
        EXPECT_EQ(std::string(f.what()), "'items' has no index 9 (size 4)");
    }
    try {
        // Entry 2 is the null one: indexing it works, and get() throws where get_or_null() would
        // give null.
        p->items[2].get();
        FAIL();
    } catch (const Fault& f) {
        EXPECT_EQ(std::string(f.what()), "'items' is empty or refers to a destroyed object");
    }
}

TEST_F(Binding, AnimatorClipsPlayWhileTheirFlagHolds) {
    Object& bar = at("/Gate/Bar");
    auto* gate = at("/Gate").get<Animator>();
    h.frames(2);
    EXPECT_EQ(bar.local_position(), (Vec3{0, 0, 0})) << "\"close\" holds while P_G_On is false";
    gate->set_bool("P_G_On", true);
    // The bar rises from 0 to 2, so y = 1 is the midpoint; the tolerance of 0.05 leaves room for
    // the frame step.
    h.run_for(0.5);
    EXPECT_NEAR(bar.local_position().y, 1.0f, 0.05f)
        << "halfway through \"open\"; keys are sorted by time";
    // That makes 1.5 s since the flag was set, past the end of the clip, so the exact last key is
    // expected.
    h.run_for(1.0);
    EXPECT_EQ(bar.local_position(), (Vec3{0, 2, 0}))
        << "a clip that does not loop holds its last key";
    EXPECT_EQ(h.count({"\"ev\":\"anim\"", "\"flag\":\"P_G_On\"", "\"value\":true"}), 1);
    EXPECT_EQ(h.count({"\"ev\":\"anim\"", "\"clip\":\"close\"", "\"op\":\"start\""}), 1);
    EXPECT_EQ(h.count({"\"ev\":\"anim\"", "\"clip\":\"open\"", "\"op\":\"start\""}), 1);
    EXPECT_EQ(h.count({"\"ev\":\"anim\"", "\"clip\":\"open\"", "\"op\":\"end\""}), 1);
}

TEST_F(Binding, AHiddenSourceFallsSilentAndSaysSo) {
    auto sources = at("/Speaker").get_all<AudioSource>();
    sources[1]->play();
    // Only sources[1] was started, so hiding the object must journal exactly one stop.
    at("/Speaker").set_active(false);
    EXPECT_FALSE(sources[1]->is_playing());
    EXPECT_EQ(
        h.count({"\"ev\":\"sound\"", "\"op\":\"stop\"", "\"clip\":\"horn\"", "\"why\":\"hidden\""}),
        1);
    EXPECT_EQ(h.count({"\"ev\":\"sound\"", "\"op\":\"stop\""}), 1)
        << "the source that was not playing says nothing";
}

TEST_F(Binding, AFlaglessClipPulsesWhileTheControllerIsEnabled) {
    Object& button = at("/LevelButton");
    auto* anim = button.get<Animator>();
    EXPECT_FALSE(anim->enabled()) << "\"enabled\": false from the file";
    h.run_for(0.25);
    EXPECT_EQ(button.local_scale(), (Vec3{1, 1, 1}));
    anim->set_controller_enabled(true);
    h.run_for(0.5);
    EXPECT_GT(button.local_scale().x, 1.05f);
    // A clip without a flag is journalled under the name "enabled", following the controller's own
    // state.
    EXPECT_EQ(h.count({"\"ev\":\"anim\"", "\"flag\":\"enabled\"", "\"value\":true"}), 1);
}

TEST_F(Binding, ACopyRebindsReferencesInsideIt) {
    Object& copy = h.engine.copy(at("/Holder"), {5, 0, 0}, {});
    auto* cp = copy.get<test::Probe>();
    // The original's target is its own child /Holder/Own, so the copy's must be the matching child
    // of the copy.
    EXPECT_EQ(cp->target.get_or_null(), &copy.child(0)) << "inside the copy";
    EXPECT_EQ(cp->label_text.get_or_null(), at("/Label").get<Text>()) << "outside stays";
}

}  // namespace
}  // namespace hl
