#include <gtest/gtest.h>

#include <random>
#include <string>

#include "game/online/json.h"

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string ReadString(const std::string& literal, bool* ok) {
    const char* cursor = literal.c_str();
    std::string out;
    *ok = ParseString(cursor, out);
    return out;
}

struct ParseCase {
    std::string text;
    bool ok;
    int type;             // checked when ok
    std::string content;  // text of the value, checked when ok
};

}  // namespace

TEST(JsonReader, DocumentTable) {
    const ParseCase cases[] = {
        {"", false, 0, ""},
        {"   \t\r\n", false, 0, ""},
        {" 42 ", true, JsonNumber, "42"},
        {"\"s\" x", false, 0, ""},
        {std::string("1\0x", 3), true, JsonNumber, "1"},
        {"{}", true, JsonObject, ""},
        {"[ ]", true, JsonArray, ""},
        {"[1,]", false, 0, ""},
        {"[,1]", false, 0, ""},
        {"{,}", false, 0, ""},
        {"[1 2]", false, 0, ""},
        {"[1}", false, 0, ""},
        {"[", false, 0, ""},
        {"{\"a\":1", false, 0, ""},
        {"{\"a\":1,}", false, 0, ""},
        {"{\"a\" 1}", false, 0, ""},
        {"{\"a\":}", false, 0, ""},
        {"{\"a\":1 \"b\":2}", false, 0, ""},
        {"{\"a\":1]", false, 0, ""},
        {"{a:1}", false, 0, ""},
        {"nul", true, JsonNumber, "nul"},
        {"True", true, JsonNumber, "True"},
        {"1:2", true, JsonNumber, "1:2"},
        {"null", true, JsonNull, ""},
        {"true", true, JsonBool, "true"},
        {"false", true, JsonBool, "false"},
        {"\v1", true, JsonNumber, "\v1"},  // a vertical tab is no whitespace
        {"[1[2]]", false, 0, ""},
        {Repeat("[", 32) + "1" + Repeat("]", 32), true, JsonArray, ""},
        {Repeat("[", 33) + "1" + Repeat("]", 33), false, 0, ""},
        {Repeat("[", 33) + Repeat("]", 33), true, JsonArray, ""},
        {Repeat("[", 34) + Repeat("]", 34), false, 0, ""},
        {Repeat("{\"k\":", 32) + "1" + Repeat("}", 32), true, JsonObject, ""},
        {Repeat("{\"k\":", 33) + "1" + Repeat("}", 33), false, 0, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        Json value;
        const bool ok = ParseJson(c.text, value);
        EXPECT_EQ(ok, c.ok);
        if (ok && c.ok) {
            EXPECT_EQ(value.type, c.type);
            EXPECT_EQ(value.text, c.content);
        }
    }
}

TEST(JsonReader, TokensAndMembers) {
    Json value;
    ASSERT_TRUE(ParseJson("[01, -0, 1e999, .5, abc]", value));
    const char* tokens[] = {"01", "-0", "1e999", ".5", "abc"};
    ASSERT_EQ(value.items.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(value.items[i].type, JsonNumber);
        EXPECT_EQ(value.items[i].text, tokens[i]);
    }
    EXPECT_EQ(&value[size_t{5}], &gNoJson);
    EXPECT_EQ(value[size_t{4}].text, "abc");

    ASSERT_TRUE(ParseJson("[1[2]", value));
    ASSERT_EQ(value.items.size(), 1u);
    EXPECT_EQ(value.items[0].text, "1[2");

    ASSERT_TRUE(ParseJson("{\"a\":1,\"a\":2}", value));
    ASSERT_EQ(value.keys.size(), 2u);
    EXPECT_EQ(value["a"].text, "1");
    EXPECT_EQ(&value["A"], &gNoJson);

    // Lookups in anything but an object find nothing.
    for (const char* text : {"[1,2,3]", "\"a\"", "7"}) {
        ASSERT_TRUE(ParseJson(text, value));
        EXPECT_EQ(&value["a"], &gNoJson);
    }
    ASSERT_TRUE(ParseJson("[1,2,3]", value));
    EXPECT_EQ(&value[size_t{5}], &gNoJson);

    // Nested members and a key with a NUL byte in it.
    ASSERT_TRUE(ParseJson("{\"cmd\":\"play\",\"args\":{\"kind\":\"builtin\",\"index\":2},\"k\\u0000x\":3}", value));
    EXPECT_EQ(value["args"]["index"].text, "2");
    EXPECT_EQ(value["args"]["kind"].type, JsonString);
    EXPECT_EQ(&value["k"], &gNoJson);
    EXPECT_EQ(value.keys[2], std::string("k\0x", 3));
}

TEST(JsonReader, MovesLeaveTheSourceEmpty) {
    Json value;
    ASSERT_TRUE(ParseJson("{\"a\":[1,2],\"b\":\"text\"}", value));
    Json moved(std::move(value));
    EXPECT_TRUE(value.items.empty());
    EXPECT_TRUE(value.keys.empty());
    EXPECT_TRUE(value.text.empty());
    EXPECT_EQ(moved["b"].text, "text");
    Json target;
    target = std::move(moved);
    EXPECT_TRUE(moved.items.empty());
    EXPECT_EQ(target["a"].items.size(), 2u);
    EXPECT_EQ(gNoJson.type, JsonNull);
    EXPECT_TRUE(gNoJson.items.empty());
}

TEST(JsonReader, StringEscapes) {
    struct Case {
        std::string literal;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"\"\\u00e9\"", true, "\xC3\xA9"},
        {"\"\\ud83d\\ude00\"", true, "\xF0\x9F\x98\x80"},
        {"\"\\ud83d\"", true, "\xED\xA0\xBD"},
        {"\"\\ud800\\u0041\"", true, "\xE2\x91\x81"},
        {"\"\\udc00x\"", true, "\xED\xB0\x80x"},
        {"\"\\u0000\"", true, std::string("\0", 1)},
        {"\"\\q\\\"\\\\\\/\"", true, "q\"\\/"},
        {"\"\\b\\f\\n\\r\\t\"", true, "\x08\x0C\x0A\x0D\x09"},
        {"\"a\nb\tc\"", true, "a\nb\tc"},
        {"\"\\u12\"", false, ""},
        {"\"\\u123", false, ""},
        {"\"open", false, ""},
        {"\"\\", false, ""},
        {"x\"", false, ""},
        // strtoul rules: blanks, signs and a 0x prefix; stops at a non-digit.
        {"\"\\u 41z\"", true, "A"},
        {"\"\\u0x41\"", true, "A"},
        {"\"\\u-001\"", true, std::string("\xFF\xBF\xBF\xBF", 4)},
        {"\"\\uzzzz\"", true, std::string("\0", 1)},
        {"\"\\u4G00\"", true, "\x04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        bool ok = false;
        const std::string bytes = ReadString(c.literal, &ok);
        EXPECT_EQ(ok, c.ok);
        if (ok && c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    // The cursor ends just behind the closing quote.
    const std::string text = "\"ab\":1";
    const char* cursor = text.c_str();
    std::string out;
    ASSERT_TRUE(ParseString(cursor, out));
    EXPECT_EQ(*cursor, ':');
}

TEST(JsonReader, ParseValueLeavesCursorBehindValue) {
    const std::string text = "  [1, 2] tail";
    const char* cursor = text.c_str();
    Json value;
    ASSERT_TRUE(ParseValue(cursor, value, 0));
    EXPECT_STREQ(cursor, " tail");
    const std::string deep = "[1]";
    cursor = deep.c_str();
    EXPECT_FALSE(ParseValue(cursor, value, 33));
    EXPECT_EQ(cursor, deep.c_str());
    EXPECT_TRUE(ParseValue(cursor, value, 31));
    cursor = deep.c_str();
    EXPECT_FALSE(ParseValue(cursor, value, 32));
}

TEST(JsonQuoting, Cases) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\"b", "\"a\\\"b\""},
        {"\n", "\"\\u000a\""},
        {"", "\"\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"\\", "\"\\\\\""},
        {"\x1F", "\"\\u001f\""},
        {"\x7F\x80\xFF", "\"\x7F\x80\xFF\""},
        {"plain text/", "\"plain text/\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.first), c.second);
}

TEST(JsonQuoting, ReadsBackAsTheSameBytes) {
    std::mt19937 rng(44);
    for (int round = 0; round < 2000; ++round) {
        std::string s(rng() % 64, '\0');
        for (char& c : s) c = static_cast<char>(rng() & 0xFF);
        const std::string quoted = JsonQuote(s);
        const char* cursor = quoted.c_str();
        std::string back;
        ASSERT_TRUE(ParseString(cursor, back));
        EXPECT_EQ(back, s);
        EXPECT_EQ(cursor, quoted.c_str() + quoted.size());
        Json value;
        ASSERT_TRUE(ParseJson("{\"k\":" + quoted + "}", value));
        EXPECT_EQ(value["k"].text, s);
    }
}
