// The loader's checks: one row per kind of problem, each with the message a
// content author reads; and what a good file builds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "probe.h"
#include "support/harness.h"

namespace hl {
namespace {

using Json = nlohmann::ordered_json;

// Feeds scene texts to the loader and compares the problems it reports, word for word in most
// cases, then loads good scenes and inspects the objects they build. Most tests start from base(),
// a parsed copy of one good fixture, break it in a chosen place, dump it to text and pass it to
// problems_of, which returns the messages as strings. Tests that need other load options call
// SceneFile::parse themselves, and those that need live objects make their own harness. The last
// two tests work on real folders under the system's temporary directory and remove them at the
// end.
std::string read_text(const std::string& path) {
    // A file that cannot be opened gives an empty string here; Json::parse in base() then throws,
    // so a missing fixture fails the test at once instead of passing as an empty scene.
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parsed anew on each call, so a caller may edit its copy without affecting the next. The ordered
// Json type keeps the keys in file order when the document is dumped again.
Json base() {
    return Json::parse(read_text(std::string(HL_TEST_DATA) + "/fixtures/base.json"));
}

// Checked as the game checks its own scenes, contracts included.
std::vector<std::string> problems_of(const std::string& text) {
    // Collects the problems of one text. The path given to parse serves as the prefix of the
    // messages; the content comes from the text, so no such file has to exist.
    std::vector<SceneError> errors;
    SceneLoadOptions options;
    options.contracts = true;
    auto f = SceneFile::parse(text, "scenes/t.json", errors, options);
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.text());
    // Result and error list must agree: a parsed file comes with no errors, a null result with at
    // least one. Checking it here covers each test that goes through this function.
    if (f)
        EXPECT_TRUE(out.empty());
    else
        EXPECT_FALSE(out.empty()) << "a rejected file says why";
    return out;
}

// Registers the test classes so that Probe and ProbeChild in the texts are known component names.
// It holds no engine, because checking a text needs none; tests that build a scene create a
// harness of their own.
class Loader : public ::testing::Test {
  protected:
    void SetUp() override { test::register_test_classes(); }
};

// The baseline for the table below: a problem in the unedited fixture would show up as an extra
// message in the edited documents as well.
TEST_F(Loader, BaseFixtureIsClean) {
    EXPECT_EQ(problems_of(base().dump()), std::vector<std::string>{});
}

// One row of the table. In the fixture /objects/0 is /Canvas, /objects/1 is /Game with the Probe,
// and /objects/2 is /Crates with the prefab instances, which is how the index pointers relate to
// the object paths in the messages.
struct Edit {
    const char* why;
    // A JSON pointer, which need not exist yet when a value is given: assigning through it adds
    // the last key, and an index equal to the array's size appends. The fixture has three root
    // objects, so "/objects/3" adds a fourth.
    const char* pointer;   // where the edit goes
    // Parsed as JSON, so a string carries its own quotes: "\"big\"" is the string big. nullptr and
    // "null" differ: the first takes the key out, the second leaves it with a JSON null, and the
    // two rows for a required reference expect different messages.
    const char* value;     // JSON to put there; nullptr removes the key
    // Compared as a whole, including the lists of known fields, keys and operations, so adding a
    // field to Text or rewording a message means updating the rows here. A slash inside a key
    // appears escaped in the pointer: the key "../A" is written "..~1A".
    const char* expected;  // the one message, after "scenes/t.json: "
};

// One edit of the good base file per kind of problem.
const Edit kEdits[] = {
    {"a wrong type names the field and shows the value",
     "/objects/0/children/0/components/Text/fontSize", "\"big\"",
     "/objects/0/children/0/components/Text/fontSize: expected an integer, got \"big\""},
    {"a float is not an integer", "/objects/1/components/Probe/count", "2.5",
     "/objects/1/components/Probe/count: expected an integer, got 2.5"},
    {"flags are true or false", "/objects/1/components/Probe/flag", "1",
     "/objects/1/components/Probe/flag: expected true or false, got 1"},
    {"vectors have three parts", "/objects/1/components/Probe/offset", "[1, 2]",
     "/objects/1/components/Probe/offset: expected an array of 3 numbers, got an array"},
    {"colour parts run from 0 to 1", "/objects/1/components/Probe/tint", "[1, 0, 255]",
     "/objects/1/components/Probe/tint/2: expected a colour part from 0 to 1, got 255"},
    {"an unknown field suggests the near one", "/objects/0/children/0/components/Text/fontsize",
     "20",
     "/objects/0/children/0/components/Text/fontsize: Text has no field \"fontsize\" (did you mean "
     "\"fontSize\"?); "
     "its fields are enabled, text, fontSize, color, align, bold, font, raycastTarget"},
    {"an unknown key of an object", "/objects/1/colour", "1",
     "/objects/1/colour: unknown key \"colour\" in an object; the keys are name, tag, active, "
     "transform, components, "
     "children, comment"},
    {"an unknown key of a transform", "/objects/1/transform", "{\"positon\": [0, 0, 0]}",
     "/objects/1/transform/positon: unknown key \"positon\" in a transform (did you mean "
     "\"position\"?); the keys "
     "are position, rotation, scale"},
    {"an unknown class", "/objects/1/components/Txt", "{}",
     "/objects/1/components/Txt: no component class \"Txt\" (did you mean \"Text\"?)"},
    {"an unresolved object path", "/objects/1/components/Probe/target", "\"/Canvas/Tmer\"",
     "/objects/1/components/Probe/target: no object at \"/Canvas/Tmer\": \"/Canvas\" has no child "
     "\"Tmer\" (did you "
     "mean \"Timer\"?)"},
    {"a relative path above the root", "/objects/1/components/Probe/target", "\"../../X\"",
     "/objects/1/components/Probe/target: no object at \"../../X\": \"..\" goes above the scene "
     "root"},
    {"an unresolved path inside a list", "/objects/1/components/Probe/items",
     "[\"/Game\", \"/Nowhere\"]",
     "/objects/1/components/Probe/items/1: no object at \"/Nowhere\": the scene root has no child "
     "\"Nowhere\""},
    {"a component reference to an object without it", "/objects/1/components/Probe/label_text",
     "\"/Game\"",
     "/objects/1/components/Probe/label_text: \"/Game\" has no Text component (it has AudioSource, "
     "Probe)"},
    {"a component reference naming a class that does not fit",
     "/objects/1/components/Probe/label_text", "{\"path\": \"/Canvas/Play\", \"class\": \"Image\"}",
     "/objects/1/components/Probe/label_text/class: a Image cannot fill a field of type Text"},
    {"an unresolved asset", "/objects/1/components/AudioSource/clip", "\"clik\"",
     "/objects/1/components/AudioSource/clip: no sound named \"clik\"; declare it under "
     "/assets/sounds (did you mean "
     "\"click\"?)"},
    {"an asset of the wrong kind", "/objects/1/components/Probe/sprite", "\"click\"",
     "/objects/1/components/Probe/sprite: no sprite named \"click\"; declare it under "
     "/assets/sprites"},
    {"a duplicate sibling name, next to a prefab instance", "/objects/2/children/3",
     "{\"name\": \"A\"}",
     "/objects/2/children/3/name: \"A\" is also the name of an earlier sibling "
     "(/objects/2/children/0); siblings "
     "need distinct names, since paths name objects"},
    {"names that become store keys must differ", "/objects/1/components/Probe/trucks",
     "[\"/Crates/A\", \"/Crates/A/Lid\", \"/Crates/B/Lid\"]",
     "/objects/1/components/Probe/trucks/2: entries 1 and 2 are both named \"Lid\"; the objects of "
     "trucks need "
     "distinct names"},
    {"a list shorter than the scene needs", "/objects/1/components/Probe/levels", "[\"/Crates/A\"]",
     "/objects/1/components/Probe/levels: expected at least 3 entries, got 1"},
    {"a list the scene needs, left out", "/objects/1/components/Probe/levels", nullptr,
     "/objects/1/components/Probe/levels: missing: Probe.levels needs at least 3 entries"},
    {"a required reference left out", "/objects/1/components/Probe/target", nullptr,
     "/objects/1/components/Probe/target: missing: Probe.target must be bound to an object"},
    {"a required reference given as null", "/objects/1/components/Probe/target", "null",
     "/objects/1/components/Probe/target: Probe.target must be bound to an object, not null"},
    {"an unknown operation", "/objects/0/children/1/components/Button/onClick/0/call",
     "\"Probe.Sya\"",
     "/objects/0/children/1/components/Button/onClick/0/call: Probe has no operation \"Sya\" (did "
     "you mean \"Say\"?); "
     "its operations are Hit, Say, Step, Scale"},
    {"an operation of a class the target lacks",
     "/objects/0/children/1/components/Button/onClick/0/target", "\"/Canvas\"",
     "/objects/0/children/1/components/Button/onClick/0/call: \"/Canvas\" has no Probe component "
     "(it has Canvas, "
     "RectTransform)"},
    {"a call without its class", "/objects/0/children/1/components/Button/onClick/0/call",
     "\"Say\"",
     "/objects/0/children/1/components/Button/onClick/0/call: expected \"Class.Operation\", got "
     "\"Say\""},
    {"an argument of the wrong kind", "/objects/0/children/1/components/Button/onClick/0/arg", "3",
     "/objects/0/children/1/components/Button/onClick/0/arg: expected a string, got 3"},
    {"a missing argument", "/objects/0/children/1/components/Button/onClick/0",
     "{\"target\": \"/Game\", \"call\": \"Probe.Step\"}",
     "/objects/0/children/1/components/Button/onClick/0: Probe.Step takes an integer; give it as "
     "\"arg\""},
    {"an argument the operation does not take", "/objects/0/children/1/components/Button/onClick/0",
     "{\"target\": \"/Game\", \"call\": \"Probe.Hit\", \"arg\": \"x\"}",
     "/objects/0/children/1/components/Button/onClick/0/arg: Probe.Hit takes no argument"},
    {"an unknown prefab", "/objects/3", "{\"prefab\": \"Crte\", \"name\": \"X\"}",
     "/objects/3/prefab: no prefab named \"Crte\" in /prefabs (did you mean \"Crate\"?)"},
    {"an override of an object the prefab lacks", "/objects/2/children/1/overrides",
     "{\"Lids\": {\"active\": true}}",
     "/objects/2/children/1/overrides/Lids: no object at \"Lids\" inside this prefab instance: "
     "\"/Crates/B\" has no "
     "child \"Lids\" (did you mean \"Lid\"?)"},
    {"an override cannot reach outside its instance", "/objects/2/children/1/overrides",
     "{\"../A\": {\"active\": false}}",
     "/objects/2/children/1/overrides/..~1A: \"../A\" leads out of this prefab instance; overrides "
     "reach only its own "
     "objects"},
    {"a problem inside a prefab points into the prefab",
     "/prefabs/Crate/components/BoxCollider/size", "2",
     "/prefabs/Crate/components/BoxCollider/size: expected an array of 3 numbers, got 2"},
    {"a prefab that contains itself", "/prefabs/Crate/children/1",
     "{\"prefab\": \"Crate\", \"name\": \"Inner\"}",
     "/prefabs/Crate/children/1/prefab: prefab \"Crate\" contains itself (Crate -> Crate)"},
    {"an object without a name", "/objects/0/children/1/name", nullptr,
     "/objects/0/children/1: an object needs a \"name\""},
    {"a name with a slash", "/objects/0/children/1/name", "\"A/B\"",
     "/objects/0/children/1/name: expected a name without \"/\" (and not \".\" or \"..\"), got "
     "\"A/B\""},
    {"a scene without its name", "/scene", nullptr,
     "a scene needs \"scene\", its name (as scripts load it)"},
    {"a zero quaternion", "/objects/1/transform", "{\"rotation\": [0, 0, 0, 0]}",
     "/objects/1/transform/rotation: a quaternion of length 0 is no rotation; the identity is [0, "
     "0, 0, 1]"},
    {"a terrain with the wrong number of heights", "/assets/meshes/hill/heights", "[0, 1, 2]",
     "/assets/meshes/hill/heights: expected rows x cols = 4 heights, got 3"},
    {"an unknown mesh primitive", "/assets/meshes/hill/primitive", "\"cylindre\"",
     "/assets/meshes/hill/primitive: expected one of box, cylinder, sphere, capsule, plane, ramp, "
     "cone, terrain, "
     "road, got \"cylindre\" (did you mean \"cylinder\"?)"},
    // Asset files are opened under the content folder and must stay there.
    {"an absolute sprite path", "/assets/sprites/red", "\"/etc/passwd\"",
     "/assets/sprites/red: expected a file path relative to the content folder, got "
     "\"/etc/passwd\": an absolute "
     "path"},
    {"a sound path that climbs out", "/assets/sounds/horn/file", "\"sounds/../../../x.wav\"",
     "/assets/sounds/horn/file: expected a file path relative to the content folder, got "
     "\"sounds/../../../x.wav\": "
     "a path that climbs out with \"..\""},
    {"a font path that climbs out", "/assets/fonts/ui", "\"../fonts/x.ttf\"",
     "/assets/fonts/ui: expected a file path relative to the content folder, got "
     "\"../fonts/x.ttf\": a path that "
     "climbs out with \"..\""},
    {"an empty sprite path", "/assets/sprites/green/file", "\"\"",
     "/assets/sprites/green/file: expected a file path relative to the content folder, got \"\": "
     "an empty path "
     "names no file"},
    {"a material's texture must be a sprite", "/assets/materials/paint/texture", "\"bricks\"",
     "/assets/materials/paint/texture: no sprite named \"bricks\" in /assets/sprites"},
    {"an animator key naming a missing child", "/objects/2/children/0/components/Animator",
     "{\"clips\": [{\"flag\": \"Open\", \"keys\": [{\"time\": 0, \"path\": \"Lud\", \"active\": "
     "false}]}]}",
     "/objects/2/children/0/components/Animator/clips/0/keys/0/path: no object at \"Lud\" below "
     "the animator: "
     "\"/Crates/A\" has no child \"Lud\" (did you mean \"Lid\"?)"},
};

// The expected list has exactly one entry, so a row also proves that its edit sets off no
// follow-on messages elsewhere in the file.
TEST_F(Loader, EachKindOfProblemGivesFilePointerAndWhatIsExpected) {
    for (const Edit& e : kEdits) {
        // A new copy for each row; edits must not pile up, or a later row would report the earlier
        // ones too.
        Json doc = base();
        Json::json_pointer p(e.pointer);
        // Without a value the pointer is split into parent and last key:
        // "/objects/0/children/1/name" erases "name" from the object at "/objects/0/children/1",
        // and "/scene" erases from the root. The last part must therefore be a key of an object,
        // since erasing by name throws on an array.
        if (e.value)
            doc[p] = Json::parse(e.value);
        else
            doc[p.parent_pointer()].erase(p.back());
        EXPECT_EQ(problems_of(doc.dump()),
                  std::vector<std::string>{std::string("scenes/t.json: ") + e.expected})
            << e.why;
    }
}

TEST_F(Loader, TextProblemsNameTheirPlace) {
    struct Row {
        const char* why;
        const char* text;
        const char* expected;
    };
    // Written as raw text because a Json document could not carry the first four: it holds one
    // value per key and refuses bad syntax and numbers that overflow a double. The column in the
    // first row counts from 1 and includes the leading space: in ` "objects": [}` the bracket is
    // character 13 and the brace 14.
    const Row rows[] = {
        {"a syntax error gives line and column", "{\"scene\": \"X\",\n \"objects\": [}",
         "scenes/t.json: not valid JSON: parse error at line 2, column 14: syntax error while "
         "parsing value - "
         "unexpected '}'; expected '[', '{', or a literal"},
        {"a key given twice would lose a component silently",
         "{\"scene\": \"X\", \"objects\": [{\"name\": \"A\", \"components\": {\"AudioSource\": {}, "
         "\"AudioSource\": {}}}]}",
         "scenes/t.json: /objects/0/components/AudioSource: the key \"AudioSource\" is given twice "
         "in this object"},
        {"a number too large for a double names the value",
         "{\"scene\": \"X\", \"objects\": [{\"name\": \"A\", \"position\": [0, 1e999, 0]}]}",
         "scenes/t.json: /objects/0/position/1: not valid JSON: number overflow parsing '1e999'"},
        {"the same for a member", "{\"scene\": \"X\", \"objects\": [], \"gravity\": -1e400}",
         "scenes/t.json: /gravity: not valid JSON: number overflow parsing '-1e400'"},
        {"the file must be an object", "[1, 2]",
         "scenes/t.json: expected an object with \"scene\" and \"objects\", got an array"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(problems_of(r.text), std::vector<std::string>{r.expected}) << r.why;
}

TEST_F(Loader, EveryProblemOfAFileIsListedAtOnce) {
    // Two faults in one component and one in another object, mixing wrong types with an unresolved
    // path. A checker that stopped at the first fault, or skipped references once a type was
    // wrong, would give fewer than three. Only the number is compared, so their order is left
    // open.
    Json doc = base();
    doc["objects"][1]["components"]["Probe"]["count"] = "many";
    doc["objects"][1]["components"]["Probe"]["target"] = "/Nope";
    doc["objects"][0]["children"][0]["components"]["Text"]["fontSize"] = "big";
    EXPECT_EQ(problems_of(doc.dump()).size(), 3u);
}

TEST_F(Loader, AProblemInAPrefabUsedManyTimesIsListedOnce) {
    Json doc = base();
    // Crate has several instances under /Crates, and checking each of them separately would repeat
    // the same message; the fault belongs to the prefab and is reported there.
    doc["prefabs"]["Crate"]["components"]["BoxCollider"]["size"] = "big";
    EXPECT_EQ(problems_of(doc.dump()).size(), 1u);
}

TEST_F(Loader, APrefabNoObjectUsesIsCheckedToo) {
    Json doc = base();
    // No object refers to Spare, so a check that only followed the instances in the scene would
    // miss it. The message points into /prefabs, as there is no object path to name.
    doc["prefabs"]["Spare"] = Json::parse(R"({"components": {"Text": {"fontSize": "big"}}})");
    EXPECT_EQ(problems_of(doc.dump()),
              std::vector<std::string>{"scenes/t.json: /prefabs/Spare/components/Text/fontSize: "
                                       "expected an integer, got \"big\""});
}

TEST_F(Loader, PrefabsThatMultiplyWithoutEndAreStopped) {
    // Each level holds ten of the level below: 10^7 objects.
    Json doc = Json::parse(
        R"({"scene": "X", "prefabs": {"P0": {}}, "objects": [{"prefab": "P7", "name": "Top"}]})");
    // P1 holds ten P0, P2 ten P1, and so on up to P7. Counting the inner levels too, P7 stands for
    // 1 + 10 + ... + 10^7 = 11,111,111 objects from a text of a few kilobytes.
    for (int i = 1; i <= 7; ++i) {
        Json kids = Json::array();
        // The children are named c0 to c9, as siblings need distinct names; equal names would add
        // problems of another kind.
        for (int k = 0; k < 10; ++k)
            kids.push_back(
                {{"prefab", "P" + std::to_string(i - 1)}, {"name", "c" + std::to_string(k)}});
        doc["prefabs"]["P" + std::to_string(i)] = {{"children", kids}};
    }
    std::vector<SceneError> errors;
    SceneLoadOptions small;
    // A P4 alone expands to 11,111 objects, so the limit is crossed long before the whole tree
    // would be built.
    small.max_objects = 10000;
    EXPECT_FALSE(SceneFile::parse(doc.dump(), "x.json", errors, small));
    ASSERT_FALSE(errors.empty());
    // Looks at the first error only and at part of its text, so further messages may follow it.
    EXPECT_NE(errors[0].message.find("expands to more than 10000 objects"), std::string::npos)
        << errors[0].text();
}

// A component reference takes its class or one derived from it, told from
// the class descriptions alone, so checking makes no component to find out:
// a file that checks clean makes one prototype of each of its components.
TEST_F(Loader, AReferenceTakesItsClassAndDerivedOnesWithoutMakingAComponent) {
    const FieldInfo& other = *class_info<test::Probe>().field("other");
    // The test runs from the field's class to the given one: a Probe field accepts the derived
    // ProbeChild but not the unrelated Text, and a Text field does not accept a Probe.
    EXPECT_TRUE(other.accepts(class_info<test::ProbeChild>()));
    EXPECT_FALSE(other.accepts(class_info<Text>()));
    EXPECT_FALSE(class_info<test::Probe>().field("label_text")->accepts(class_info<test::Probe>()));

    Json doc = base();
    // /Crates gets a ProbeChild and no plain Probe, so the reference set next can only be
    // satisfied by the derived class.
    doc["objects"][2]["components"]["ProbeChild"] = Json::object();
    doc["objects"][1]["components"]["Probe"]["other"] = "/Crates";
    // The counter is static and other tests may have raised it, so the difference is compared and
    // not the total.
    const int made = test::ProbeChild::made;
    EXPECT_EQ(problems_of(doc.dump()), std::vector<std::string>{});
    EXPECT_EQ(test::ProbeChild::made, made + 1)
        << "the file's one ProbeChild is made once, as its prototype; checking makes none";
    // /Canvas has neither Probe nor a class derived from it; the message names the class the field
    // asks for and lists what the object does have.
    doc["objects"][1]["components"]["Probe"]["other"] = "/Canvas";
    EXPECT_EQ(problems_of(doc.dump()),
              std::vector<std::string>{
                  "scenes/t.json: /objects/1/components/Probe/other: \"/Canvas\" has no Probe "
                  "component (it has Canvas, RectTransform)"});
}

TEST_F(Loader, BuildsTreeTransformsPrefabsAndOverrides) {
    test::Harness h;
    auto roots = load_scene_file(h.engine, std::string(HL_TEST_DATA) + "/fixtures/base.json");
    ASSERT_EQ(roots.size(), 3u);
    Engine& e = h.engine;
    Object* a = e.find_path("/Crates/A");
    Object* b_lid = e.find_path("/Crates/B/Lid");
    Object* c = e.find_path("/Crates/C");
    // Fatal on purpose: the lines below dereference all three pointers.
    ASSERT_TRUE(a && b_lid && c);
    EXPECT_EQ(a->tag(), "Cargo") << "the prefab's tag";
    EXPECT_EQ(e.find_path("/Crates/A/Lid")->local_position(), (Vec3{0, 0.5f, 0}));
    // B's override hides its own lid, and A's lid, made from the same prefab, must stay visible.
    // An override that wrote into the shared prefab data would fail the second check.
    EXPECT_FALSE(b_lid->active_self()) << "override inside an instance";
    EXPECT_TRUE(e.find_path("/Crates/A/Lid")->active_self())
        << "other instances keep the prefab's value";
    ASSERT_TRUE(c->get<BoxCollider>());
    // C overrides a single property of the collider. Overrides merge property by property, so the
    // size given in the prefab survives; replacing the whole component would lose it.
    EXPECT_TRUE(c->get<BoxCollider>()->is_trigger) << "instance property override";
    EXPECT_EQ(c->get<BoxCollider>()->size, (Vec3{1, 1, 1}))
        << "keeps the prefab's other properties";
    EXPECT_EQ(c->get<MeshRenderer>()->material.name, "paint");
    // This holds even for B's lid, which is inactive from the start: its state is part of the
    // build and not a change to report.
    EXPECT_TRUE(h.lines_with({"\"ev\":\"active\""}).empty())
        << "building a scene journals no show or hide";
}

TEST_F(Loader, RotationAsEulerDegreesOrQuaternion) {
    test::Harness h;
    // The number of entries decides how a rotation is read: three are Euler angles in degrees,
    // four a quaternion in the order x, y, z, w. A turn of 90 degrees about Y has sin 45 = cos 45
    // = 0.7071068 as its y and w. A single number as scale applies to all three axes.
    load_scene_text(h.engine, R"({"scene": "R", "objects": [
        {"name": "E", "transform": {"rotation": [0, 90, 0], "scale": 2}},
        {"name": "Q", "transform": {"rotation": [0, 0.7071068, 0, 0.7071068]}}]})");
    Quat e = h.engine.find_path("/E")->rotation(), q = h.engine.find_path("/Q")->rotation();
    // Compared as an angle between the two, with a small allowance, because the quaternion in the
    // text is rounded to seven digits.
    EXPECT_LT(angle_deg(e, q), 0.01f);
    EXPECT_NEAR(e.rotate(Vec3::forward()).x, 1.0f, 1e-5f) << "yaw 90 turns +Z to +X";
    EXPECT_EQ(h.engine.find_path("/E")->local_scale(), (Vec3{2, 2, 2}));
}

TEST_F(Loader, LibraryRegistersScenesByTheirNameAndKeepsTheirAssets) {
    test::Harness h;
    SceneLibrary lib(h.engine);
    // add_file returns the problems it found, so an empty list means the scene was registered
    // under the name in its text, "Base", and not under its file name.
    EXPECT_TRUE(lib.add_file(std::string(HL_TEST_DATA) + "/fixtures/base.json").empty());
    EXPECT_TRUE(h.engine.has_scene("base")) << "lookup ignores case";
    h.engine.load_scene_now("Base");
    ASSERT_TRUE(lib.current_assets());
    EXPECT_EQ(lib.current_assets()->sounds.at("horn").volume, 0.5f);
    // The terrain's rows x cols is 4, the same count that the "wrong number of heights" row relies
    // on.
    EXPECT_EQ(lib.current_assets()->meshes.at("hill").heights.size(), 4u);
    EXPECT_TRUE(lib.current_assets()->has("mesh", "cone")) << "built-in primitives";
    EXPECT_NE(h.engine.find_path("/Game"), nullptr);
    h.frames(1);
    // Unlike load_scene_now above, this request is given a frame to take effect before the objects
    // are counted.
    h.engine.load_scene("Base");
    h.frames(1);
    // 11 is the size of one copy of the scene; objects left over from the first load would push
    // the count above it.
    EXPECT_EQ(h.engine.object_count(), 11u) << "a second load builds the scene afresh, not twice";
}

// With the content folder known (--validate), an asset file that a link
// leads out of it is reported at its pointer too.
TEST_F(Loader, AnAssetFileThatALinkLeadsOutOfTheContentFolderIsReported) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folder.
    const fs::path root =
        fs::temp_directory_path() / ("haulage_content_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content" / "sounds");
    // With this link content/sprites/green.png resolves to green.png in the folder above content.
    // The path in the scene has no ".." and looks harmless as text, so only resolving the link
    // shows where it leads.
    fs::create_directory_symlink(root,
                                 root / "content" / "sprites");  // sprites/ is the folder above
    SceneLoadOptions options;
    // Setting the content folder is what turns on this check; the other tests leave it unset and
    // judge asset paths by their text alone.
    options.asset_root = root / "content";
    std::vector<SceneError> errors;
    EXPECT_FALSE(SceneFile::parse(base().dump(), "scenes/t.json", errors, options));
    std::vector<std::string> texts;
    for (const SceneError& e : errors) texts.push_back(e.text());
    // No asset file is created in the folder, yet just the two sprites are reported: the question
    // is where a path leads, not whether its file exists. The assertion is fatal because texts[1]
    // is read below.
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    // rfind with position 0 returns 0 exactly when the text starts with the given string, so
    // whatever follows this prefix in the message is left open.
    EXPECT_EQ(texts[0].rfind("scenes/t.json: /assets/sprites/green/file: the file "
                             "\"sprites/green.png\" is not inside "
                             "the content folder: it leads outside",
                             0),
              0u)
        << texts[0];
    EXPECT_EQ(
        texts[1].rfind(
            "scenes/t.json: /assets/sprites/red: the file \"sprites/red.png\" is not inside", 0),
        0u)
        << texts[1];
    // remove_all deletes a symbolic link itself without following it, so the link back to this
    // same folder causes no loop.
    fs::remove_all(root);
}

// The game's own scene folder holds files, not links to files elsewhere; a
// fifo or a folder named like a scene is refused without blocking.
TEST_F(Loader, TheSceneFolderFollowsNoLinksAndReadsOnlyFiles) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("haulage_scenes_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A directory whose name ends like a scene file, to show that the name alone does not make
    // something a scene.
    fs::create_directories(dir / "folder.json");
    fs::copy_file(std::string(HL_TEST_DATA) + "/fixtures/base.json", dir / "a.json");
    fs::create_symlink(std::string(HL_TEST_DATA) + "/fixtures/ui.json", dir / "linked.json");
    // Opening a fifo for reading normally waits until somebody writes to it. If add_dir opened
    // this one before looking at its type, the test would hang here instead of failing.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    test::Harness h;
    SceneLibrary lib(h.engine);
    std::vector<std::string> texts;
    for (const SceneError& e : lib.add_dir(dir.string())) texts.push_back(e.text());
    // The messages are expected in name order, linked before pipe. folder.json has no entry, so a
    // directory is passed over without a message.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  (dir / "linked.json").string() + ": is a symbolic link, which is not followed",
                  (dir / "pipe.json").string() + ": is not a regular file"}));
    // a.json is registered although two of its neighbours were refused: one bad entry does not
    // spoil the folder.
    EXPECT_TRUE(h.engine.has_scene("base"));
    // Named one by one, as --validate FILE does, a link is the user's choice.
    std::vector<SceneError> errors;
    // The same link that add_dir refused loads here, so the ban on links belongs to the folder
    // scan and not to SceneFile::load.
    EXPECT_TRUE(SceneFile::load((dir / "linked.json").string(), errors));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace hl
