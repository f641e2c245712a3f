#include "kdl/parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

kdl::Document parse_ok(std::string_view text) {
    auto document = kdl::parse(text);
    EXPECT_TRUE(document) << text << " -> " << document.error().reason;
    return document ? *document : kdl::Document{};
}

const kdl::Value& first_arg(std::string_view text) {
    static kdl::Document document;
    document = parse_ok(text);
    static const kdl::Value kNone;
    if (document.nodes.empty() || document.nodes[0].entries.empty()) return kNone;
    return document.nodes[0].entries[0].value;
}

TEST(ParseTest, ReadsAnOrdinaryDocument) {
    auto document = parse_ok(
        "// a comment\n"
        "(kind)package \"demo\" version=1 /* inline */ enabled=#true {\n"
        "    dep serde; dep tokio optional=#null ratio=0.5\n"
        "}\n");
    ASSERT_EQ(document.nodes.size(), 1u);
    const kdl::Node& package = document.nodes[0];
    EXPECT_EQ(package.type, "kind");
    EXPECT_EQ(package.name, "package");
    ASSERT_EQ(package.entries.size(), 3u);
    EXPECT_EQ(std::get<std::string>(package.entries[0].value), "demo");
    EXPECT_EQ(package.entries[1].name, "version");
    EXPECT_EQ(std::get<kdl::Integer>(package.entries[1].value).decimal, "1");
    EXPECT_EQ(std::get<bool>(package.entries[2].value), true);
    ASSERT_TRUE(package.children);
    ASSERT_EQ(package.children->size(), 2u);
    const kdl::Node& tokio = (*package.children)[1];
    EXPECT_EQ(std::get<std::string>(tokio.entries[0].value), "tokio");
    EXPECT_TRUE(std::holds_alternative<kdl::Null>(tokio.entries[1].value));
    EXPECT_EQ(std::get<kdl::Float>(tokio.entries[2].value).value, 0.5);
}

TEST(ParseTest, TellsNoChildrenBlockFromAnEmptyOne) {
    auto document = parse_ok("none\nempty {}\nspaced {\n}\ndashed /-{ child }\n");
    ASSERT_EQ(document.nodes.size(), 4u);
    EXPECT_FALSE(document.nodes[0].children);
    ASSERT_TRUE(document.nodes[1].children);
    EXPECT_TRUE(document.nodes[1].children->empty());
    ASSERT_TRUE(document.nodes[2].children);
    EXPECT_TRUE(document.nodes[2].children->empty());
    EXPECT_FALSE(document.nodes[3].children);
}

TEST(ParseTest, PropertyIsTheRightmostOfItsName) {
    auto document = parse_ok("n a=1 b=2 a=3 a");
    const kdl::Node& node = document.nodes.at(0);
    const kdl::Entry* a = kdl::property(node, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::get<kdl::Integer>(a->value).decimal, "3");
    EXPECT_EQ(std::get<kdl::Integer>(kdl::property(node, "b")->value).decimal, "2");
    EXPECT_EQ(kdl::property(node, "c"), nullptr);
    EXPECT_EQ(node.entries.size(), 4u);
}

struct IntegerCase {
    std::string text;
    std::string decimal;
    std::uint64_t low_bits;
};

void PrintTo(const IntegerCase& c, std::ostream* out) { *out << c.text; }

class IntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerTest, KeepsExactValueAndLowBits) {
    const auto& integer = std::get<kdl::Integer>(first_arg("n " + GetParam().text));
    EXPECT_EQ(integer.decimal, GetParam().decimal);
    EXPECT_EQ(integer.low_bits, GetParam().low_bits);
}

INSTANTIATE_TEST_SUITE_P(
    Integers, IntegerTest,
    testing::Values(IntegerCase{"0", "0", 0}, IntegerCase{"-0", "0", 0}, IntegerCase{"+007", "7", 7},
                    IntegerCase{"1_000_", "1000", 1000}, IntegerCase{"-1", "-1", UINT64_MAX},
                    IntegerCase{"18446744073709551615", "18446744073709551615", UINT64_MAX},
                    IntegerCase{"18446744073709551617", "18446744073709551617", 1},
                    IntegerCase{"-9223372036854775808", "-9223372036854775808", 0x8000000000000000},
                    IntegerCase{"-18446744073709551617", "-18446744073709551617", UINT64_MAX},
                    IntegerCase{"0xff", "255", 255}, IntegerCase{"-0x10", "-16", 0 - std::uint64_t{16}},
                    IntegerCase{"0o777", "511", 511}, IntegerCase{"0b1_0000_0000", "256", 256},
                    IntegerCase{"0xFFFF_FFFF_FFFF_FFFF", "18446744073709551615", UINT64_MAX},
                    IntegerCase{"0xABCDEF0123456789abcdef", "207698809136909011942886895",
                                0x0123456789abcdef},
                    IntegerCase{"0x1_0000_0000_0000_0000_0000_0000_0000_0000",
                                "340282366920938463463374607431768211456", 0},
                    IntegerCase{"0o0000000000000000000000000001", "1", 1}));

TEST(ParseTest, ConvertsHugeHexadecimalIntegers) {
    // 16^300 - 1 has 362 decimal digits: 172184...375.
    const auto& integer = std::get<kdl::Integer>(first_arg("n 0x" + std::string(300, 'f')));
    EXPECT_EQ(integer.decimal.size(), 362u);
    EXPECT_EQ(integer.decimal.substr(0, 6), "172184");
    EXPECT_EQ(integer.decimal.substr(359), "375");
    EXPECT_EQ(integer.low_bits, UINT64_MAX);
}

TEST(ParseTest, KeepsFloatValueAndText) {
    struct Case {
        std::string text, normalised;
        double value;
    };
    for (const Case& c :
         {Case{"1e10", "1E+10", 1e10}, Case{"-1.5_0e-3", "-1.50E-3", -1.5e-3}, Case{"+2.25", "2.25", 2.25},
          Case{"1.23E+1000", "1.23E+1000", INFINITY}, Case{"-1.23E+1000", "-1.23E+1000", -INFINITY},
          Case{"1.23E-1000", "1.23E-1000", 0.0}, Case{"#inf", "#inf", INFINITY},
          Case{"#-inf", "#-inf", -INFINITY}}) {
        const auto& number = std::get<kdl::Float>(first_arg("n " + c.text));
        EXPECT_EQ(number.text, c.normalised) << c.text;
        EXPECT_EQ(number.value, c.value) << c.text;
    }
    EXPECT_TRUE(std::isnan(std::get<kdl::Float>(first_arg("n #nan")).value));
}

std::string nested(std::string_view open, std::string_view close, std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += open;
    for (std::size_t i = 0; i < levels; ++i) text += close;
    return text;
}

TEST(ParseTest, LimitsChildrenNesting) {
    EXPECT_TRUE(kdl::parse(nested("a{", "}", kdl::kMaxDepth)));
    for (const std::string& text : {nested("a{", "}", kdl::kMaxDepth + 1), nested("a{", "}", 100'000),
                                    nested("a{", "", 100'000), "/-" + nested("a{", "}", 100'000)}) {
        auto document = kdl::parse(text);
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error().reason, "children blocks nested too deeply");
        EXPECT_EQ(document.error().column, 2 * kdl::kMaxDepth + 2 + (text.starts_with("/-") ? 2 : 0));
    }
}

TEST(ParseTest, ReadsDeeplyNestedBlockComments) {
    auto closed = kdl::parse(nested("/*", "*/", 100'000) + "node");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->nodes.size(), 1u);
    std::string comments = nested("/*", "*/", 100'000);
    auto unclosed = kdl::parse(comments.substr(0, comments.size() - 2));
    ASSERT_FALSE(unclosed);
    EXPECT_EQ(unclosed.error().reason, "unclosed block comment");
}

struct ErrorCase {
    std::string text;
    std::size_t line, column;
    std::string reason;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class ErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, PointsAtTheFault) {
    auto document = kdl::parse(GetParam().text);
    ASSERT_FALSE(document) << GetParam().text;
    EXPECT_EQ(document.error().line, GetParam().line);
    EXPECT_EQ(document.error().column, GetParam().column);
    EXPECT_EQ(document.error().reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorTest,
    testing::Values(
        ErrorCase{"node \"open", 1, 6, "unclosed string"}, ErrorCase{"a\nb c=\n", 2, 5, "expected a value"},
        ErrorCase{"a\n  b 1x", 2, 5, "invalid number"},
        ErrorCase{"n \"\xC3\xA9\" 0x", 1, 7, "invalid hexadecimal number"},
        ErrorCase{"a\r\nb {", 2, 3, "unclosed children block"},
        ErrorCase{"a {\n}\n}", 3, 1, "unexpected '}' outside a children block"},
        ErrorCase{"a\"b\"", 1, 2, "expected whitespace before an argument or property"},
        ErrorCase{"n \"a\\qb\"", 1, 5, "invalid escape"},
        ErrorCase{"n {} 1", 1, 6, "arguments and properties must come before the children block"},
        ErrorCase{"n \"\xFF\"", 1, 4, "invalid UTF-8"}, ErrorCase{"n \xC0\x80", 1, 3, "invalid UTF-8"},
        ErrorCase{"n \xE2\x80\x8E", 1, 3, "U+200E may not appear literally"},
        ErrorCase{"n\n\xEF\xBB\xBF", 2, 1, "U+FEFF may not appear literally"},
        ErrorCase{"n \"\"\"\n  a\n b\n  \"\"\"", 1, 3,
                  "each line of a multi-line string must start with the closing line's indentation"}));

TEST(ParseTest, RejectsBareKeywordsEverywhere) {
    for (std::string_view text :
         {"n true",   "n false", "n null",  "n k=true", "n k=false",  "n k=null",    "true",
          "false 1",  "null",    "(true)n", "(null)n",  "n (false)1", "n k=(null)1", "n true=1",
          "n null=1", "n inf",   "n -inf",  "n nan",    "inf",        "(nan)n",      "n { false }"}) {
        EXPECT_FALSE(kdl::parse(text)) << text;
    }
    auto quoted = parse_ok("n #true \"false\" truex k=#null");
    EXPECT_EQ(quoted.nodes.at(0).entries.size(), 4u);
}

TEST(ParseTest, AcceptsTheVersionMarkerAndBom) {
    for (std::string_view text :
         {"/- kdl-version 2\nnode 1\n", "\xEF\xBB\xBF/- kdl-version 2\nnode 1\n", "\xEF\xBB\xBFnode 1"}) {
        auto document = parse_ok(text);
        ASSERT_EQ(document.nodes.size(), 1u) << text;
        EXPECT_EQ(document.nodes[0].name, "node");
    }
    auto after_bom = kdl::parse("\xEF\xBB\xBFn \"");
    ASSERT_FALSE(after_bom);
    EXPECT_EQ(after_bom.error().column, 3u);
}

TEST(ParseTest, ReadsEveryStringForm) {
    auto document = parse_ok(
        "n \"a\\tb\\u{1F600}\\\n     c\" #\"raw\\n\"# ##\"say \"#hi\"#\"## \"\"\"\n"
        "    one\n"
        "      two\\n\n"
        "\n"
        "    \"\"\" #\"\"\"\n  x\\\n  \"\"\"# ü-ident");
    const auto& entries = document.nodes.at(0).entries;
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(std::get<std::string>(entries[0].value),
              "a\tb\xF0\x9F\x98\x80"
              "c");
    EXPECT_EQ(std::get<std::string>(entries[1].value), "raw\\n");
    EXPECT_EQ(std::get<std::string>(entries[2].value), "say \"#hi\"#");
    EXPECT_EQ(std::get<std::string>(entries[3].value), "one\n  two\n\n");
    EXPECT_EQ(std::get<std::string>(entries[4].value), "x\\");
    EXPECT_EQ(std::get<std::string>(entries[5].value), "ü-ident");
}

}  // namespace
