// The engine: owns the objects of the running scene, the clock, the scheduler,
// the journal, the log, the preference store and the input state, and runs
// one frame in the order written in docs/frame.md (Engine::frame).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/input.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/prefs.h"
#include "platform/core/scheduler.h"

namespace hl {

/// An engine service that takes part in the frame: physics, UI input, audio.
/// Systems run in the order they were added.
class System {
  public:
    virtual ~System() = default;
    /// Step 1 of the frame: turn input into events.
    virtual void input(Engine&) {}
    /// Once per fixed step, after the scripts' fixed_update calls.
    virtual void fixed_step(Engine&) {}
    /// After the after-frame calls, before structural changes.
    virtual void frame_end(Engine&) {}
    /// The running scene is about to be torn down.
    virtual void scene_unloading(Engine&) {}
    /// A new scene has been built and its objects born.
    virtual void scene_loaded(Engine&) {}
};

struct EngineConfig {
    /// Fixed physics step.
    int64_t fixed_step_us = 10000;
    /// At most this many fixed steps in one frame; the rest is dropped, so a
    /// long stall does not turn into a burst of physics.
    int max_fixed_steps = 8;
};

class Engine {
  public:
    explicit Engine(EngineConfig cfg = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Objects.
    /// Makes a new object under `parent` (or at the root). It takes part in the
    /// lifecycle once born: right away through born(), or at the next frame.
    Object& create(std::string name, Object* parent = nullptr);
    /// Runs creation and enabling for `root` and its subtree.
    void born(Object& root);
    /// A copy of `original` and its subtree at a world position and rotation,
    /// born at once.
    Object& copy(const Object& original, Vec3 position, Quat rotation);
    /// Destroys the object and its subtree at the end of the frame.
    void destroy(Object& o);
    /// Destroys one component at the end of the frame.
    void destroy(Component& c);

    /// Active objects with this tag, in scene order.
    std::vector<Object*> find_with_tag(std::string_view tag) const;
    Object* find_one_with_tag(std::string_view tag) const;
    /// Object by path ("/Canvas/Panel"), active or not; nullptr when none.
    Object* find_path(std::string_view path) const;
    /// A count that moves whenever the tree may have changed: an object
    /// made, destroyed, renamed or moved to another parent, a component
    /// added or destroyed. What a walk of the tree found (an object by path,
    /// the components below an object) holds while the count stays.
    std::uint64_t structure_version() const { return structure_version_; }
    const std::vector<Object*>& roots() const { return roots_; }
    std::size_t object_count() const { return objects_.size(); }
    template <class F>
    void for_each_object(F&& f) const {
        for (auto& o : objects_)
            if (!o->dying_) f(*o);
    }

    // Scenes.
    using SceneBuilder = std::function<void(Engine&)>;
    /// Registers a scene; lookup ignores case.
    void register_scene(const std::string& name, SceneBuilder build);
    bool has_scene(std::string_view name) const;
    /// Requests a scene load; it takes effect for the next frame.
    void load_scene(std::string_view name);
    /// Builds a scene right away (start of a run).
    void load_scene_now(std::string_view name);
    const std::string& scene_name() const { return scene_name_; }

    // Services.
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Scheduler& scheduler() { return scheduler_; }
    Journal& journal() { return journal_; }
    Log& log() { return log_; }
    Prefs& prefs() { return prefs_; }
    Input& input() { return input_; }
    void add_system(System* s) { systems_.push_back(s); }
    void remove_system(System* s);
    template <class T>
    T* system() const {
        for (System* s : systems_)
            if (T* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    /// State that a module above the core keeps for this engine (the audio
    /// pause and backend, the URL and settings openers), so that two engines
    /// in one process never share it. Made value-initialised on first use,
    /// one per type; destroyed with the engine, after its scene.
    template <class T>
    T& state() {
        for (auto& [key, p] : states_)
            if (key == &state_key_<T>) return *static_cast<T*>(p.get());
        auto made = std::make_shared<T>();
        T& ref = *made;
        states_.emplace_back(&state_key_<T>, std::move(made));
        return ref;
    }

    /// Writes a debug log line (journaled as `log`).
    void debug_log(std::string_view line);

    /// Runs one frame that lasted `real_dt_us` of real time.
    void frame(int64_t real_dt_us);
    uint64_t frame_count() const { return clock_.frame(); }

    void quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }

    /// Runs `f` as callback `what` of component `c`; a fault or other error
    /// thrown by it is logged and journaled, and the frame goes on.
    template <class F>
    bool guard(const Component* c, const char* what, F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            report_fault(c, what, e.what());
            return false;
        }
    }
    void report_fault(const Component* c, const char* what, std::string_view message);
    std::size_t fault_count() const { return faults_; }

    /// Calls an operation by name on a component ("MM_Manager.MainMenu").
    /// Returns false when the component has no such operation.
    bool call(Component& c, const std::string& op, const OpArg& arg);

  private:
    // The hooks by which objects and components tell the engine what changed.
    friend class Object;
    friend class Component;
    void component_added(Component& c);
    void refresh(Component& c);
    void object_activation_changed(Object& o, bool was_active);

    void fixed_steps();
    void run_first_frames();
    void run_updates();
    void run_late_updates();
    void apply_structural_changes();
    void destroy_now(Object& o);
    void destroy_component_now(Component& c);
    void unload_scene();
    void build_scene(const std::string& name);
    void birth_pending();
    void enable_subtree(Object& o);
    void disable_subtree(Object& o);
    Object& clone_tree(const Object& src, Object* parent);
    Slots& slots() { return *slots_; }
    // An address per state type that tells apart even types of unnamed
    // namespaces, whose type_info can compare equal across files. Not const,
    // so that no linker folds two of them into one.
    template <class T>
    static inline char state_key_ = 0;

    // First, so that every object and component is gone before these go.
    Slots::Lease slots_ = Slots::take();
    std::vector<std::pair<const void*, std::shared_ptr<void>>> states_;
    EngineConfig cfg_;
    Clock clock_;
    Journal journal_;
    Log log_;
    Prefs prefs_;
    Input input_;
    Scheduler scheduler_;
    std::vector<System*> systems_;

    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Object*> roots_;
    std::vector<Script*> scripts_;  // scene order
    // The scripts whose class has each per-frame call, in scene order; made
    // again from scripts_ before a pass once scripts came or went.
    std::vector<Script*> updaters_, fixed_updaters_, late_updaters_;
    bool callers_dirty_ = true;
    void refresh_callers();
    std::vector<Script*> start_queue_;  // enabled since the last frame
    std::vector<Object*> unborn_;
    std::vector<Object*> destroy_queue_;
    std::vector<Component*> destroy_components_;
    bool scripts_dirty_ = false;
    std::uint64_t structure_version_ = 0;
    // find_with_tag's answers, each good while tag_epoch_ stays where it was
    // then: it moves on whenever an object's tag or activity changes.
    struct Tagged {
        std::uint64_t epoch = 0;
        std::vector<Object*> objects;
    };
    const std::vector<Object*>& tagged(std::string_view tag) const;
    mutable std::map<std::string, Tagged, std::less<>> tagged_;
    std::uint64_t tag_epoch_ = 1;

    struct SceneEntry {
        std::string name;
        SceneBuilder build;
    };
    std::vector<SceneEntry> scenes_;
    std::string scene_name_;
    std::string pending_scene_;
    bool scene_pending_ = false;
    int64_t fixed_accum_us_ = 0;
    bool quit_ = false;
    bool first_frame_done_ = false;
    std::size_t faults_ = 0;
};

}  // namespace hl
