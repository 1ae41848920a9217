/*
 * Checks the command-line parser, the choice of a graphics quality and the help texts. The parse
 * helper feeds argument lists to the parser, whose result carries both the options and an error
 * text; an empty error means the input was accepted. Bad input is compared with the full message,
 * so a change of wording or of a limit in the parser must be repeated in the table here. The help
 * test walks the option table instead, so an added option is covered without a change to it.
 */
#include "app/cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hl::app {
namespace {

// The list is taken by value so the program name can be put in front, where a real argv has it. An
// argument list of --dt and 2 thus reaches the parser as three arguments, with the option at index
// 1.
ParseResult parse(std::vector<const char*> args) {
    args.insert(args.begin(), "haulage");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, AcceptsTheDocumentedOptions) {
    auto r = parse({"--headless", "--seconds", "2.5", "--dt", "0.01", "--journal", "j.jsonl",
                    "--prefs", "p.json", "--scene", "Gameplay", "--size", "800x600"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_DOUBLE_EQ(r.options.seconds, 2.5);
    EXPECT_DOUBLE_EQ(r.options.dt, 0.01);
    EXPECT_EQ(r.options.journal, "j.jsonl");
    EXPECT_EQ(r.options.prefs, "p.json");
    EXPECT_EQ(r.options.scene, "Gameplay");
    EXPECT_EQ(r.options.width, 800);
    EXPECT_EQ(r.options.height, 600);
    EXPECT_EQ(parse({}).options.quality, std::nullopt);  // the settings' quality
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High})
        EXPECT_EQ(parse({"--quality", to_string(q)}).options.quality, q) << to_string(q);
    // The file list of --validate has no fixed length. It ends at the next option, so --headless
    // is read as an option and not as a third file.
    auto v = parse({"--validate", "a.json", "b.json", "--headless"});
    EXPECT_EQ(v.options.validate_files, (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_TRUE(v.options.headless);
}

TEST(CommandLine, RejectsBadInputWithAReason) {
    struct Row {
        std::vector<const char*> args;
        const char* error;
    };
    // A number must be readable to its last character, so 1s fails although it starts with a
    // digit. The lower limit of --dt, 0.000001, is one microsecond, while 1e-7 is a tenth of one.
    // The width 99999999999 does not fit a 32-bit int and must be refused, not wrapped.
    std::vector<Row> rows = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--scene", ""}, "--scene needs a value"},
        {{"--journal", ""}, "--journal needs a value"},
        {{"--seconds", "-1"}, "--seconds wants a number of seconds from 0 to 1000000, not '-1'"},
        {{"--seconds", "1s"}, "--seconds wants a number of seconds from 0 to 1000000, not '1s'"},
        // Not finite, or so long that the run would never end in practice.
        {{"--seconds", "nan"}, "--seconds wants a number of seconds from 0 to 1000000, not 'nan'"},
        {{"--seconds", "inf"}, "--seconds wants a number of seconds from 0 to 1000000, not 'inf'"},
        {{"--seconds", "1e13"},
         "--seconds wants a number of seconds from 0 to 1000000, not '1e13'"},
        {{"--dt", "0"}, "--dt wants a frame time in seconds from 0.000001 to 1, not '0'"},
        {{"--dt", "nan"}, "--dt wants a frame time in seconds from 0.000001 to 1, not 'nan'"},
        {{"--dt", "-inf"}, "--dt wants a frame time in seconds from 0.000001 to 1, not '-inf'"},
        // Rounds to 0 µs, so the clock would never advance.
        {{"--dt", "1e-7"}, "--dt wants a frame time in seconds from 0.000001 to 1, not '1e-7'"},
        {{"--dt", "2"}, "--dt wants a frame time in seconds from 0.000001 to 1, not '2'"},
        {{"--render-scale", "nan"}, "--render-scale wants a number from 0.25 to 1, not 'nan'"},
        {{"--render-scale", "0.1"}, "--render-scale wants a number from 0.25 to 1, not '0.1'"},
        {{"--quality", "ultra"}, "--quality wants low, medium or high, not 'ultra'"},
        {{"--quality", "High"}, "--quality wants low, medium or high, not 'High'"},
        {{"--size", "big"},
         "--size wants WIDTHxHEIGHT from 160x120 to 16384x16384 such as 1280x720, not 'big'"},
        {{"--size", "10x10"},
         "--size wants WIDTHxHEIGHT from 160x120 to 16384x16384 such as 1280x720, not '10x10'"},
        {{"--size", "99999999999x600"},
         "--size wants WIDTHxHEIGHT from 160x120 to 16384x16384 such as 1280x720, not "
         "'99999999999x600'"},
        // A control byte in an option is shown escaped.
        {{"--dt", "1\x1b[2J"},
         "--dt wants a frame time in seconds from 0.000001 to 1, not '1\\x1b[2J'"},
        {{"--scene", "A", "--scene-file", "b.json"},
         "--scene and --scene-file cannot be used together"},
    };
    for (const auto& row : rows) EXPECT_EQ(parse(row.args).error, row.error) << row.args.back();
    // The smallest frame time the clock can count is accepted.
    EXPECT_EQ(parse({"--dt", "0.000001"}).error, "");
}

// Names such as llvmpipe, softpipe and swrast lead to Low, the last in capitals too. The word LLVM
// alone must not: the AMD row contains LLVM 15.0.6 and still gets High, as does an empty name.
TEST(GraphicsQuality, AFirstStartPicksLowForASoftwareRasteriserAndHighOtherwise) {
    const struct {
        const char* renderer;
        Quality picked;
    } rows[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", Quality::Low},
        {"softpipe", Quality::Low},
        {"Software Rasterizer (swrast)", Quality::Low},
        {"Mesa X11 SWRAST", Quality::Low},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Quality::High},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", Quality::High},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", Quality::High},
        {"virgl (Mesa Intel(R) Xe Graphics)", Quality::High},
        {"", Quality::High},
    };
    for (const auto& row : rows)
        EXPECT_EQ(quality_for_renderer(row.renderer), row.picked) << row.renderer;
    // Name and value must convert both ways without loss.
    for (Quality q : {Quality::Low, Quality::Medium, Quality::High})
        EXPECT_EQ(quality_from(to_string(q)), q);
}

TEST(CommandLine, HelpAndManPageComeFromTheOptionTable) {
    const std::string help = usage();
    const std::string man = man_page("1.2", "2026-01-02");
    EXPECT_NE(man.find(".TH HAULAGE 6 \"2026-01-02\" \"haulage 1.2\""), std::string::npos);
    for (const OptionSpec& o : option_table()) {
        SCOPED_TRACE(o.name);
        // An option with an alias is listed after two spaces as alias, comma, name. The alias may
        // be null, so it is tested before a string is made from it.
        EXPECT_NE(
            help.find(std::string("  ") + (o.alias ? std::string(o.alias) + ", " : "") + o.name),
            std::string::npos);
        // The man page writes each hyphen as \-, so --dt is looked for as \-\-dt.
        std::string roff_name;
        for (const char* c = o.name; *c; ++c) roff_name += *c == '-' ? "\\-" : std::string(1, *c);
        EXPECT_NE(man.find("\\fB" + roff_name + "\\fR"), std::string::npos);
    }
    for (const char* section : {"keys:", "files:", "environment:", "F11", "settings.json"})
        EXPECT_NE(help.find(section), std::string::npos) << section;
    for (const char* section : {".SH OPTIONS", ".SH KEYS", ".SH FILES", ".SH ENVIRONMENT"})
        EXPECT_NE(man.find(section), std::string::npos) << section;
    // Length is counted in bytes; 79 leaves the last column of an 80-column terminal free.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;  // fits a terminal
    EXPECT_TRUE(parse({"-h"}).options.help);
    // size_given tells a size that was asked for from the default one, which width and height
    // alone cannot show.
    EXPECT_TRUE(parse({"--size", "800x600"}).options.size_given);
    EXPECT_FALSE(parse({}).options.size_given);
}

}  // namespace
}  // namespace hl::app
