#include "app/cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace hl::app {
namespace {

ParseResult parse(std::vector<const char*> args) {
    args.insert(args.begin(), "haulage");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, AcceptsTheDocumentedOptions) {
    auto r = parse({"--headless", "--seconds", "2.5", "--dt", "0.01", "--journal", "j.jsonl", "--prefs", "p.json",
                    "--scene", "Gameplay", "--size", "800x600"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_DOUBLE_EQ(r.options.seconds, 2.5);
    EXPECT_DOUBLE_EQ(r.options.dt, 0.01);
    EXPECT_EQ(r.options.journal, "j.jsonl");
    EXPECT_EQ(r.options.prefs, "p.json");
    EXPECT_EQ(r.options.scene, "Gameplay");
    EXPECT_EQ(r.options.width, 800);
    EXPECT_EQ(r.options.height, 600);
    auto v = parse({"--validate", "a.json", "b.json", "--headless"});
    EXPECT_EQ(v.options.validate_files, (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_TRUE(v.options.headless);
}

TEST(CommandLine, RejectsBadInputWithAReason) {
    struct Row {
        std::vector<const char*> args;
        const char* error;
    };
    std::vector<Row> rows = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--seconds", "-1"}, "--seconds wants a number of seconds >= 0, not '-1'"},
        {{"--seconds", "1s"}, "--seconds wants a number of seconds >= 0, not '1s'"},
        {{"--dt", "0"}, "--dt wants a frame time in seconds (0 < dt <= 1), not '0'"},
        {{"--size", "big"}, "--size wants WIDTHxHEIGHT such as 1280x720, not 'big'"},
        {{"--size", "10x10"}, "--size wants WIDTHxHEIGHT such as 1280x720, not '10x10'"},
        {{"--scene", "A", "--scene-file", "b.json"}, "--scene and --scene-file cannot be used together"},
    };
    for (const auto& row : rows) EXPECT_EQ(parse(row.args).error, row.error);
}

TEST(CommandLine, HelpAndManPageComeFromTheOptionTable) {
    const std::string help = usage();
    const std::string man = man_page("1.2", "2026-01-02");
    EXPECT_NE(man.find(".TH HAULAGE 6 \"2026-01-02\" \"haulage 1.2\""), std::string::npos);
    for (const OptionSpec& o : option_table()) {
        SCOPED_TRACE(o.name);
        EXPECT_NE(
            help.find(std::string("  ") + (o.alias ? std::string(o.alias) + ", " : "") + o.name),
            std::string::npos);
        std::string roff_name;
        for (const char* c = o.name; *c; ++c) roff_name += *c == '-' ? "\\-" : std::string(1, *c);
        EXPECT_NE(man.find("\\fB" + roff_name + "\\fR"), std::string::npos);
    }
    for (const char* section : {"keys:", "files:", "environment:", "F11", "settings.json"})
        EXPECT_NE(help.find(section), std::string::npos) << section;
    for (const char* section : {".SH OPTIONS", ".SH KEYS", ".SH FILES", ".SH ENVIRONMENT"})
        EXPECT_NE(man.find(section), std::string::npos) << section;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;  // fits a terminal
    EXPECT_TRUE(parse({"-h"}).options.help);
    EXPECT_TRUE(parse({"--size", "800x600"}).options.size_given);
    EXPECT_FALSE(parse({}).options.size_given);
}

}  // namespace
}  // namespace hl::app
