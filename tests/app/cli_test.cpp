#include <gtest/gtest.h>

#include "app/cli.h"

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

}  // namespace
}  // namespace hl::app
