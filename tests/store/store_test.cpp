/*
 * Exercises the preferences store on real files: what is saved must load back equal, and what
 * cannot be loaded must not be lost. Most tests write a file in a temporary folder of their own,
 * call `load_prefs` or `FilePrefsBackend::save`, then compare the result, the message and the
 * folder's contents. Three kinds of bad input are kept apart: a file broken as a whole is moved
 * aside, a file with some bad entries is moved aside and replaced by a repaired one, and a file
 * that cannot be read stays where it is. Umask and environment variables belong to the whole
 * process, so tests that change them put them back.
 */
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace hl {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content and takes the length from the view, so rows with NUL bytes are
// written in full.
void write_bytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sorted, because a directory is listed in no particular order and the results are compared as
// lists. Subfolders are named but not entered.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Moves on by one character after a match, so overlapping matches count too: `aa` is found twice
// in `aaa`.
size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A message goes to the log and into the journal as JSON: one line, valid UTF-8.
void expect_one_clean_line(const std::string& message) {
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // With its default settings `dump` throws on a string that is not valid UTF-8, so this also
    // catches raw bytes copied from a bad file into the message.
    EXPECT_NO_THROW((void)nlohmann::json(message).dump()) << message;
}

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` writes the final name over the X characters, so it needs a writable string
        // that belongs to this function.
        std::string pattern = (fs::temp_directory_path() / "store_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Fixes the umask so that the file mode checked after a save does not depend on the shell
        // that started the tests.
        old_umask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(old_umask_);
        std::error_code ec;
        // Some tests take permissions away, and a folder without write access cannot be emptied.
        // The iterator enters a folder after the loop body has run for it, so access is back by
        // the time it is listed.
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    mode_t old_umask_ = 0;
};

// Suite names start with "store" so that `ctest -R store` picks them.
using store_file = StoreTest;

// Keys that are hard to carry through JSON: an empty one, ones with a quote, a backslash, a tab
// and a newline, ones beyond ASCII, and one with the slash and tilde that JSON Pointer escapes.
// The values include both ends of the 32-bit range.
const PrefMap kOddStore = {
    {"Points", 120},
    {"Truck AIsUnlock", 1},
    {"", 3},
    {"say \"hi\"", -5},
    {"back\\slash", 7},
    {"slash/and~tilde", 8},
    {"tab\tand\nnewline", 9},
    {"Grüner Laster 🚚IsUnlock", 1},
    {"\xe3\x83\x88\xe3\x83\xa9\xe3\x83\x83\xe3\x82\xaf", -1},
    {"min", kMin},
    {"max", kMax},
    {"zero", 0},
};

TEST_F(store_file, SaveThenLoadGivesTheSameValues) {
    const fs::path file = dir_ / "a" / "b" / "prefs.json";  // folders are created
    FilePrefsBackend backend(file);
    ASSERT_TRUE(backend.save(kOddStore)) << backend.error();
    EXPECT_TRUE(backend.error().empty());

    LoadResult loaded = load_prefs(file);
    EXPECT_TRUE(loaded.ok) << loaded.message;
    // Compares whole maps, so a key that was lost, added or altered by escaping fails here.
    EXPECT_EQ(loaded.values, kOddStore);
    EXPECT_TRUE(loaded.message.empty());
    EXPECT_TRUE(loaded.moved_to.empty());

    // A smaller store replaces the file whole, and no temporary file is left.
    ASSERT_TRUE(backend.save({{"Points", 5}}));
    // `Points` alone must be left: a save replaces the store and does not merge with what the file
    // held.
    EXPECT_EQ(load_prefs(file).values, (PrefMap{{"Points", 5}}));
    EXPECT_EQ(names_in(file.parent_path()), std::vector<std::string>{"prefs.json"});
    // The expected mode is 0644, which fits the umask of 022 from SetUp. A file created by way of
    // `mkstemp` would start out as 0600 and fail this.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // An empty store is still a full document with its marker, so it loads as ok. A file of zero
    // bytes counts as corrupt instead.
    ASSERT_TRUE(backend.save({}));
    LoadResult empty = load_prefs(file);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.values.empty());
}

TEST_F(store_file, FileIsTheDocumentedHandEditableForm) {
    const fs::path file = dir_ / "prefs.json";
    FilePrefsBackend backend(file);
    // The entries are given out of order and must be written sorted by key. Letters beyond ASCII
    // stay readable instead of turning into escapes, and the text ends with a newline.
    ASSERT_TRUE(backend.save({{"Truck AIsUnlock", 1}, {"Points", 120}, {"Grün", -2}}));
    EXPECT_EQ(read_bytes(file),
              "{\n"
              "  \"haulage_prefs\": 1,\n"
              "  \"values\": {\n"
              "    \"Grün\": -2,\n"
              "    \"Points\": 120,\n"
              "    \"Truck AIsUnlock\": 1\n"
              "  }\n"
              "}\n");
}

// Works on text alone, without a file. The rows are things a person or an editor may leave behind
// that still mean the same store.
TEST(store_parse, AcceptsHandEditedText) {
    struct Row {
        std::string text;
        PrefMap expected;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {R"({"values":{"b":2,"a":1},"haulage_prefs":1})",
         {{"a", 1}, {"b", 2}},
         "compact, members in any order"},
        {"\xef\xbb\xbf{ \"haulage_prefs\" : 1 ,\r\n\t\"values\" : { } }\n\n",
         {},
         "byte order mark and odd spacing"},
        {R"({"haulage_prefs":1,"values":{"Gr\u00fcn":1,"\ud83d\ude9a":2}})",
         {{"Grün", 1}, {"🚚", 2}},
         "escaped code points and surrogate pairs"},
        {R"({"haulage_prefs":1,"values":{"n":-0,"m":-2147483648,"x":2147483647}})",
         {{"n", 0}, {"m", kMin}, {"x", kMax}},
         "edges of the range"},
    };
    for (const Row& row : rows) {
        std::string error;
        auto parsed = parse_prefs(row.text, &error);
        // Stops at the first row that does not parse, because the next lines dereference the
        // result.
        ASSERT_TRUE(parsed.has_value()) << row.reason << ": " << error;
        EXPECT_EQ(*parsed, row.expected) << row.reason;
        // Formats the values and parses them again. Both sides are optionals, so a second parse
        // that fails is unequal and is reported too.
        EXPECT_EQ(parse_prefs(format_prefs(*parsed)), parsed) << row.reason;
    }
    // The caller may pass null for the error when the reason is of no interest.
    EXPECT_FALSE(parse_prefs("[]", nullptr).has_value());
}

// Wraps entries in a valid document. The text before them is 32 characters long, so they start at
// column 33, which the expected columns in the tests rely on.
std::string doc(std::string_view values) {
    return std::string(R"({"haulage_prefs": 1, "values": {)") + std::string(values) + "}}";
}

// Faults in the document itself, as opposed to single entries, give no values at all. The file is
// moved aside unchanged, and its old place is left empty.
TEST_F(store_file, CorruptFileIsMovedAsideAndReported) {
    struct Row {
        std::string content;
        const char* where;  // must appear in the message
        const char* reason;
    };
    // Rows with a NUL use the `s` suffix, which keeps the bytes after it. The column in an
    // overflow message is that of the number's last character: `"Points": ` fills columns 33 to 42
    // and `1e999` fills 43 to 47.
    const std::vector<Row> rows = {
        {"", "empty", "empty file"},
        {R"({"haulage_prefs": 1, "values": {"Points": 12)", "line 1", "truncated in the middle"},
        {"{\"haulage_prefs\": 1,\n \"values\": {\"Points\": 12,\n", "line 3",
         "truncated after a line"},
        {"Points=120", "line 1, column 1", "not JSON at all"},
        {"// note\n" + doc(""), "line 1", "comments are not JSON"},
        {doc("") + "x", "end of input", "trailing garbage"},
        {doc("") + doc(""), "end of input", "two documents"},
        {doc("\"a\0b\": 1"s), "line 1", "NUL byte in a key"},
        {"[1, 2]", "top level: expected a JSON object, found an array", "array at the top"},
        {"120", "top level: expected a JSON object, found 120", "number at the top"},
        {R"("Points")", "top level", "string at the top"},
        {doc(R"("Points": 1e999)"), "line 1, column 47: number overflow parsing '1e999'",
         "a number too large for a double"},
        {"{\"haulage_prefs\": 1,\n\"values\": {\"Points\": -1e999}}",
         "line 2, column 27: number overflow parsing '-1e999'", "the same on a later line"},
        {R"({"values": {}})", "missing the format marker", "no marker"},
        {R"({"haulage_prefs": 2, "values": {}})", "format version 2 is not supported",
         "newer format"},
        {R"({"haulage_prefs": "1", "values": {}})", "/haulage_prefs", "marker of the wrong type"},
        {R"({"haulage_prefs": 1})", "missing \"values\"", "no values"},
        {R"({"haulage_prefs": 1, "values": []})", "/values: expected an object",
         "values as an array"},
        {R"({"haulage_prefs": 1, "values": {}, "extra": 0})", "/extra: unknown key",
         "unknown member"},
        {R"({"haulage_prefs": 1, "haulage_prefs": 1, "values": {}})", "duplicate key",
         "marker twice"},
        {doc("\"\xff\": 1"), "UTF-8", "invalid byte in a key"},
        {doc("\"\xc0\xaf\": 1"), "UTF-8", "overlong encoding"},
        {doc("\"\xed\xa0\x80\": 1"), "UTF-8", "encoded surrogate"},
        {doc("\"\xe3\x83\": 1"), "UTF-8", "cut multi-byte sequence"},
        {doc(R"("\ud800": 1)"), "surrogate", "lone escaped surrogate"},
        {"\xff\xfe{\0\"\0"s, "line 1", "UTF-16 text"},
    };
    const fs::path file = dir_ / "prefs.json";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        write_bytes(file, row.content);

        LoadResult first = load_prefs(file);
        EXPECT_FALSE(first.ok);
        EXPECT_TRUE(first.values.empty());
        // The full path may appear once, so the message cannot also spell out the full path of the
        // moved copy, which begins with the same text.
        EXPECT_EQ(count_of(first.message, file.string()), 1u) << first.message;
        EXPECT_NE(first.message.find(row.where), std::string::npos) << first.message;
        expect_one_clean_line(first.message);
        EXPECT_EQ(first.moved_to, dir_ / "prefs.json.corrupt");
        // The copy must match byte for byte, since it is the one thing left to recover values from
        // by hand.
        EXPECT_EQ(read_bytes(first.moved_to), row.content);
        EXPECT_FALSE(fs::exists(file));

        // Breaks the file a second time while the first copy is still there. The new copy must
        // take the suffix `.1` and leave the first alone.
        write_bytes(file, "second");
        LoadResult second = load_prefs(file);
        EXPECT_EQ(second.moved_to, dir_ / "prefs.json.corrupt.1");
        EXPECT_EQ(read_bytes(dir_ / "prefs.json.corrupt"), row.content)
            << "the first copy was clobbered";
        EXPECT_EQ(read_bytes(dir_ / "prefs.json.corrupt.1"), "second");

        // Frees both names again, or the next row would find `prefs.json.corrupt` taken and its
        // copy would get another suffix.
        fs::remove(dir_ / "prefs.json.corrupt");
        fs::remove(dir_ / "prefs.json.corrupt.1");
    }
}

// The document is sound here and one value is not usable, so that entry alone is dropped. The
// loader then keeps the original under another name and writes a repaired file in its place.
TEST_F(store_file, BadEntriesAreLeftOutAndTheRestKept) {
    struct Row {
        std::string entry;  // between two good entries
        const char* dropped;
        const char* reason;
    };
    // An integer beyond 64 bits costs one entry, while `1e999` in the corrupt table costs the
    // whole file. In the reported path `/` becomes `~1` and `~` becomes `~0`, so the key `a/b~c`
    // reads `a~1b~0c`.
    const std::vector<Row> rows = {
        {R"("Points": 1.5)", "/values/Points: expected an integer", "fraction"},
        {R"("Points": 1e3)", "found 1e3", "exponent form"},
        {R"("Points": "120")", "found a string", "quoted number"},
        {R"("Points": 2147483648)", "found 2147483648", "above the 32-bit range"},
        {R"("Points": -2147483649)", "found -2147483649", "below the 32-bit range"},
        {R"("Points": 18446744073709551616)", "/values/Points", "beyond 64 bits"},
        {R"("Points": true)", "found true", "boolean"},
        {R"("Points": null)", "found null", "null"},
        {R"("Points": [1, [2, {"x": 3}]])", "found an array", "array value, skipped whole"},
        {R"("Points": {"a": 1, "b": {"c": []}})", "found an object",
         "nested object, skipped whole"},
        {R"("a/b~c": "x")", "/values/a~1b~0c", "pointer escapes the key"},
        {R"("first": 2)", "/values/first: duplicate key, the first value is kept", "duplicate key"},
    };
    const fs::path file = dir_ / "prefs.json";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        // The good entries stand on both sides, so `last` shows that the parser found its place
        // again after the bad value, even a nested one. In the duplicate row `first` must stay 1
        // and not become 2.
        const std::string content = doc(R"("first": 1, )" + row.entry + R"(, "last": 3)");
        write_bytes(file, content);

        LoadResult r = load_prefs(file);
        // `ok` is false although values came back, so a caller can use them and still report the
        // loss. `unreadable` stays false because the file could be read.
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.unreadable);
        EXPECT_EQ(r.values, (PrefMap{{"first", 1}, {"last", 3}}));
        ASSERT_EQ(r.dropped.size(), 1u);
        EXPECT_NE(r.dropped[0].find(row.dropped), std::string::npos) << r.dropped[0];
        expect_one_clean_line(r.dropped[0]);
        EXPECT_NE(r.message.find("1 value was left out, 2 kept"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("kept as prefs.json.corrupt"), std::string::npos) << r.message;
        expect_one_clean_line(r.message);
        // The original is kept whole beside the repaired file, which loads clean.
        EXPECT_EQ(r.moved_to, dir_ / "prefs.json.corrupt");
        EXPECT_EQ(read_bytes(r.moved_to), content);
        LoadResult again = load_prefs(file);
        // The second load reads the repaired file and has nothing left to complain about, so the
        // repair happens once and not at each start.
        EXPECT_TRUE(again.ok) << again.message;
        EXPECT_EQ(again.values, r.values);
        // Frees the name of the copy, because the next row expects to get the same one.
        fs::remove(r.moved_to);
    }
}

// Three of the four entries are bad, and they are listed in the order they have in the file. The
// copy from an earlier fault must survive, so this one gets the suffix `.1`.
TEST_F(store_file, EveryBadEntryIsNamed) {
    const fs::path file = dir_ / "prefs.json";
    write_bytes(file, doc(R"("a": "x", "b": 2, "c": [], "d": 0.5)"));
    write_bytes(dir_ / "prefs.json.corrupt", "an earlier one");
    LoadResult r = load_prefs(file);
    EXPECT_EQ(r.values, (PrefMap{{"b", 2}}));
    ASSERT_EQ(r.dropped.size(), 3u);
    EXPECT_NE(r.dropped[0].find("/values/a:"), std::string::npos);
    EXPECT_NE(r.dropped[1].find("/values/c:"), std::string::npos);
    EXPECT_NE(r.dropped[2].find("/values/d:"), std::string::npos);
    EXPECT_NE(r.message.find("3 values were left out, 1 kept"), std::string::npos) << r.message;
    EXPECT_EQ(r.moved_to, dir_ / "prefs.json.corrupt.1");
    EXPECT_EQ(read_bytes(dir_ / "prefs.json.corrupt"), "an earlier one");
}

TEST_F(store_file, OversizedFileIsRefusedWithoutReadingIt) {
    const fs::path file = dir_ / "prefs.json";
    { std::ofstream out(file); }
    // Sparse, so the test writes nothing; a read of it would take a while.
    fs::resize_file(file, std::uintmax_t{3} << 30);
    // The size is 3 * 2^30 = 3221225472 bytes against a limit of 8388608, which is 8 * 2^20. A
    // file over the limit is moved aside like a corrupt one.
    LoadResult r = load_prefs(file);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(
        r.message.find("is 3221225472 bytes, more than a preferences file may hold (8388608)"),
        std::string::npos)
        << r.message;
    EXPECT_EQ(r.moved_to, dir_ / "prefs.json.corrupt");

    // Nor is a store that large ever written.
    PrefMap huge;
    // Makes nine keys, `a` to `i`, of 1048576 characters each. Together that is 9437184 bytes,
    // over the limit before any punctuation is added.
    for (char c = 'a'; c < 'j'; ++c) huge[std::string(1 << 20, c)] = 1;
    FilePrefsBackend backend(file);
    // The earlier load moved the file away, so nothing stands in the way of this save except its
    // size.
    EXPECT_FALSE(backend.save(huge));
    EXPECT_NE(backend.error().find("more than a preferences file may hold"), std::string::npos)
        << backend.error();
}

// A save's temporary file is named after the store's file, the process id and a number, with a dot
// in front and `.tmp` at the end. Loading deletes those whose process is gone and must leave other
// files alone.
TEST_F(store_file, LoadSweepsOnlyItsOwnStaleTemporaryFiles) {
    const fs::path file = dir_ / "prefs.json";
    FilePrefsBackend(file).save({{"a", 1}});
    // A pid that is certainly gone: a child that has been reaped.
    const pid_t child = ::fork();
    // The child leaves through `_exit`, so it does not run the test program's exit handlers or
    // flush its buffered output a second time.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The test's own id serves as the live process, since it is certain to be running during the
    // load.
    const std::string gone = std::to_string(child), alive = std::to_string(::getpid());
    // The two numbers differ to show that the sweep does not depend on a particular one.
    const std::vector<std::string> swept = {".prefs.json." + gone + ".0.tmp",
                                            ".prefs.json." + gone + ".17.tmp"};
    const std::vector<std::string> kept = {
        ".prefs.json." + alive + ".3.tmp",  // a save of a live process may be under way
        ".other.json." + gone + ".0.tmp",   // another file's
        ".prefs.json.x.0.tmp",              // not a name a save makes
        "prefs.json." + gone + ".0.tmp",
        ".prefs.json." + gone + ".0.tmp.bak",
        "notes.txt",
    };
    for (const auto& n : swept) write_bytes(dir_ / n, "{");
    for (const auto& n : kept) write_bytes(dir_ / n, "{");
    fs::create_directory(dir_ / "sub");
    write_bytes(dir_ / "sub" / swept[0], "{");  // only the store's own folder

    LoadResult r = load_prefs(file);
    EXPECT_TRUE(r.ok) << r.message;
    // Exactly two files may go. The loops below check by name which ones went and which stayed.
    EXPECT_EQ(r.swept, 2);
    for (const auto& n : swept) EXPECT_FALSE(fs::exists(dir_ / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir_ / n)) << n;
    EXPECT_TRUE(fs::exists(dir_ / "sub" / swept[0]));

    // A live process's file is swept too once it is far older than any save.
    fs::last_write_time(dir_ / kept[0], fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Age now outweighs the live process id. The count of 1 also shows that the other files were
    // passed over a second time.
    EXPECT_EQ(load_prefs(file).swept, 1);
    EXPECT_FALSE(fs::exists(dir_ / kept[0]));
}

// The search for a free name goes past the bare suffix, `.1` and `.2`, and settles on `.3`. The
// message has to give the name really used, so that the user can find the copy.
TEST_F(store_file, MoveAsideSkipsEveryTakenName) {
    const fs::path file = dir_ / "prefs.json";
    write_bytes(dir_ / "prefs.json.corrupt", "0");
    write_bytes(dir_ / "prefs.json.corrupt.1", "1");
    write_bytes(dir_ / "prefs.json.corrupt.2", "2");
    write_bytes(file, "{");
    LoadResult r = load_prefs(file);
    EXPECT_EQ(r.moved_to, dir_ / "prefs.json.corrupt.3");
    EXPECT_NE(r.message.find("prefs.json.corrupt.3"), std::string::npos) << r.message;
    EXPECT_EQ(read_bytes(dir_ / "prefs.json.corrupt.2"), "2");
}

// A missing file is the normal state on a first start: no error and no message, and loading does
// not create a file.
TEST_F(store_file, MissingFileIsAnEmptyStore) {
    LoadResult r = load_prefs(dir_ / "prefs.json");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.values.empty());
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(r.moved_to.empty());
    EXPECT_TRUE(names_in(dir_).empty());
}

// When the content cannot be read there is no telling what it holds, so the file is neither moved
// nor replaced. `hold` then carries the refusal over to later saves.
TEST_F(store_file, UnreadableFileIsLeftInPlaceAndNotSavedOver) {
    struct Row {
        std::function<void(const fs::path&)> make;
        const char* why;
        bool needs_permissions;
        const char* reason;
    };
    // Opening a fifo to read normally blocks until a writer comes, so a loader that simply opened
    // it would hang. The link to `/proc/self/mem` looks like a regular file and fails later, at
    // the read itself.
    const std::vector<Row> rows = {
        {[](const fs::path& f) { fs::create_directory(f); }, "not a regular file", false,
         "a folder"},
        {[](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "not a regular file",
         false, "a fifo, which must not block either"},
        // Reading the start of a process's memory fails with EIO.
        {[](const fs::path& f) { fs::create_symlink("/proc/self/mem", f); }, "Input/output error",
         false, "an I/O error"},
        {[](const fs::path& f) {
             write_bytes(f, doc(R"("Points": 1)"));
             fs::permissions(f, fs::perms::none);
         },
         "Permission denied", true, "no read permission"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        if (row.needs_permissions && ::geteuid() == 0) continue;  // root reads anyway
        // The row's index names its folder, which gives each row an empty place that the leftovers
        // of earlier rows cannot disturb.
        const fs::path sub = dir_ / std::to_string(&row - rows.data());
        fs::create_directory(sub);
        const fs::path file = sub / "prefs.json";
        row.make(file);
        // Taken after the setup, so the two comparisons below show that neither the load nor the
        // refused save added, renamed or removed anything.
        const auto before = names_in(sub);

        LoadResult r = load_prefs(file);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.unreadable);
        EXPECT_TRUE(r.values.empty());
        EXPECT_NE(r.message.find(row.why), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("left it in place"), std::string::npos) << r.message;
        EXPECT_EQ(count_of(r.message, file.string()), 1u) << r.message;
        EXPECT_TRUE(r.moved_to.empty());
        EXPECT_EQ(names_in(sub), before);

        FilePrefsBackend backend(file);
        // Gives the backend the reason it must not write. Saving afterwards fails, and the error
        // carries this same text, as the check for `left it in place` shows.
        backend.hold(r.message);
        EXPECT_FALSE(backend.save({{"Points", 2}}));
        EXPECT_NE(backend.error().find("left it in place"), std::string::npos) << backend.error();
        EXPECT_EQ(names_in(sub), before);
    }
}

// Each row makes a save fail at a different step. In all of them the folder must end up as it was,
// and an old file must keep its bytes.
TEST_F(store_file, FailedSaveReportsAndKeepsTheOldFile) {
    struct Row {
        std::function<fs::path(const fs::path&)> setup;  // returns the file to save to
        PrefMap values;
        const char* expect;  // must appear in the error
        bool needs_permissions;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {[](const fs::path& d) {
             // A plain file takes the place of the parent folder, so the path below it cannot be
             // created.
             write_bytes(d / "blocker", "");
             return d / "blocker" / "prefs.json";
         },
         {{"a", 1}},
         "cannot create the folder",
         false,
         "a file stands where the folder should be"},
        {[](const fs::path& d) {
             // A file cannot be renamed over a folder, so this save fails at its last step. The
             // temporary file it was about to put in place then has to be removed.
             fs::create_directories(d / "prefs.json" / "inside");
             return d / "prefs.json";
         },
         {{"a", 1}},
         "cannot rename",
         false,
         "a folder stands at the file's place"},
        {[](const fs::path& d) {
             FilePrefsBackend(d / "prefs.json").save({{"old", 1}});
             return d / "prefs.json";
         },
         {{"bad \xff key", 1}},
         "not valid UTF-8",
         false,
         "key that JSON cannot hold"},
        {[](const fs::path& d) {
             FilePrefsBackend(d / "prefs.json").save({{"old", 1}});
             // Keeps read and search access but not write, so the test can still list the folder
             // while the save cannot create a file in it.
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
             return d / "prefs.json";
         },
         {{"a", 1}},
         "Permission denied",
         true,
         "read-only folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        if (row.needs_permissions && ::geteuid() == 0) continue;  // root writes anyway
        const fs::path sub = dir_ / std::to_string(&row - rows.data());
        fs::create_directory(sub);
        const fs::path file = row.setup(sub);
        const auto before = names_in(sub);
        // The first two rows have no regular file to start with. They leave this empty, and the
        // comparison of the old content is skipped for them.
        const std::string old = fs::is_regular_file(file) ? read_bytes(file) : "";

        FilePrefsBackend backend(file);
        EXPECT_FALSE(backend.save(row.values));
        EXPECT_EQ(count_of(backend.error(), file.string()), 1u) << backend.error();
        EXPECT_NE(backend.error().find(row.expect), std::string::npos) << backend.error();
        expect_one_clean_line(backend.error());
        EXPECT_EQ(names_in(sub), before) << "a temporary file was left behind";
        if (!old.empty()) {
            EXPECT_EQ(read_bytes(file), old);
        }
        // Gives the owner write access again after the read-only row; for the other rows this
        // changes nothing.
        fs::permissions(sub, fs::perms::owner_all, fs::perm_options::add);
    }
}

// The same backend fails first and succeeds once the obstacle is gone, so a failed save must not
// block later ones. The missing folder is created during the second save.
TEST_F(store_file, SuccessfulSaveClearsTheLastError) {
    write_bytes(dir_ / "blocker", "");
    FilePrefsBackend backend(dir_ / "blocker" / "prefs.json");
    ASSERT_FALSE(backend.save({}));
    fs::remove(dir_ / "blocker");
    EXPECT_TRUE(backend.save({{"a", 1}})) << backend.error();
    EXPECT_TRUE(backend.error().empty());
}

// Sets or clears environment variables for one scope.
class EnvGuard {
  public:
    // A null value removes the variable, which is not the same as setting it to an empty string;
    // the path test needs both.
    void set(const char* name, const char* value) {
        // Remembers the value on the first change alone. If a test sets a name twice, the value
        // from before the guard is still the one restored.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // Copies the text, because the pointer from `getenv` may stop being valid once the
            // environment changes. No value means that the variable was not set.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Runs on an early return or an exception too, so a test that fails does not leak its settings
    // into the next one.
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// `XDG_DATA_HOME` counts only when it is an absolute path; unset, empty and relative all fall back
// to `HOME`. With neither, the file goes straight into the current folder, without a `haulage`
// folder around it.
TEST(store_path, FollowsTheDataFolderRules) {
    struct Row {
        const char* xdg;
        const char* home;
        fs::path expected;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {"/data", "/home/u", "/data/haulage/prefs.json", "XDG_DATA_HOME wins"},
        {nullptr, "/home/u", "/home/u/.local/share/haulage/prefs.json",
         "HOME when XDG_DATA_HOME is unset"},
        {"", "/home/u", "/home/u/.local/share/haulage/prefs.json",
         "an empty XDG_DATA_HOME is unset"},
        {"relative/dir", "/home/u", "/home/u/.local/share/haulage/prefs.json",
         "a relative one is ignored"},
        {nullptr, nullptr, fs::current_path() / "prefs.json", "the current folder without HOME"},
    };
    for (const Row& row : rows) {
        // Lives for one pass of the loop, so both variables are back to their real values before
        // the next row sets them.
        EnvGuard env;
        env.set("XDG_DATA_HOME", row.xdg);
        env.set("HOME", row.home);
        EXPECT_EQ(default_prefs_path(), row.expected) << row.reason;
    }
}

}  // namespace
}  // namespace hl
