// The files the game keeps open as it runs: none leaks into programs it
// starts, write errors are caught, and one copy at a time holds the data
// folder and the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/instance_lock.h"
#include "app/out_file.h"

namespace hl::app {
namespace {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the six X in place, so the template has to be a writable string. If it
        // fails, path stays empty and the destructor has nothing to remove.
        std::string pattern = (fs::temp_directory_path() / "hl_files.XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // With an error code, remove_all does not throw file errors out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The game's files: the descriptors of this process open on a file under `dir`.
std::vector<std::pair<int, fs::path>> open_under(const fs::path& dir) {
    // An entry of /proc/self/fd is a link named after a descriptor and pointing to its file, so a
    // link named 7 to prefs.json under dir gives the pair of 7 and that path. Descriptors
    // elsewhere, such as the one reading this folder itself, fail the prefix test.
    std::vector<std::pair<int, fs::path>> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        const fs::path target = fs::read_symlink(e.path(), ec);
        if (ec || !target.string().starts_with(dir.string())) continue;
        out.emplace_back(std::stoi(e.path().filename().string()), target);
    }
    return out;
}

// Keeps the store and the journal inside the test's own folder. The log is not set here: it goes
// where XDG_STATE_HOME points, so a test that starts a game sets that variable first.
Options quick_run(const fs::path& dir) {
    Options o;
    o.headless = true;
    o.scene_file = HL_SOURCE_DIR "/tests/scene/fixtures/click_demo.json";
    o.prefs = (dir / "prefs.json").string();
    o.journal = (dir / "journal.jsonl").string();
    return o;
}

TEST(GameFiles, EveryFileTheGameKeepsOpenIsCloseOnExec) {
    TempDir dir;
    ::setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
    InstanceLock lock;
    ASSERT_EQ(lock.take(dir.path / "data"), InstanceLock::Result::Taken) << lock.why();
    Game game(quick_run(dir.path));
    ASSERT_TRUE(game.start());
    game.frame(16'667);
    // A changed store is saved first, so a descriptor left open by saving would be in the list
    // too.
    game.engine().prefs().set("Points", 1);
    game.engine().prefs().save();
    // The size is checked because the loop over the list would pass with no files at all.
    const auto files = open_under(dir.path);
    // The log, the journal and the data folder's lock at least.
    EXPECT_GE(files.size(), 3u);
    for (const auto& [fd, target] : files)
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC)
            << target << " is inherited by programs the game starts";
    EXPECT_TRUE(game.finish());
}

// Both paths open without trouble and fail on writing: /dev/full acts as a full disk and
// /proc/version refuses data. So start succeeds, and the error shows only once buffered journal
// lines are written out.
TEST(GameFiles, WriteErrorsOfTheJournalEndTheRunWithAReason) {
    struct Case {
        const char* journal;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"/dev/full", "cannot write /dev/full: No space left on device"},
        {"/proc/version", "cannot write /proc/version: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.journal);
        TempDir dir;
        ::setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1);
        Options o = quick_run(dir.path);
        o.journal = c.journal;
        Game game(o);
        std::vector<std::string> errors;
        game.engine().log().add_sink([&](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        ASSERT_TRUE(game.start());
        // Enough frames to fill the journal's buffer once, which the first write shows.
        for (int i = 0; i < 2000 && !game.engine().quit_requested(); ++i) game.frame(16'667);
        // However many frames ran, the failure must be logged as one error, and both finish and
        // failed must report it.
        EXPECT_FALSE(game.finish());
        EXPECT_TRUE(game.failed());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
    }
}

TEST(GameFiles, AFailedSaveAtTheEndFailsTheRun) {
    TempDir dir;
    ::setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1);
    // A regular file sits where a folder is needed, so prefs.json cannot be created below it. The
    // temporary stream closes at the end of the statement, so the file is in place before the game
    // starts.
    std::ofstream(dir.path / "blocker") << "a file where the store's folder should be";
    Options o = quick_run(dir.path);
    o.prefs = (dir.path / "blocker" / "prefs.json").string();
    Game game(o);
    ASSERT_TRUE(game.start());
    game.engine().prefs().set("Points", 3);
    EXPECT_FALSE(game.finish());
}

TEST(GameFiles, EachEntryLeftOutOfTheStoreIsLogged) {
    TempDir dir;
    ::setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1);
    std::ofstream(dir.path / "prefs.json")
        << R"({"haulage_prefs": 1, "values": {"Points": 120, "level": "3", "coins": 1.5}})";
    Game game(quick_run(dir.path));
    std::vector<std::string> warnings;
    game.engine().log().add_sink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    ASSERT_TRUE(game.start());
    EXPECT_EQ(game.engine().prefs().get("Points"), 120);
    // One warning sums up and one follows for each dropped entry. Of the three values, level is
    // text and coins a fraction, so 2 are left out, 1 is kept and 3 warnings are logged.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find(
                  "2 values were left out, 1 kept; the original is kept as prefs.json.corrupt"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[2].find("left out /values/coins: expected an integer"), std::string::npos)
        << warnings[2];
    EXPECT_NE(warnings[1].find("left out /values/level: expected an integer"), std::string::npos)
        << warnings[1];
    EXPECT_TRUE(game.notice().empty()) << "a repaired store needs no notice: its progress is kept";
}

TEST(GameFiles, OutFileKeepsTheFirstWriteError) {
    OutFile f;
    ASSERT_TRUE(f.open("/dev/full"));
    f.stream() << std::string(100'000, 'x');
    EXPECT_TRUE(f.failed());
    // close reports the earlier failure too, and the reason is still there after it.
    EXPECT_FALSE(f.close());
    EXPECT_EQ(f.why(), "cannot write /dev/full: No space left on device");

    OutFile missing;
    EXPECT_FALSE(missing.open("/nonexistent-folder/file"));
    EXPECT_NE(missing.why().find("No such file or directory"), std::string::npos) << missing.why();
}

TEST(GameFiles, OneLockOnTheDataFolderAtATime) {
    TempDir dir;
    const fs::path data = dir.path / "data" / "haulage";
    InstanceLock first;
    ASSERT_EQ(first.take(data), InstanceLock::Result::Taken) << first.why();
    EXPECT_TRUE(fs::is_directory(data));
    {
        // The first lock is still alive in this block, so the second take must fail with a reason
        // and hold nothing.
        InstanceLock second;
        EXPECT_EQ(second.take(data), InstanceLock::Result::HeldElsewhere);
        EXPECT_NE(second.why().find("in use by another copy of the game"), std::string::npos)
            << second.why();
        EXPECT_FALSE(second.held());
    }
    // A lock covers one folder: another can be taken while the first lock is still held.
    InstanceLock elsewhere;
    EXPECT_EQ(elsewhere.take(dir.path / "other"), InstanceLock::Result::Taken);
}

TEST(GameFiles, ALogInUseIsNeitherMovedNorWritten) {
    TempDir dir;
    ::setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1);
    const fs::path log = dir.path / "state" / "haulage" / "haulage.log";
    fs::create_directories(log.parent_path());
    std::ofstream(log) << "the running copy's log\n";
    // The running copy holds its log as the game does.
    const int held = ::open(log.c_str(), O_WRONLY | O_CLOEXEC);
    // A flock lock belongs to the open file, not to the process, so this descriptor can stand for
    // another running copy within one test program. LOCK_NB makes the call fail instead of
    // waiting.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    {
        Game game(quick_run(dir.path));
        ASSERT_TRUE(game.start());
        // An empty path means this run has no log file; the line written next must not end up in
        // the running copy's log.
        EXPECT_TRUE(game.log_path().empty());
        game.engine().log().write(LogLevel::Info, "from the second copy");
    }
    ::close(held);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "the running copy's log\n");
    EXPECT_FALSE(fs::exists(log.string() + ".1"));

    // Once it is free, the next run moves it to haulage.log.1 and starts its own.
    Game game(quick_run(dir.path));
    ASSERT_TRUE(game.start());
    EXPECT_EQ(game.log_path(), log.string());
    EXPECT_TRUE(fs::exists(log.string() + ".1"));
}

}  // namespace
}  // namespace hl::app
