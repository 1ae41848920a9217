// The scene loader's document: the fast parser and the checking parser must
// give the same values (types, bits, order) for every text both accept, and
// what only the checking parser takes must still read as it always did.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "platform/scene/scene_impl.h"

namespace hl::scene {
namespace {

/// The document as text that shows every distinction a reader can make:
/// the type, the exact bits of a float, keys and their order.
std::string shape(const Json& v) {
    switch (v.type()) {
        case Json::Type::Null:
            return "null";
        case Json::Type::Bool:
            return v.boolean() ? "true" : "false";
        case Json::Type::Integer:
            return "i" + std::to_string(v.integer());
        case Json::Type::Unsigned:
            return "u" + std::to_string(v.unsigned_integer());
        case Json::Type::Float:
            return "f" + std::to_string(std::bit_cast<std::uint64_t>(v.number()));
        case Json::Type::String:
            return "s'" + std::string(v.str()) + "'";
        case Json::Type::Array: {
            std::string out = "[";
            for (const Json& e : v) out += shape(e) + ",";
            return out + "]";
        }
        case Json::Type::Object: {
            std::string out = "{";
            for (const Json& m : v) out += "'" + std::string(m.key()) + "':" + shape(m) + ",";
            return out + "}";
        }
    }
    return "?";
}

std::string checked(std::string_view text) {
    std::vector<SceneError> errors;
    Problems problems("t.json", errors, 0);
    JsonDoc doc;
    EXPECT_TRUE(read_json_checked(text, doc, problems)) << text;
    EXPECT_TRUE(errors.empty()) << text;
    return shape(doc.root());
}

std::string fast(std::string_view text) {
    JsonDoc doc;
    EXPECT_TRUE(fast_parse(text, doc)) << text;
    return shape(doc.root());
}

std::string wide_object(int keys, const std::string& last) {
    std::string s = "{";
    for (int i = 0; i < keys; ++i)
        s += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    return s + last + "}";
}

TEST(SceneJson, BothParsersGiveTheSameValues) {
    const std::string cases[] = {
        // integers: negative ones signed, the rest unsigned, as the readers tell them apart
        "[0, -0, 1, -1, 9223372036854775807, -9223372036854775808, 9223372036854775808, "
        "18446744073709551615]",
        // floats to the bit, a subnormal, a signed zero, and one that rounds
        "[0.1, 1.5, -0.0, 1.7976931348623157e308, 2.5e3, 0.30000000000000004, "
        "3.14159265358979323846264338327950288]",
        "[1e-320]",
        "[5e-324]",
        "[2.2250738585072014e-308]",
        // strings: escapes, a NUL, unicode in both spellings, empty
        R"(["a\"b\\c\/d\b\f\n\r\t", "\u0000x", "\u00e9\ud83d\ude00", "é😀", ""])",
        // keys keep their order; odd keys; empty and nested containers
        R"({"z": 1, "a": {"": [], "~/": {}}, "m": [[], [{}], null, true, false]})",
        // an object large enough that keys are checked through a set
        wide_object(40, "\"last\": \"x\""),
        "  \t\r\n 7 \n",
        // deep nesting
        std::string(3000, '[') + std::string(3000, ']'),
    };
    for (const std::string& text : cases) EXPECT_EQ(fast(text), checked(text)) << text;
}

TEST(SceneJson, WhatOnlyTheCheckingParserTakesReadsAsBefore) {
    struct Row {
        const char* why;
        std::string text;
        const char* shape;
    };
    const Row rows[] = {
        {"a byte-order mark is skipped", "\xEF\xBB\xBF[1]", "[u1,]"},
        {"an integer beyond 64 bits becomes a float", "[18446744073709551616]",
         "[f4895412794951729152,]"},
        {"and so does one below the smallest signed one", "[-9223372036854775809]",
         "[f14114281232179134464,]"},
        {"a number too small for a double is 0", "[1e-400]", "[f0,]"},
        {"a NUL byte ends the text, as it always did", std::string("[1]\0x", 5), "[u1,]"},
    };
    for (const Row& r : rows) {
        std::vector<SceneError> errors;
        Problems problems("t.json", errors, 0);
        JsonDoc doc;
        EXPECT_TRUE(read_json(r.text, doc, problems)) << r.why;
        EXPECT_TRUE(errors.empty()) << r.why;
        EXPECT_EQ(shape(doc.root()), r.shape) << r.why;
    }
}

TEST(SceneJson, WhatTheCheckingParserRefusesStaysRefused) {
    const std::pair<std::string, const char*> rows[] = {
        {R"(["\udc00"])", "an escaped lone low surrogate"},
        {R"(["\ud800x"])", "an escaped lone high surrogate"},
        {"[1e400]", "a number too large for a double"},
        {"[1] [2]", "a second document"},
        {"\"\xC0\xAF\"", "an overlong UTF-8 sequence"},
        {"\"\xED\xA0\x80\"", "a surrogate written as UTF-8"},
    };
    for (const auto& [text, why] : rows) {
        std::vector<SceneError> errors;
        Problems problems("t.json", errors, 0);
        JsonDoc doc;
        EXPECT_FALSE(read_json(text, doc, problems)) << why;
        ASSERT_EQ(errors.size(), 1u) << why;
        EXPECT_EQ(errors[0].message.rfind("not valid JSON: ", 0), 0u) << errors[0].message;
    }
}

TEST(SceneJson, AKeyGivenTwiceKeepsItsPlaceTakesTheLaterValueAndIsNamed) {
    struct Row {
        std::string text;
        const char* shape;
        const char* pointer;
    };
    const Row rows[] = {
        {R"({"a": 1, "b": 2, "a": [3]})", "{'a':[u3,],'b':u2,}", "/a"},
        {R"([0, {"x": {"y": 1, "y": {"z": 2}}}])", "[u0,{'x':{'y':{'z':u2,},},},]", "/1/x/y"},
    };
    for (const Row& r : rows) {
        JsonDoc unused;
        EXPECT_FALSE(fast_parse(r.text, unused)) << r.text;
        std::vector<SceneError> errors;
        Problems problems("t.json", errors, 0);
        JsonDoc doc;
        EXPECT_TRUE(read_json(r.text, doc, problems)) << r.text;
        EXPECT_EQ(shape(doc.root()), r.shape) << r.text;
        ASSERT_EQ(errors.size(), 1u) << r.text;
        EXPECT_EQ(errors[0].pointer, r.pointer) << r.text;
    }
    // Past 32 keys the builder keeps them in a set; the later value still wins in place.
    std::vector<SceneError> errors;
    Problems problems("t.json", errors, 0);
    JsonDoc doc;
    EXPECT_TRUE(read_json(wide_object(40, "\"k3\": \"again\""), doc, problems));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text(), "t.json: /k3: the key \"k3\" is given twice in this object");
    EXPECT_EQ(doc.root().size(), 40u);
    EXPECT_EQ(doc.root()[3].str(), "again");
}

TEST(SceneJson, ValuesAreShownAsTheCheckingParserWroteThem) {
    const std::pair<const char*, const char*> rows[] = {
        {"1.50", "1.5"},
        {"1e100", "1e+100"},
        {"100.0", "100.0"},
        {"-0.0", "-0.0"},
        {"-7", "-7"},
        {"18446744073709551615", "18446744073709551615"},
        {"\"a\\nb\"", "\"a\\nb\""},
        {"[1]", "an array"},
        {"{}", "an object"},
        {"null", "null"},
        {"false", "false"},
    };
    for (const auto& [text, shown] : rows) {
        JsonDoc doc;
        ASSERT_TRUE(fast_parse(text, doc)) << text;
        EXPECT_EQ(describe_value(doc.root()), shown) << text;
    }
    EXPECT_EQ(describe_string(std::string(80, 'x')), "\"" + std::string(55, 'x') + "...\"");
}

}  // namespace
}  // namespace hl::scene
