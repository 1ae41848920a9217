/*
 * Pins down when the engine calls scripts and what happens when they fail. Probe scripts append
 * each call they get to one shared list, and the tests compare that list with the exact order
 * expected after births, frames, hiding, destruction and scene changes. Other small scripts cover
 * class-wide instances, faults raised inside update, and references in copied trees. Destruction
 * and scene loads are only requested by their calls and take effect at the end of a frame, so
 * those tests run a frame before they look.
 */
#include <gtest/gtest.h>

#include "support/harness.h"

namespace hl {
namespace {

// Shared by the recording scripts and left over between tests in one process, so a test that
// compares it clears it first.
std::vector<std::string> g_calls;

// Records its calls as "label:call", so several probes can write to one list and still be told
// apart.
class Probe : public Script {
  public:
    static constexpr const char* kTypeName = "Probe";
    static void describe(Describe<Probe>& d) { d.field("label", &Probe::label); }
    std::string label = "p";

    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void first_frame() override { note("first"); }
    void update() override { note("update"); }
    void late_update() override { note("late"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }

  private:
    void note(const char* what) { g_calls.push_back(label + ":" + what); }
};

// Returns the calls and empties the list, so each check sees only what came since the previous
// take().
std::vector<std::string> take() {
    auto out = g_calls;
    g_calls.clear();
    return out;
}

using V = std::vector<std::string>;

TEST(Lifecycle, OrderOfCallsThroughActivationAndDestroy) {
    g_calls.clear();
    test::Harness h;
    Engine& e = h.engine;
    Object& parent = e.create("Parent");
    Object& child = e.create("Child", &parent);
    parent.add<Probe>().label = "a";
    child.add<Probe>().label = "b";
    // Birth reaches the child through its parent. The first step below does nothing itself and
    // takes the calls made here.
    e.born(parent);

    struct Step {
        const char* what;
        std::function<void()> act;
        V expect;
    };
    // The steps share the same two objects and each starts from the state the one before left, so
    // they cannot be reordered or dropped singly.
    std::vector<Step> steps = {
        {"birth runs creation and enabling, parent first",
         [] {},
         {"a:awake", "a:enable", "b:awake", "b:enable"}},
        {"first frame comes before the first per-frame call",
         [&] { h.frames(1); },
         {"a:first", "b:first", "a:update", "b:update", "a:late", "b:late"}},
        {"hiding the parent disables both",
         [&] { parent.set_active(false); },
         {"a:disable", "b:disable"}},
        {"an inactive object gets no frames", [&] { h.frames(1); }, {}},
        {"showing it again enables without a second first frame",
         [&] {
             parent.set_active(true);
             h.frames(1);
         },
         {"a:enable", "b:enable", "a:update", "b:update", "a:late", "b:late"}},
        {"a hidden child under a shown parent stays quiet",
         [&] {
             // Once the child's own flag is off, toggling the parent gives calls for the parent
             // only.
             child.set_active(false);
             parent.set_active(false);
             parent.set_active(true);
         },
         {"b:disable", "a:disable", "a:enable"}},
        {"destroy waits for the end of the frame, then disables and destroys",
         [&] {
             // The frame still updates the parent before the destroy takes effect. The child is
             // hidden from the step before, so it gets no update and no second disable, only its
             // destroy.
             e.destroy(parent);
             h.frames(1);
         },
         {"a:update", "a:late", "a:disable", "a:destroy", "b:destroy"}},
    };
    for (auto& s : steps) {
        s.act();
        EXPECT_EQ(take(), s.expect) << s.what;
    }
}

// The engine makes only the per-frame calls a script's class overrides, in
// scene order across classes, and one it inherits from a class between it
// and Script counts.
class FixedOnly : public Script {
  public:
    static constexpr const char* kTypeName = "FixedOnly";
    static void describe(Describe<FixedOnly>&) {}
    void fixed_update() override { g_calls.push_back("fixed:fixed"); }
};
// Overrides no callback, so all three per-frame flags of its class must be false.
class Quiet : public Script {
  public:
    static constexpr const char* kTypeName = "Quiet";
    static void describe(Describe<Quiet>&) {}
};
// Adds no callback of its own; the update and late_update it has come from Probe and must still be
// found.
class Inherits : public Probe {
  public:
    static constexpr const char* kTypeName = "Inherits";
    static void describe(Describe<Inherits>&) {}
};

TEST(Lifecycle, EachScriptGetsThePerFrameCallsItsClassHas) {
    EXPECT_FALSE(class_info<Quiet>().runs_update || class_info<Quiet>().runs_fixed_update ||
                 class_info<Quiet>().runs_late_update);
    EXPECT_TRUE(class_info<FixedOnly>().runs_fixed_update);
    EXPECT_FALSE(class_info<FixedOnly>().runs_update);
    EXPECT_TRUE(class_info<Inherits>().runs_update && class_info<Inherits>().runs_late_update);
    EXPECT_FALSE(class_info<Inherits>().runs_fixed_update);

    g_calls.clear();
    test::Harness h;
    Engine& e = h.engine;
    Object& o = e.create("O");
    o.add<Probe>().label = "a";
    o.add<Quiet>();
    o.add<FixedOnly>();
    o.add<Inherits>().label = "c";
    e.born(o);
    h.frames(1);
    // Drops the calls from the birth and first frame of the first four scripts.
    take();
    // A script that comes during a frame gets its calls from the next.
    Object& late = e.create("Late");
    late.add<Probe>().label = "d";
    e.born(late);
    // The frame lasts one fixed step, so that a fixed_update falls due. It comes before the
    // newcomer's first frame, then all the updates run, then all the late updates.
    h.frames(1, EngineConfig{}.fixed_step_us);
    EXPECT_EQ(take(), (V{"d:awake", "d:enable", "fixed:fixed", "d:first", "a:update", "c:update",
                         "d:update", "a:late", "c:late", "d:late"}));
}

TEST(Lifecycle, ChildActivatedUnderInactiveParentWaitsForParent) {
    g_calls.clear();
    test::Harness h;
    Engine& e = h.engine;
    Object& parent = e.create("P");
    // Hidden before the child exists. The child's own flag stays on, so showing the parent is all
    // it takes to wake it later.
    parent.set_active(false);
    Object& child = e.create("C", &parent);
    child.add<Probe>().label = "c";
    e.born(parent);
    h.frames(1);
    EXPECT_EQ(take(), V{}) << "never awake while the parent is hidden";
    parent.set_active(true);
    h.frames(1);
    EXPECT_EQ(take(), (V{"c:awake", "c:enable", "c:first", "c:update", "c:late"}));
}

TEST(Lifecycle, SceneChangeTearsDownOldSceneAtEndOfFrame) {
    g_calls.clear();
    test::Harness h;
    Engine& e = h.engine;
    // The builders only create objects and never call born(); loading the scene does that, as
    // game:awake below shows.
    e.register_scene("MainMenu", [](Engine& en) { en.create("M").add<Probe>().label = "menu"; });
    e.register_scene("Gameplay", [](Engine& en) { en.create("G").add<Probe>().label = "game"; });
    e.load_scene_now("MainMenu");
    h.frames(1);
    take();
    e.load_scene("GamePlay");  // lookup ignores case
    EXPECT_EQ(take(), V{}) << "takes effect at the end of the frame";
    // The old scene gets a whole last frame and is torn down before the new one wakes. The new
    // scene's first frame comes only with the next one.
    h.frames(1);
    EXPECT_EQ(take(), (V{"menu:update", "menu:late", "menu:disable", "menu:destroy", "game:awake",
                         "game:enable"}));
    EXPECT_EQ(e.scene_name(), "Gameplay");
    h.frames(1);
    EXPECT_EQ(take(), (V{"game:first", "game:update", "game:late"}));
    EXPECT_EQ(h.count({"\"ev\":\"scene\"", "\"requested\":\"GamePlay\"", "\"name\":\"Gameplay\""}),
              1);
}

TEST(Lifecycle, UnknownSceneIsAFaultAndTheSceneStays) {
    test::Harness h;
    h.engine.register_scene("A", [](Engine& en) { en.create("x"); });
    h.engine.load_scene_now("A");
    // The bad name is not thrown back at the caller; it ends up as one fault in the journal, and
    // scene A stays loaded.
    h.engine.load_scene("Nowhere");
    h.frames(1);
    EXPECT_EQ(h.engine.scene_name(), "A");
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "Nowhere"}), 1);
}

// Claims the class-wide handle only if it reads empty. Since a handle empties when its object is
// destroyed, nobody has to clear it for a later script to take the place.
class Single : public Script {
  public:
    static constexpr const char* kTypeName = "Single";
    static void describe(Describe<Single>&) {}
    static inline Ref<Single> instance;
    void first_frame() override {
        if (!instance) instance = this;
    }
};

TEST(Lifecycle, ClassWideInstanceKeepsTheFirstUntilItIsDestroyed) {
    test::Harness h;
    Engine& e = h.engine;
    // The static handle outlives any one engine, so the test starts it from empty.
    Single::instance.reset();
    Object& a = e.create("A");
    auto& sa = a.add<Single>();
    Object& b = e.create("B");
    b.add<Single>();
    h.frames(1);
    EXPECT_EQ(Single::instance.get_or_null(), &sa);
    // B has already had its only first frame and does not claim the freed place, so the handle
    // stays empty until C has its own.
    e.destroy(a);
    h.frames(1);
    EXPECT_FALSE(Single::instance) << "a destroyed instance reads as empty";
    Object& c = e.create("C");
    auto& sc = c.add<Single>();
    h.frames(1);
    EXPECT_EQ(Single::instance.get_or_null(), &sc);
}

// Faults on purpose. An index of 0 or more reads Levels and a negative one reads Target. The
// counter goes up before either is touched, so it tells how often update was called even when the
// rest of it faults.
class Faulty : public Script {
  public:
    static constexpr const char* kTypeName = "Faulty";
    static void describe(Describe<Faulty>& d) {
        d.field("Target", &Faulty::Target).field("Levels", &Faulty::Levels);
    }
    Ref<Object> Target;
    List<Ref<Object>> Levels;
    int index = 0;
    int updates = 0;
    void update() override {
        ++updates;
        if (index >= 0)
            Levels[index].get().set_active(false);
        else
            Target->set_active(false);
    }
};

TEST(Lifecycle, FaultsAreLoggedWithScriptObjectAndFieldAndTheFrameGoesOn) {
    test::Harness h;
    Engine& e = h.engine;
    Object& o = e.create("Hub");
    auto& f = o.add<Faulty>();
    // One empty entry makes the size 1, so index 3 fails on the range check before any handle is
    // read.
    f.Levels.push_back(Ref<Object>());
    f.index = 3;
    Object& o2 = e.create("Other");
    auto& g = o2.add<Faulty>();
    g.index = -1;
    // Each script faults once a frame, so two frames give two journal lines apiece.
    h.frames(2);
    EXPECT_EQ(f.updates, 2);
    EXPECT_EQ(g.updates, 2) << "a fault in one script does not stop the next";
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "\"script\":\"Faulty\"", "\"path\":\"/Hub\"",
                       "'Levels' has no index 3 (size 1)"}),
              2);
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "\"path\":\"/Other\"", "'Target' is empty"}), 2);
}

// Raises done only after require has returned, so a fault on the line before leaves it unchanged.
class Needy : public Script {
  public:
    static constexpr const char* kTypeName = "Needy";
    static void describe(Describe<Needy>& d) { d.field("Target", &Needy::Target); }
    Ref<Object> Target;
    int done = 0;
    void update() override {
        Target->require<Faulty>("Target").index = -2;
        ++done;
    }
};

TEST(Lifecycle, AMissingRequiredComponentIsAFaultNamingObjectTypeAndField) {
    test::Harness h;
    Object& bare = h.engine.create("Bare");
    auto& n = h.engine.create("Hub").add<Needy>();
    // The handle itself is good, so the fault can only come from the component missing on the
    // object it points to.
    n.Target = Ref<Object>(&bare, "Target");
    h.frames(2);
    EXPECT_EQ(n.done, 0) << "the rest of the callback does not run";
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "\"script\":\"Needy\"", "\"path\":\"/Hub\"",
                       "'/Bare' has no Faulty (Target)"}),
              2);
    bare.add<Faulty>().index = -2;
    h.frames(1);
    EXPECT_EQ(n.done, 1) << "once the component is there, require returns it";
}

TEST(Lifecycle, CopyRemapsReferencesInsideTheCopiedTree) {
    test::Harness h;
    Engine& e = h.engine;
    Object& root = e.create("Marker");
    Object& inner = e.create("Inner", &root);
    Object& outside = e.create("Outside");
    auto& f = root.add<Faulty>();
    // One reference points inside the tree about to be copied and one outside it, to show that
    // only the first is redirected.
    f.Target = &inner;
    f.Levels.push_back(&outside);
    f.index = -2;  // neither branch: do nothing harmful
    e.born(root);
    e.born(outside);
    Object& copy = e.copy(root, {1, 3, 2}, Quat{});
    auto* fc = copy.get<Faulty>();
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->Target.get_or_null(), &copy.child(0)) << "inner reference follows the copy";
    EXPECT_EQ(fc->Levels[0].get_or_null(), &outside) << "outside reference stays";
    EXPECT_EQ(copy.position(), (Vec3{1, 3, 2}));
}

TEST(Lifecycle, FindByTagSeesOnlyActiveObjectsInSceneOrder) {
    test::Harness h;
    Engine& e = h.engine;
    Object& a = e.create("a");
    a.set_tag("Player");
    Object& b = e.create("b");
    b.set_tag("Player");
    Object& c = e.create("c");
    c.set_tag("Player");
    c.set_active(false);
    // Objects are born in this frame; until then the tag search would not list them.
    h.frames(1);
    EXPECT_EQ(e.find_with_tag("Player"), (std::vector<Object*>{&a, &b}));
    EXPECT_TRUE(e.find_with_tag("player").empty()) << "tags compare case and all";
    EXPECT_EQ(e.find_path("/b"), &b);

    // Answers are kept between changes; each change is seen at once.
    c.set_active(true);
    EXPECT_EQ(e.find_with_tag("Player"), (std::vector<Object*>{&a, &b, &c})) << "shown";
    a.set_tag("Untagged");
    EXPECT_EQ(e.find_one_with_tag("Player"), &b) << "retagged";
    Object& d = e.create("d", &c);
    d.set_tag("Player");
    // The two are b and c: a has lost the tag, and d is not counted although its parent is.
    EXPECT_EQ(e.find_with_tag("Player").size(), 2u) << "not born yet";
    h.frames(1);
    EXPECT_EQ(e.find_with_tag("Player"), (std::vector<Object*>{&b, &c, &d})) << "born";
    // Only c is named, but d is its child and goes with it, which leaves b.
    e.destroy(c);
    h.frames(1);
    EXPECT_EQ(e.find_with_tag("Player"), (std::vector<Object*>{&b})) << "destroyed with its child";
}

}  // namespace
}  // namespace hl
