// A scene file keeps, from its check, a bound prototype of each component and
// the resolved targets of the fields that name objects; each load copies and
// links them. These tests build the shipped scenes that way and the way the
// loader did before, each component made new and every property read from
// the document, and find the same scene: the same objects, fields and
// physics bodies, and the same run of a level, a restart and another level.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "content/content.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/scene_impl.h"

namespace hl::test {
namespace {

/// Exact text of a float, so that a difference in the last bit shows.
std::string exact(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
    return buf;
}
std::string exact(Vec3 v) {
    return exact(v.x) + "," + exact(v.y) + "," + exact(v.z);
}

std::string path_or_null(const Object* o) {
    return o ? o->path() : "null";
}

/// A field's value as text: plain values exactly, references by path.
void value(std::ostream& out, const FieldInfo& f, const void* m) {
    switch (f.kind) {
        case FieldKind::Bool:
            out << *static_cast<const bool*>(m);
            break;
        case FieldKind::Int:
            out << *static_cast<const int*>(m);
            break;
        case FieldKind::Float:
            out << exact(*static_cast<const float*>(m));
            break;
        case FieldKind::String:
            out << '"' << *static_cast<const std::string*>(m) << '"';
            break;
        case FieldKind::Vec3:
            out << exact(*static_cast<const Vec3*>(m));
            break;
        case FieldKind::Color: {
            const Color& c = *static_cast<const Color*>(m);
            out << exact(c.r) << "," << exact(c.g) << "," << exact(c.b) << "," << exact(c.a);
            break;
        }
        case FieldKind::ObjectRef:
            out << path_or_null(static_cast<const Ref<Object>*>(m)->get_or_null());
            break;
        case FieldKind::ComponentRef: {
            // Every Ref<T> has the same layout.
            const Component* c = static_cast<const Ref<Component>*>(m)->get_or_null();
            out << (c ? c->object().path() + ":" + c->type_name() : "null");
            break;
        }
        case FieldKind::Asset:
            out << f.asset_name(m);
            break;
        case FieldKind::List: {
            out << "[";
            void* list = const_cast<void*>(m);
            for (std::size_t i = 0; i < f.size(m); ++i) {
                value(out, *f.elem, f.element(list, i));
                out << " ";
            }
            out << "]";
            break;
        }
        case FieldKind::Calls:
            for (const OpCall& c : *static_cast<const std::vector<OpCall>*>(m))
                out << path_or_null(c.target ? &c.target->object() : nullptr) << "." << c.op << "("
                    << c.arg.index() << ") ";
            break;
    }
}

/// What the class's own keys set on an animator.
void animator(std::ostream& out, const Animator& a) {
    for (const auto& [flag, v] : a.initial) out << " flag " << flag << "=" << v;
    for (const AnimClip& c : a.clips) {
        out << " clip " << c.name << " " << c.flag << " " << c.when << c.loop;
        for (const AnimKey& k : c.keys)
            out << " key " << exact(k.time) << k.path << k.has_position << k.has_rotation
                << k.has_scale << k.has_active << exact(k.position) << exact(k.euler)
                << exact(k.scale) << k.active;
    }
}

/// The whole tree as text, every object and every bound field.
std::string dump(const Engine& e) {
    std::ostringstream out;
    std::function<void(const Object&)> walk = [&](const Object& o) {
        const Quat r = o.local_rotation();
        out << o.path() << " tag " << o.tag() << " active " << o.active_self() << " at "
            << exact(o.local_position()) << " turned " << exact(r.x) << "," << exact(r.y) << ","
            << exact(r.z) << "," << exact(r.w) << " scaled " << exact(o.local_scale()) << "\n";
        for (const auto& c : o.components()) {
            out << "  " << c->type_name() << " enabled " << c->enabled() << " live "
                << c->is_active();
            for (const FieldInfo& f : c->info().fields) {
                out << " " << f.name << "=";
                value(out, f, f.member(*c));
            }
            if (const auto* a = dynamic_cast<const Animator*>(c.get())) animator(out, *a);
            out << "\n";
        }
        for (const Object* ch : o.children()) walk(*ch);
    };
    for (const Object* r : e.roots()) walk(*r);
    return out.str();
}

/// Every physics body of the running scene: where it is and what it is.
std::string bodies(Engine& e) {
    PhysicsSystem* physics = PhysicsSystem::of(e);
    if (!physics) return "no physics";
    phys::World& w = physics->world();
    std::ostringstream out;
    out << w.body_count() << " bodies, state " << w.state_hash();
    return out.str();
}

/// One run of the game on `scene`: loaded again as `how` builds it, then
/// played; what it shows, at each step of `plan`.
struct Seen {
    std::vector<std::string> trees, worlds;
    std::vector<std::string> journal;
};

using Step = std::function<void(GameRun&)>;

/// A shipped scene as the game reads it, its document kept to build from.
const SceneFile& kept(const std::string& name) {
    app::register_all_classes();
    static std::map<std::string, std::shared_ptr<const SceneFile>> files;
    auto& f = files[name];
    if (!f) {
        SceneLoadOptions options;
        options.contracts = true;
        options.keep_document = true;
        std::vector<SceneError> errors;
        f = SceneFile::load(scene_path(name), errors, options);
        if (!f) throw std::runtime_error(errors.empty() ? name : errors[0].text());
    }
    return *f;
}

Seen play(scene::Build how, const std::vector<Step>& plan) {
    GameRun run("MainMenu", {{"level", 0}, {"Car_no", 0}}, true);
    EXPECT_TRUE(run.started);
    for (const char* name : {"Gameplay", "MainMenu"}) {
        const SceneFile* file = &kept(name);
        run.engine().register_scene(
            name, [file, how](Engine& e) { scene::instantiate(scene::impl_of(*file), e, how); });
    }
    Seen seen;
    for (const Step& step : plan) {
        step(run);
        seen.trees.push_back(dump(run.engine()));
        seen.worlds.push_back(bodies(run.engine()));
    }
    seen.journal = run.journal;
    return seen;
}

void load(GameRun& run, const char* scene) {
    run.engine().load_scene(scene);
    run.run_for(1.0 / 60);
}

TEST(Prototypes, BuildTheScenesTheDocumentBuilds) {
    const std::vector<Step> plan = {
        [](GameRun& r) { load(r, "Gameplay"); },
        [](GameRun& r) { r.run_for(20); },
        // The pause panel's restart, as the scripts load it.
        [](GameRun& r) { load(r, "GamePlay"); },
        [](GameRun& r) { r.run_for(10); },
        [](GameRun& r) { load(r, "MainMenu"); },
        [](GameRun& r) {
            r.engine().prefs().set("level", 7);
            load(r, "Gameplay");
            r.run_for(10);
        },
    };
    const Seen copied = play(scene::Build::Prototypes, plan);
    const Seen read = play(scene::Build::FromDocument, plan);
    ASSERT_EQ(copied.trees.size(), read.trees.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_TRUE(copied.trees[i] == read.trees[i]) << "the scene differs after step " << i;
        EXPECT_EQ(copied.worlds[i], read.worlds[i]) << "the physics differs after step " << i;
    }
    EXPECT_EQ(copied.journal, read.journal);
    EXPECT_NE(copied.worlds[1], copied.worlds[0]) << "the truck drove";
}

TEST(Prototypes, AFileKeepsItsDocumentOnlyWhenAsked) {
    app::register_all_classes();
    std::vector<SceneError> errors;
    auto file = SceneFile::load(scene_path("MainMenu"), errors);
    ASSERT_TRUE(file);
    Engine e;
    EXPECT_FALSE(file->instantiate(e).empty()) << "the prototypes build it";
    EXPECT_THROW(scene::instantiate(scene::impl_of(*file), e, scene::Build::FromDocument),
                 std::logic_error);
}

}  // namespace
}  // namespace hl::test
