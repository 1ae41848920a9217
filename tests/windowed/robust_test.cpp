// Problems the player must see on screen, not only in the log (a link that
// could not be opened, saved progress that could not be read), and files the
// window keeps open, which programs it starts must not inherit.
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/os/url_opener.h"
#include "windowed_fixture.h"

namespace hl::test {
namespace {

// Each case starts its own game with its own bin folder, and PATH is changed only around the call
// that opens the link. The toast has to carry the address alone, while the log line adds the
// cause, so the two are checked apart.
TEST(Notices, ALinkThatCannotBeOpenedSaysSoWithItsAddress) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* opener;  // the xdg-open on PATH; empty: none at all
        const char* logged;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"", "xdg-open: No such file or directory", "no opener installed"},
        {"exit 3", "xdg-open exited with 3", "the opener finds nothing to open the address with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        WindowedGame g("menu.json");
        ASSERT_TRUE(g.started);
        const fs::path bin = g.dir() / "bin";
        fs::create_directories(bin);
        // With an empty opener no script is written and the folder stays empty, which is the case
        // of no opener at all.
        if (*c.opener) {
            std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << c.opener << "\n";
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        }
        // Only the test's own folder: an opener elsewhere on PATH must not be found.
        const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        // The line above puts the test's folder first, so its script wins over an installed one.
        // With no script to win, the system folders must go from PATH too, or an installed
        // xdg-open would be found there.
        if (!*c.opener) ::setenv("PATH", bin.c_str(), 1);
        open_url(g.engine(), "https://haulage.example.org/rate");
        ::setenv("PATH", old_path.c_str(), 1);
        // The failure is noticed while frames run, not by the call itself. The wait ends at the
        // first toast, or after 200 rounds of at least 5 ms each, about a second, so a missing
        // toast fails the test instead of hanging it.
        for (int i = 0; i < 200 && g.app().toast().empty(); ++i) {
            g.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(g.app().toast(), "Could not open the link https://haulage.example.org/rate");
        std::ifstream in(g.app().game().log_path());
        const std::string log((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("could not open the link https://haulage.example.org/rate: " +
                           std::string(c.logged)),
                  std::string::npos)
            << log;
        g.shot(std::string("link_failed_") + (*c.opener ? "exit" : "missing"));
    }
}

// A folder named prefs.json stands where the file should be. Reading it as a file fails even for
// root, which taking away read permission would not ensure.
TEST(Notices, SavedProgressThatCannotBeReadIsShownAndKept) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    WindowedGame g("menu.json", {}, false, "", false, [](const fs::path& dir) {
        fs::remove(dir / "prefs.json");
        fs::create_directory(dir / "prefs.json");
    });
    ASSERT_TRUE(g.started);
    g.frames(2);
    EXPECT_NE(g.app().toast().find("Saved progress could not be read"), std::string::npos)
        << g.app().toast();
    g.shot("store_unreadable");
    // The new value gives the save something to write. The save must report failure and leave the
    // folder in place, neither replaced nor moved aside under the .corrupt name.
    g.engine().prefs().set("Points", 5);
    EXPECT_FALSE(g.engine().prefs().save());
    EXPECT_TRUE(fs::is_directory(g.dir() / "prefs.json"));
    EXPECT_FALSE(fs::exists(g.dir() / "prefs.json.corrupt"));
}

TEST(WindowedFiles, EveryFileTheWindowKeepsOpenIsCloseOnExec) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    WindowedGame g("menu.json", {}, true);
    ASSERT_TRUE(g.started);
    g.frames(5);
    g.shot("files_open");  // fonts are opened as text is drawn
    int game_files = 0;
    std::error_code ec;
    // Linux lists the open descriptors of the process here as links to what they have open. The
    // listing's own descriptor shows up too, but its target matches none of the patterns below.
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        const bool ours = target.starts_with(HL_SOURCE_DIR "/content") ||
                          target.starts_with(g.dir().string()) || target.ends_with(".ttf");
        // A descriptor closed between the listing and the reading of its link sets the error and
        // is passed over. Sockets, pipes and devices match no pattern either.
        if (ec || !ours) continue;
        ++game_files;
        const int fd = std::stoi(e.path().filename().string());
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC)
            << target << " is inherited by programs the game starts";
    }
    // The log, the fonts, the music that plays.
    EXPECT_GE(game_files, 3);
}

TEST(FirstStart, TheQualityPickedFromTheRendererIsSavedOnceTheFirstFrameIsShown) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    // The flag is static, so it has to be set before the game is built and is cleared right after,
    // or later tests in this process would pick a quality too.
    WindowedGame::pick_quality = true;
    WindowedGame g("menu.json");
    WindowedGame::pick_quality = false;
    ASSERT_TRUE(g.started);
    ASSERT_TRUE(g.app().settings().quality);
    const fs::path file = g.dir() / "settings.json";
    EXPECT_FALSE(fs::exists(file)) << "saved before the first frame";
    g.frames(1);
    EXPECT_EQ(app::Settings::load(file).quality, g.app().settings().quality);
}

}  // namespace
}  // namespace hl::test
