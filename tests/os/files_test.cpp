// The one way the game opens its files: regular files only, never blocking,
// capped in size; atomic replacement; asset paths that stay in their folder.
#include "platform/core/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace hl {
namespace {

namespace fs = std::filesystem;

// Gives each of its tests an empty folder and checks the file functions on real files there:
// reading, replacing, moving aside and resolving asset paths. The folder's name holds the process
// id, so test programs running side by side do not share it; SetUp clears what an earlier run left
// and TearDown removes the folder. Tests lay out files with write() and compare the status, the
// text and the reason that each call gives back. The text functions at the end need no folder.
class Files : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() / ("haulage_files_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The unnamed stream closes at the end of its statement, so the text is in the file before the
    // path is returned. A folder within `name` must already exist.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
};

TEST_F(Files, OnlyRegularFilesUnderTheCapAreRead) {
    const fs::path good = write("good.json", "{}");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(good, dir / "link.json");
    // Sparse: a file the size of a huge one, made at once.
    const fs::path huge = dir / "huge.json";
    { std::ofstream(huge) << ""; }
    // Lengthens the closed, empty file without writing data. One byte past the cap is the smallest
    // size that must be refused.
    fs::resize_file(huge, kSceneFileCap + 1);

    struct Row {
        const char* why;
        fs::path path;
        ReadOptions options;
        FileRead::Status status;
        std::string why_text;
    };
    ReadOptions plain, no_links, tiny;
    no_links.follow_links = false;
    // "{}" has 2 bytes, so a cap of 1 refuses a file that is otherwise fine.
    tiny.cap = 1;
    // The reasons are compared whole, so rewording a message means changing this table. The giant
    // is a single byte over, and both sizes are shown in whole MiB, which is why its message reads
    // 256 against 256.
    const Row rows[] = {
        {"a file", good, plain, FileRead::Read, ""},
        {"a missing file", dir / "none.json", plain, FileRead::Missing, ""},
        {"a fifo would block a plain open", dir / "fifo", plain, FileRead::Failed,
         "is not a regular file"},
        {"a device", "/dev/zero", plain, FileRead::Failed, "is not a regular file"},
        {"a folder", dir, plain, FileRead::Failed, "is a folder, not a file"},
        {"a link, followed", dir / "link.json", plain, FileRead::Read, ""},
        {"a link, not followed", dir / "link.json", no_links, FileRead::Failed,
         "is a symbolic link, which is not followed"},
        {"over the cap", good, tiny, FileRead::Failed,
         "is 2 bytes, larger than the 1 bytes a file of its kind may be"},
        {"a sparse giant", huge, plain, FileRead::Failed,
         "is 256 MiB, larger than the 256 MiB a file of its kind may be"},
    };
    for (const Row& r : rows) {
        const auto start = std::chrono::steady_clock::now();
        FileRead f = read_file(r.path, r.options);
        // A plain read-only open of a fifo waits for a writer, and /dev/zero never ends, so a
        // quick return is part of what is checked.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << r.why;
        EXPECT_EQ(f.status, r.status) << r.why;
        EXPECT_EQ(f.why, r.why_text) << r.why;
        if (r.status == FileRead::Read) {
            EXPECT_EQ(f.text, "{}") << r.why;
        }
    }
}

TEST_F(Files, ReplacingLeavesOnlyTheNewFileAndMovingAsideNeverReplacesACopy) {
    // Nothing here creates "sub", so the first replace_file has to make it. An empty result means
    // success.
    const fs::path file = dir / "sub" / "settings.json";
    EXPECT_EQ(replace_file(file, "one"), "");
    EXPECT_EQ(replace_file(file, "two"), "");
    EXPECT_EQ(read_file(file, {}).text, "two");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    fs::path moved;
    std::string why;
    ASSERT_TRUE(move_aside(file, moved, why)) << why;
    EXPECT_EQ(moved.filename(), "settings.json.corrupt");
    EXPECT_EQ(replace_file(file, "three"), "");
    // The new file took the old name after the first move, so this move finds ".corrupt" in use
    // and goes on to ".corrupt.1".
    ASSERT_TRUE(move_aside(file, moved, why)) << why;
    EXPECT_EQ(moved.filename(), "settings.json.corrupt.1");
    EXPECT_EQ(read_file(file.string() + ".corrupt", {}).text, "two");
}

TEST_F(Files, AssetPathsStayInsideTheirFolder) {
    fs::create_directories(dir / "content" / "sprites");
    write("content/sprites/a.png", "x");
    write("secret.png", "x");
    fs::create_symlink(dir / "secret.png", dir / "content" / "sprites" / "out.png");
    // The name starts with "content", so a check that only compared the beginning of the path text
    // would accept it.
    fs::create_directories(dir / "content2");
    struct Row {
        const char* path;
        bool inside;
    };
    // "sprites/new.png" does not exist and still resolves, so a missing file is no reason to
    // refuse. "sprites/../../secret.png" climbs twice and ends up beside the content folder.
    for (const Row& r : {Row{"sprites/a.png", true}, Row{"sprites/./a.png", true},
                         Row{"sprites/new.png", true}, Row{"../secret.png", false},
                         Row{"sprites/../../secret.png", false}, Row{"/etc/passwd", false},
                         Row{"", false}, Row{"sprites/out.png", false},  // a link that leads out
                         Row{"../content2/x.png", false}}) {
        std::string why;
        auto p = resolve_beneath(dir / "content", r.path, &why);
        EXPECT_EQ(p.has_value(), r.inside) << r.path << ": " << why;
        if (!r.inside) {
            EXPECT_FALSE(why.empty()) << r.path;
        }
    }
}

TEST(Printable, ControlBytesAndBrokenUtf8AreEscaped) {
    EXPECT_EQ(printable("a\x1b[2J\nb\x7f"), "a\\x1b[2J\\x0ab\\x7f");
    // c3 a9 is a complete two-byte character and stays, while ff cannot occur in UTF-8 and is
    // written out as four characters.
    EXPECT_EQ(printable("caf\xc3\xa9 \xff"), "caf\xc3\xa9 \\xff");
    EXPECT_EQ(text_place("ab\ncd", 4), "line 2, column 1");
}

}  // namespace
}  // namespace hl
