// Web addresses: which ones the game hands on, and how the desktop opener is
// started.
#include "platform/os/url_opener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/harness.h"

namespace hl::test {
namespace {

// Follows an address from the check in is_openable_url through open_url to the opener that the
// engine holds. A refused address ends as a log line; an accepted one goes to the opener given to
// set_url_opener, or into the journal if the harness has none. The spawn tests use small shell
// scripts in place of the desktop's program, and those scripts write down what they received or
// end in a chosen way. Scripts run on their own time, so the tests wait for their output with a
// limit.
TEST(UrlOpener, OnlyPlainHttpsAddressesAreOpenable) {
    struct Case {
        std::string url;
        bool ok;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"https://haulage.example.org/rate", true, "plain https"},
        {"HTTPS://haulage.example.org", true, "the scheme ignores case"},
        {"https://h.example.org/p?a=1&b=$(id)", true,
         "shell characters are harmless without a shell"},
        {"http://haulage.example.org", false, "not encrypted"},
        {"file:///etc/passwd", false, "a local file"},
        {"javascript:alert(1)", false, "a script"},
        {"https://", false, "no host"},
        {"https:///path", false, "empty host"},
        {"https://a.example.org/x y", false, "a space would split in some openers"},
        {"https://a.example.org/\n--help", false, "a control character"},
        {std::string("https://a.example.org/\0x", 24), false, "an embedded NUL"},
        {"https://a.example.org/\xc3\xa9", false, "non-ASCII must come percent-encoded"},
        {" https://a.example.org", false, "leading space"},
        {"-https://a.example.org", false, "an option for the opener"},
        {"https://a.example.org/" + std::string(3000, 'a'), false, "too long"},
        {"", false, "empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(is_openable_url(c.url), c.ok) << c.why;
}

/// Counts what reaches the opener.
class Recorder : public UrlOpener {
  public:
    // Starts nothing and reports success, so a test sees exactly which addresses get past the
    // check.
    bool open(Engine&, const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

TEST(UrlOpener, HeadlessJournalsTheAddressAndARefusalOnlyLogs) {
    Harness h;
    EXPECT_TRUE(open_url(h.engine, "https://haulage.example.org/privacy"));
    // The scheme causes the refusal, and the escape byte tests the masking in the same call. On a
    // terminal that sequence clears the screen, so it must not reach the log as it is.
    EXPECT_FALSE(open_url(h.engine, "ftp://haulage.example.org/\x1b[2J"));
    ASSERT_EQ(h.journal.size(), 2u);
    EXPECT_NE(h.journal[0].find("\"ev\":\"url\",\"url\":\"https://haulage.example.org/privacy\""),
              std::string::npos);
    EXPECT_NE(h.journal[1].find("\"ev\":\"log\""), std::string::npos);
    EXPECT_NE(h.journal[1].find("ftp://haulage.example.org/?[2J"), std::string::npos)
        << "control bytes are masked in the log: " << h.journal[1];

    Recorder rec;
    set_url_opener(h.engine, &rec);
    open_url(h.engine, "https://a.example.org");
    open_url(h.engine, "http://a.example.org");
    // The opener was declared after the harness and is destroyed before it, so the engine has to
    // let go of it first. The other tests here do the same.
    set_url_opener(h.engine, nullptr);
    // The http address is absent, so the check comes before any opener is asked.
    EXPECT_EQ(rec.opened, std::vector<std::string>{"https://a.example.org"});
}

TEST(UrlOpener, SpawnPassesTheAddressAsOneArgumentWithoutAShell) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("hl_url_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "args.txt", opener = dir / "opener.sh";
    {
        // The inner block closes the stream before the script is started, since Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream s(opener);
        // The script writes the number of its arguments and the first of them to a ".tmp" file,
        // then renames it. The final name appears only with complete contents, so the wait below
        // cannot read half a file.
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
          << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    Harness h;
    SpawnUrlOpener spawn(opener.string());
    set_url_opener(h.engine, &spawn);
    // A shell would expand or split this text. ${IFS} is there because a space would make the
    // address unacceptable before it reached the opener.
    const std::string url = "https://a.example.org/$(touch${IFS}pwned);`id`|x&y";
    EXPECT_TRUE(open_url(h.engine, url));
    set_url_opener(h.engine, nullptr);
    // Waits at most 500 times 10 ms, about 5 s, for the script to finish.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    // "1" is the argument count: the whole address arrived as a single argument, unchanged.
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(dir);
}

/// A folder of its own for one test, removed after it.
class TempDir {
  public:
    TempDir() {
        // mkdtemp overwrites the six X in place and creates the folder, so it needs a string of
        // its own that it can write to. If it fails, `path` stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "hl_url.XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // With an error code a failed removal does not throw, which in a destructor would end the
        // program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    /// Writes an executable shell script `name` with `body`.
    std::string script(const std::string& name, const std::string& body) const {
        const auto file = path / name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        // A newly written file has no execute permission, and without it the script could not be
        // started.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file.string();
    }
    std::filesystem::path path;
};

// Gives up after about 5 s and then returns an empty string, which fails the caller's comparison.
// The file counts as complete once it exists, so its writer must rename it into place when it is
// done.
std::string read_when_there(const std::filesystem::path& file) {
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    std::stringstream got;
    got << in.rdbuf();
    return got.str();
}

TEST(UrlOpener, TheOpenerGetsOnlyStdinStdoutAndStderr) {
    TempDir dir;
    // A file the game forgot to open close-on-exec must not reach the opener either.
    const int leaked = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    // 0 to 2 are the standard streams. A lower number would mean that one of them was closed, and
    // the opener would then hold it by right.
    ASSERT_GE(leaked, 3);
    const auto out = dir.path / "fds.txt";
    // `ls` lists its own open files, among them the folder it reads (fd 3).
    const std::string opener =
        dir.script("opener.sh", "ls /proc/self/fd > '" + out.string() + ".tmp' && mv '" +
                                    out.string() + ".tmp' '" + out.string() + "'");
    Harness h;
    SpawnUrlOpener spawn(opener);
    set_url_opener(h.engine, &spawn);
    EXPECT_TRUE(open_url(h.engine, "https://a.example.org"));
    set_url_opener(h.engine, nullptr);
    // A descriptor passed on by mistake would add a line to these four.
    EXPECT_EQ(read_when_there(out), "0\n1\n2\n3\n");
    ::close(leaked);
}

TEST(UrlOpener, AnOpenerThatCannotStartOrFailsIsReported) {
    TempDir dir;
    // `starts` separates two kinds of failure. A program that cannot be started makes open_url
    // return false and is logged at once; one that starts and ends badly makes it return true and
    // is known only later. take_failures() is expected to report both kinds.
    struct Case {
        std::string program;
        bool starts;
        const char* why;  // in the failure
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"haulage-no-such-opener", false, "haulage-no-such-opener: No such file or directory",
         "not installed"},
        {dir.script("fails.sh", "exit 3"), true, "exited with 3", "no program for the address"},
        {dir.script("killed.sh", "kill -9 $$"), true, "killed by signal 9", "killed"},
        {dir.script("works.sh", "exit 0"), true, "", "success is no failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Harness h;
        SpawnUrlOpener spawn(c.program);
        set_url_opener(h.engine, &spawn);
        EXPECT_EQ(open_url(h.engine, "https://a.example.org/x"), c.starts);
        set_url_opener(h.engine, nullptr);
        if (!c.starts) {
            EXPECT_EQ(h.count({"\"ev\":\"log\"", "could not start haulage-no-such-opener"}), 1);
        }
        std::vector<SpawnUrlOpener::Failure> failures;
        // The opener ends on its own time; a success leaves nothing to wait for but the time.
        for (int i = 0; i < 100 && failures.empty(); ++i) {
            // Taking also empties the opener's own list, so the result is kept here and the loop
            // ends with the first one that is not empty. After 100 rounds, about 1 s, it gives up.
            failures = spawn.take_failures();
            if (failures.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // An empty `why` marks the case that must succeed; there is no failure to look into.
        if (!*c.why) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        // Stops the test here if the count is wrong, because the lines below read the first entry.
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].url, "https://a.example.org/x");
        EXPECT_NE(failures[0].why.find(c.why), std::string::npos) << failures[0].why;
        EXPECT_TRUE(spawn.take_failures().empty()) << "each failure is taken once";
    }
}

}  // namespace
}  // namespace hl::test
