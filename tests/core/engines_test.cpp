// Two engines in one process, as tests and a menu preview have them: each
// keeps its own handles, audio pause and backend, and openers, whether they
// take turns on one thread or run at once on two.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/os/url_opener.h"
#include "platform/ui/settings_link.h"
#include "support/harness.h"

namespace hl {
namespace {

using test::Harness;

/// What a backend was told, as "op clip" lines.
class HeardBackend : public AudioBackend {
  public:
    void play(const AudioSource&, const AudioClip& c, bool) override {
        heard.push_back("play " + c.name);
    }
    void play_once(const AudioSource&, const AudioClip& c) override {
        heard.push_back("play_once " + c.name);
    }
    void pause(const AudioSource&) override { heard.push_back("pause"); }
    void stop(const AudioSource&) override { heard.push_back("stop"); }
    void set_mute(const AudioSource&, bool) override { heard.push_back("mute"); }
    void set_global_pause(bool paused) override {
        heard.push_back(paused ? "global_pause on" : "global_pause off");
    }
    void source_gone(const AudioSource&) override { heard.push_back("gone"); }
    std::vector<std::string> heard;
};

class Urls : public UrlOpener {
  public:
    bool open(Engine&, const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class Opens : public SettingsOpener {
  public:
    void open_settings(Engine& e) override { engines.push_back(&e); }
    std::vector<Engine*> engines;
};

TEST(TwoEngines, AHandleResolvesInItsOwnEngineOnly) {
    Harness a, b;
    Object& oa = a.engine.create("Truck");
    Object& ob = b.engine.create("Truck");
    Ref<Object> ra(&oa), rb(&ob);
    EXPECT_EQ(ra.get_or_null(), &oa);
    EXPECT_EQ(rb.get_or_null(), &ob);
    EXPECT_FALSE(ra == rb);

    a.engine.destroy(oa);
    a.frames(1);
    EXPECT_FALSE(ra);
    EXPECT_EQ(rb.get_or_null(), &ob) << "a destroy in one engine leaves the other's objects alone";
    Object& again = a.engine.create("Again");  // into the slot just freed
    EXPECT_FALSE(ra) << "the old handle does not reach the slot's new object";
    EXPECT_EQ(Ref<Object>(&again).get_or_null(), &again);
    EXPECT_EQ(rb.get_or_null(), &ob);
}

// A class-wide instance is a handle in a static: it outlives the engine its
// object lived in, and the next engine takes that engine's slot table over.
TEST(TwoEngines, AHandleThatOutlivesItsEngineReadsEmptyInTheNext) {
    Ref<Object> kept;
    {
        Harness first;
        kept = Ref<Object>(&first.engine.create("GameManager"), "Instance");
        ASSERT_TRUE(kept);
    }
    EXPECT_FALSE(kept);
    Harness next;
    std::vector<Ref<Object>> made;
    for (int i = 0; i < 4; ++i) made.emplace_back(&next.engine.create("o" + std::to_string(i)));
    EXPECT_FALSE(kept);
    for (const Ref<Object>& r : made) EXPECT_TRUE(r);
    EXPECT_THROW(kept.get(), Fault);
}

TEST(TwoEngines, AComponentNotOnAnObjectGivesAnEmptyHandle) {
    Harness h;
    AudioSource loose;
    EXPECT_FALSE(Ref<AudioSource>(&loose));
    Object& o = h.engine.create("Radio");
    auto& on = o.add<AudioSource>();
    EXPECT_EQ(Ref<AudioSource>(&on).get_or_null(), &on);
}

TEST(TwoEngines, EachHasItsOwnAudioPauseBackendAndOpeners) {
    // Before the engines: tearing a scene down still tells the backend.
    HeardBackend backend_a;
    Urls urls_a;
    Opens opens_a;
    Harness a, b;
    Audio::set_backend(a.engine, &backend_a);
    set_url_opener(a.engine, &urls_a);
    set_settings_opener(a.engine, &opens_a);

    Audio::set_paused(a.engine, true);
    EXPECT_TRUE(Audio::paused(a.engine));
    EXPECT_FALSE(Audio::paused(b.engine));
    EXPECT_EQ(b.count({"global_pause"}), 0);

    for (Harness* h : {&a, &b}) {
        Object& o = h->engine.create("Radio");
        o.add<AudioSource>().clip.name = "music_menu";
        o.add<SettingsLink>();
        h->engine.born(o);
        o.get<AudioSource>()->play();
        o.get<SettingsLink>()->Open();
        EXPECT_TRUE(open_url(h->engine, "https://a.example.org/privacy"));
    }
    EXPECT_EQ(backend_a.heard, (std::vector<std::string>{"global_pause on", "play music_menu"}));
    EXPECT_EQ(Audio::backend(b.engine), nullptr);
    EXPECT_EQ(urls_a.opened, std::vector<std::string>{"https://a.example.org/privacy"});
    EXPECT_NE(dynamic_cast<JournalUrlOpener*>(&url_opener(b.engine)), nullptr);
    EXPECT_EQ(opens_a.engines, std::vector<Engine*>{&a.engine});
    EXPECT_EQ(settings_opener(b.engine), nullptr);
    for (Harness* h : {&a, &b}) {
        EXPECT_EQ(h->count({"\"ev\":\"sound\"", "\"op\":\"play\""}), 1);
        EXPECT_EQ(h->count({"\"ev\":\"settings\""}), 1);
        EXPECT_EQ(h->count({"\"ev\":\"url\""}), 1);
    }
}

/// Every frame: a new object with a sound that plays, the last one
/// destroyed, the pause turned every tenth frame and a link every thirtieth.
class Churn : public Script {
  public:
    static constexpr const char* kTypeName = "Churn";
    static void describe(Describe<Churn>&) {}
    void update() override {
        const int f = static_cast<int>(engine().frame_count());
        if (last_) engine().destroy(*last_);
        Object& o = engine().create("n" + std::to_string(f), &object());
        o.add<AudioSource>().clip.name = "tick";
        engine().born(o);
        o.get<AudioSource>()->play();
        last_ = Ref<Object>(&o, "last");
        if (f % 10 == 0) Audio::set_paused(engine(), !Audio::paused(engine()));
        if (f % 30 == 0) open_url(engine(), "https://a.example.org/" + std::to_string(f));
    }

  private:
    Ref<Object> last_;
};

struct ChurnRun {
    ChurnRun() {
        Audio::set_backend(h.engine, &backend);
        set_url_opener(h.engine, &urls);
        h.engine.create("Root").add<Churn>();
    }
    HeardBackend backend;
    Urls urls;
    Harness h;
};

// Run at once on two threads, the engines write what one engine alone
// writes; any state they shared would show here, or to ThreadSanitizer.
TEST(TwoEngines, RunAtOnceOnTwoThreadsEachGoesAsIfAlone) {
    constexpr int kFrames = 300;
    ChurnRun alone;
    alone.h.frames(kFrames);
    ASSERT_EQ(alone.h.count({"\"ev\":\"fault\""}), 0);

    ChurnRun a, b;
    std::thread ta([&] { a.h.frames(kFrames); });
    std::thread tb([&] { b.h.frames(kFrames); });
    ta.join();
    tb.join();
    for (ChurnRun* r : {&a, &b}) {
        EXPECT_EQ(r->h.journal, alone.h.journal);
        EXPECT_EQ(r->backend.heard, alone.backend.heard);
        EXPECT_EQ(r->urls.opened, alone.urls.opened);
    }
    EXPECT_EQ(alone.urls.opened.size(), 10u);
    EXPECT_EQ(alone.h.count({"global_pause"}), 30);
}

}  // namespace
}  // namespace hl
