// Web addresses: which ones the game hands on, and how the desktop opener is
// started.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/url_opener.h"
#include "support/harness.h"

namespace hl::test {
namespace {

TEST(UrlOpener, OnlyPlainHttpsAddressesAreOpenable) {
    struct Case {
        std::string url;
        bool ok;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"https://haulage.example.org/rate", true, "plain https"},
        {"HTTPS://haulage.example.org", true, "the scheme ignores case"},
        {"https://h.example.org/p?a=1&b=$(id)", true, "shell characters are harmless without a shell"},
        {"http://haulage.example.org", false, "not encrypted"},
        {"file:///etc/passwd", false, "a local file"},
        {"javascript:alert(1)", false, "a script"},
        {"https://", false, "no host"},
        {"https:///path", false, "empty host"},
        {"https://a.example.org/x y", false, "a space would split in some openers"},
        {"https://a.example.org/\n--help", false, "a control character"},
        {std::string("https://a.example.org/\0x", 25), false, "an embedded NUL"},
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
    bool open(Engine&, const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

TEST(UrlOpener, HeadlessJournalsTheAddressAndARefusalOnlyLogs) {
    Harness h;
    EXPECT_TRUE(open_url(h.engine, "https://haulage.example.org/privacy"));
    EXPECT_FALSE(open_url(h.engine, "ftp://haulage.example.org/\x1b[2J"));
    ASSERT_EQ(h.journal.size(), 2u);
    EXPECT_NE(h.journal[0].find("\"ev\":\"url\",\"url\":\"https://haulage.example.org/privacy\""),
              std::string::npos);
    EXPECT_NE(h.journal[1].find("\"ev\":\"log\""), std::string::npos);
    EXPECT_NE(h.journal[1].find("ftp://haulage.example.org/?[2J"), std::string::npos)
        << "control bytes are masked in the log: " << h.journal[1];

    Recorder rec;
    set_url_opener(&rec);
    open_url(h.engine, "https://a.example.org");
    open_url(h.engine, "http://a.example.org");
    set_url_opener(nullptr);
    EXPECT_EQ(rec.opened, std::vector<std::string>{"https://a.example.org"});
}

TEST(UrlOpener, SpawnPassesTheAddressAsOneArgumentWithoutAShell) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("hl_url_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path out = dir / "args.txt", opener = dir / "opener.sh";
    {
        std::ofstream s(opener);
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
          << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    Harness h;
    SpawnUrlOpener spawn(opener.string());
    set_url_opener(&spawn);
    const std::string url = "https://a.example.org/$(touch${IFS}pwned);`id`|x&y";
    EXPECT_TRUE(open_url(h.engine, url));
    set_url_opener(nullptr);
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(dir);
}

TEST(UrlOpener, AMissingOpenerIsLoggedNotFatal) {
    Harness h;
    SpawnUrlOpener spawn("haulage-no-such-opener");
    set_url_opener(&spawn);
    EXPECT_FALSE(open_url(h.engine, "https://a.example.org"));
    set_url_opener(nullptr);
    EXPECT_EQ(h.count({"\"ev\":\"log\"", "could not start haulage-no-such-opener"}), 1);
}

}  // namespace
}  // namespace hl::test
