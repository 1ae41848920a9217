// What walks or drives in the gameplay scene stays on the ground: every
// walker's path and every cut-scene clip key that moves a figure or a
// vehicle, sampled along the way (a straight stretch between two points on
// the ground can run under a hill), lies on the terrain, the road or a lot
// under it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "content/drive.h"
#include "platform/anim/animator.h"
#include "platform/packs/packs.h"
#include "platform/physics/physics_system.h"
#include "route/Player_AI.h"
#include "route/WayPointScript_3.h"

namespace hl::test {
namespace {

// How far a walking or driving thing may be off the ground: a pavement, a
// lot's paving or the crown of a gentle hill between two samples.
constexpr float kTolerance = 0.3f;
// Samples along every stretch, at most this far apart.
constexpr float kStep = 1.0f;

// Things a clip moves through the air on purpose: cameras, falling rocks,
// loads on a crane and a forklift's forks.
bool airborne(const std::string& path) {
    for (const char* part :
         {"Camera", "Boulder_", "Load", "Hook", "Forks", "Smoke", "Sparks", "Dust"})
        if (path.find(part) != std::string::npos) return true;
    return false;
}

class OnTheGround : public ::testing::Test {
  protected:
    void SetUp() override {
        run_ = std::make_unique<GameRun>("Gameplay",
                                         std::map<std::string, int>{{"level", 0}, {"Car_no", 0}});
        ASSERT_TRUE(run_->started);
        run_->run_for(0.1);
        physics_ = PhysicsSystem::of(run_->engine());
        ASSERT_NE(physics_, nullptr);
    }

    // The ground under (x, z): the first static collider of the map (not of
    // a level, whose objects stand on the ground themselves) met from above.
    std::optional<float> ground(float x, float z) const {
        Vec3 from{x, 400.0f, z};
        for (int hops = 0; hops < 16; ++hops) {
            auto hit = physics_->raycast_static(from, {x, -200.0f, z});
            if (!hit) return std::nullopt;
            if (hit->object->path().rfind("/Levels", 0) != 0) return hit->point.y;
            from = hit->point - Vec3{0, 0.01f, 0};
        }
        return std::nullopt;
    }

    // Checks a stretch from a to b, sampled; `what` names it in a failure.
    void stretch(Vec3 a, Vec3 b, const std::string& what) {
        const int n =
            std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.z - a.z) / kStep)));
        for (int i = 0; i <= n; ++i) {
            const Vec3 p = lerp(a, b, static_cast<float>(i) / static_cast<float>(n));
            auto g = ground(p.x, p.z);
            ++samples_;
            if (!g) {
                ADD_FAILURE() << what << ": no ground under (" << p.x << ", " << p.z << ")";
                return;
            }
            const float off = p.y - *g;
            if (std::abs(off) > kTolerance && std::abs(off) > std::abs(worst_[what]))
                worst_[what] = off;
        }
    }

    void report() {
        std::ostringstream out;
        for (const auto& [what, off] : worst_)
            out << "\n  " << what << ": " << off << " m off the ground";
        EXPECT_TRUE(worst_.empty()) << worst_.size() << " paths leave the ground:" << out.str();
        EXPECT_GT(samples_, 300);
    }

    std::unique_ptr<GameRun> run_;
    PhysicsSystem* physics_ = nullptr;
    std::map<std::string, float> worst_;
    int samples_ = 0;
};

void walk(Object& o, const std::function<void(Object&)>& f) {
    f(o);
    for (Object* c : o.children()) walk(*c, f);
}

TEST_F(OnTheGround, WalkersKeepToTheGround) {
    auto route = [&](Object& who, const std::vector<Object*>& points, bool loop) {
        std::vector<Vec3> at;
        for (Object* p : points)
            if (p) at.push_back(p->position());
        if (at.empty()) return;
        stretch(who.position(), at.front(), who.path() + " to its first waypoint");
        for (std::size_t i = 0; i + 1 < at.size(); ++i) stretch(at[i], at[i + 1], who.path());
        if (loop && at.size() > 1) stretch(at.back(), at.front(), who.path());
    };
    auto objects = [](const auto& list) {
        std::vector<Object*> out;
        for (const auto& r : list) out.push_back(r.get_or_null());
        return out;
    };
    int walkers = 0;
    for (Object* root : run_->engine().roots())
        walk(*root, [&](Object& o) {
            if (auto* w = o.get<WayPointScript_3>()) {
                route(o, objects(w->MoveToW), w->MoveToW.size() == 4);
                ++walkers;
            }
            if (auto* w = o.get<Player_AI>()) {
                route(o, objects(w->MoveToW), false);
                ++walkers;
            }
            if (auto* w = o.get<Walker>()) {
                route(o, objects(w->path), true);
                ++walkers;
            }
        });
    EXPECT_GT(walkers, 10);
    report();
}

TEST_F(OnTheGround, CutScenesMoveFiguresAndVehiclesOnTheGround) {
    int clips = 0;
    for (Object* root : run_->engine().roots())
        walk(*root, [&](Object& o) {
            auto* anim = o.get<Animator>();
            if (!anim) return;
            for (const AnimClip& clip : anim->clips) {
                std::map<std::string, std::vector<const AnimKey*>> by_path;
                for (const AnimKey& k : clip.keys)
                    if (k.has_position && !airborne(k.path)) by_path[k.path].push_back(&k);
                for (const auto& [path, keys] : by_path) {
                    Object* target =
                        path.empty() ? &o : run_->engine().find_path(o.path() + "/" + path);
                    if (!target || !target->parent()) continue;
                    const Object& parent = *target->parent();
                    const std::string what = o.path() + " " + clip.name + " " + path;
                    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
                        stretch(parent.transform_point(keys[i]->position),
                                parent.transform_point(keys[i + 1]->position), what);
                    if (keys.size() == 1) {
                        const Vec3 p = parent.transform_point(keys[0]->position);
                        stretch(p, p, what);
                    }
                    ++clips;
                }
            }
        });
    EXPECT_GT(clips, 20);
    report();
}

}  // namespace
}  // namespace hl::test
