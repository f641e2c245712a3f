/*
 * Tests kdl::parse and kdl::parse_each on the values they read, the positions and reasons of their
 * errors, nesting limits and the lifetime of the text. Most tests go through parse_ok or
 * first_arg, which report a failed parse and carry on with an empty result. A document views its
 * source, so the texts here are literals or named strings that live at least as long as the
 * document read from them.
 */
#include "kdl/parse.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The caller keeps text alive for as long as the document is used. On failure the test is marked
// as failed and an empty document comes back, so callers assert the node count before indexing.
// The message calls error() only when the expectation fails, that is, when there is an error.
kdl::Document parse_ok(std::string_view text) {
    auto document = kdl::parse(text);
    EXPECT_TRUE(document) << text << " -> " << document.error().reason;
    return document ? std::move(*document) : kdl::Document{};
}

// The first argument of the first node; it lasts until the next call.
const kdl::Value& first_arg(std::string text) {
    // Both are static because the returned reference points into document, whose strings may in
    // turn view source. Assigning source leaves the previous document's views stale, which does no
    // harm as document is replaced before it is read again.
    static std::string source;
    static kdl::Document document;
    source = std::move(text);
    document = parse_ok(source);
    // Gives the function something to refer to when there is no argument; a local value would be
    // gone on return.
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
    EXPECT_EQ(std::get<std::string_view>(package.entries[0].value), "demo");
    EXPECT_EQ(package.entries[1].name, "version");
    EXPECT_EQ(kdl::decimal(std::get<kdl::Integer>(package.entries[1].value)), "1");
    EXPECT_EQ(std::get<bool>(package.entries[2].value), true);
    ASSERT_TRUE(package.children);
    // The semicolon ends the first dep, so the block holds two nodes.
    ASSERT_EQ(package.children->size(), 2u);
    const kdl::Node& tokio = (*package.children)[1];
    EXPECT_EQ(std::get<std::string_view>(tokio.entries[0].value), "tokio");
    // Arguments and properties share one list in source order, so optional=#null follows the
    // argument tokio at index 1.
    EXPECT_TRUE(std::holds_alternative<kdl::Null>(tokio.entries[1].value));
    EXPECT_EQ(std::get<kdl::Float>(tokio.entries[2].value).value, 0.5);
}

TEST(ParseTest, TellsNoChildrenBlockFromAnEmptyOne) {
    // A block behind /- counts as absent, so the last node has no children, whereas {} gives an
    // empty list.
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
    // The final a is an argument, not a property, so it must not affect the lookup of "a". The
    // earlier a=1 is still kept among the four entries; only property() prefers a=3.
    auto document = parse_ok("n a=1 b=2 a=3 a");
    ASSERT_EQ(document.nodes.size(), 1u);
    const kdl::Node& node = document.nodes[0];
    const kdl::Entry* a = kdl::property(node, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(kdl::decimal(std::get<kdl::Integer>(a->value)), "3");
    EXPECT_EQ(kdl::decimal(std::get<kdl::Integer>(kdl::property(node, "b")->value)), "2");
    EXPECT_EQ(kdl::property(node, "c"), nullptr);
    EXPECT_EQ(node.entries.size(), 4u);
}

struct IntegerCase {
    std::string text;
    std::string decimal;
    // The value modulo 2^64, in two's complement for negatives: 2^64 + 1 gives 1, and -(2^64 + 1)
    // gives the same bits as -1, which is UINT64_MAX.
    std::uint64_t low_bits;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IntegerCase. It labels a case with its source text.
void PrintTo(const IntegerCase& c, std::ostream* out) { *out << c.text; }

class IntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerTest, KeepsExactValueAndLowBits) {
    // A value of another kind makes std::get throw, which fails the test. The reference holds
    // through the checks because first_arg is not called again.
    const auto& integer = std::get<kdl::Integer>(first_arg("n " + GetParam().text));
    EXPECT_EQ(kdl::decimal(integer), GetParam().decimal);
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
    std::string decimal = kdl::decimal(integer);
    EXPECT_EQ(decimal.size(), 362u);
    EXPECT_EQ(decimal.substr(0, 6), "172184");
    // Index 359 of 362 digits leaves the last three.
    EXPECT_EQ(decimal.substr(359), "375");
    EXPECT_EQ(integer.low_bits, UINT64_MAX);
}

TEST(ParseTest, ReadsAMegabyteIntegerInLinearTime) {
    // A one followed by 2^20 zeros: the lowest 16 hexadecimal digits are zero, hence the low_bits
    // of 0 expected below.
    std::string digits = "1" + std::string(1 << 20, '0');
    auto start = std::chrono::steady_clock::now();
    const auto& integer = std::get<kdl::Integer>(first_arg("n -0x" + digits));
    // Taken before the checks, so only building the text, parsing it and fetching the argument are
    // timed. The digits are compared as written in hexadecimal, without calling decimal().
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(integer.low_bits, 0u);
    EXPECT_EQ(integer.digits, digits);
    EXPECT_TRUE(integer.negative);
    // Linear reading takes milliseconds; converting the value to decimal would take many seconds.
    EXPECT_LT(elapsed.count(), 10.0);
}

TEST(ParseTest, KeepsFloatValueAndText) {
    // The normalised text drops underscores and a leading plus, writes the exponent with a capital
    // E and gives it a sign: 1e10 becomes 1E+10. The text stays exact where the double cannot:
    // 1.23E+1000 reads as infinity and 1.23E-1000 as zero.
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
    // NaN is unequal to itself, so it cannot go through the EXPECT_EQ in the loop.
    EXPECT_TRUE(std::isnan(std::get<kdl::Float>(first_arg("n #nan")).value));
}

// Writes the openings first and then the closings: two levels of "a{" and "}" give "a{a{}}". An
// empty close leaves each level open.
std::string nested(std::string_view open, std::string_view close, std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += open;
    for (std::size_t i = 0; i < levels; ++i) text += close;
    return text;
}

TEST(ParseTest, LimitsChildrenNesting) {
    std::string deepest = nested("a{", "}", kdl::kMaxDepth);
    EXPECT_TRUE(kdl::parse(deepest));
    // One level too many, then far too many: closed, left open, and behind /-. The expected reason
    // is the same for each, so the limit has to be hit on the way in, before a missing brace is
    // noticed, and must also hold for discarded nodes.
    for (const std::string& text : {nested("a{", "}", kdl::kMaxDepth + 1), nested("a{", "}", 100'000),
                                    nested("a{", "", 100'000), "/-" + nested("a{", "}", 100'000)}) {
        auto document = kdl::parse(text);
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error().reason, "children blocks nested too deeply");
        // Each "a{" takes two columns, so 1000 levels fill columns 1 to 2000. The next a stands at
        // 2001 and the offending brace at 2002, or two further on after "/-".
        EXPECT_EQ(document.error().column, 2 * kdl::kMaxDepth + 2 + (text.starts_with("/-") ? 2 : 0));
    }
}

TEST(ParseTest, ReadsDeeplyNestedBlockComments) {
    // Far deeper than kMaxDepth, which limits children blocks and not comments.
    std::string comments = nested("/*", "*/", 100'000);
    // Named because parse refuses a temporary std::string.
    std::string before_node = comments + "node";
    auto closed = kdl::parse(before_node);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->nodes.size(), 1u);
    auto unclosed = kdl::parse(std::string_view(comments).substr(0, comments.size() - 2));
    ASSERT_FALSE(unclosed);
    EXPECT_EQ(unclosed.error().reason, "unclosed block comment");
}

struct ErrorCase {
    std::string text;
    // Both count from 1, and columns count code points: in the case with é, which takes two bytes,
    // 0x stands at column 7. A CRLF counts as one line break. An unclosed string or block is
    // reported where it opens, and bad indentation at the opening quotes, not at the offending
    // line.
    std::size_t line, column;
    std::string reason;
};

// PrintToString quotes and escapes the text, as some cases hold newlines or bytes that are not
// valid UTF-8.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class ErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, PointsAtTheFault) {
    auto document = kdl::parse(GetParam().text);
    // Has to stop the test on success, since error() may be called only when there is no value.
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
    // The words are tried as arguments, property values, property names, node names and type
    // annotations, and inside a children block.
    for (std::string_view text :
         {"n true",   "n false", "n null",  "n k=true", "n k=false",  "n k=null",    "true",
          "false 1",  "null",    "(true)n", "(null)n",  "n (false)1", "n k=(null)1", "n true=1",
          "n null=1", "n inf",   "n -inf",  "n nan",    "inf",        "(nan)n",      "n { false }"}) {
        EXPECT_FALSE(kdl::parse(text)) << text;
    }
    // Accepted neighbours of the rejected forms: a keyword with its hash, a quoted string, and an
    // identifier that merely begins with a keyword.
    auto quoted = parse_ok("n #true \"false\" truex k=#null");
    ASSERT_EQ(quoted.nodes.size(), 1u);
    EXPECT_EQ(quoted.nodes[0].entries.size(), 4u);
}

TEST(ParseTest, AcceptsTheVersionMarkerAndBom) {
    for (std::string_view text :
         {"/- kdl-version 2\nnode 1\n", "\xEF\xBB\xBF/- kdl-version 2\nnode 1\n", "\xEF\xBB\xBFnode 1"}) {
        auto document = parse_ok(text);
        // The version marker is itself a node behind /-, so it leaves nothing in the document and
        // only node remains.
        ASSERT_EQ(document.nodes.size(), 1u) << text;
        EXPECT_EQ(document.nodes[0].name, "node");
    }
    auto after_bom = kdl::parse("\xEF\xBB\xBFn \"");
    ASSERT_FALSE(after_bom);
    // The BOM takes up no column: n is at 1 and the unclosed quote at 3.
    EXPECT_EQ(after_bom.error().column, 3u);
}

TEST(ParseTest, ReadsEveryStringForm) {
    auto document = parse_ok(
        "n \"a\\tb\\u{1F600}\\\n     c\" #\"raw\\n\"# ##\"say \"#hi\"#\"## \"\"\"\n"
        "    one\n"
        "      two\\n\n"
        "\n"
        "    \"\"\" #\"\"\"\n  x\\\n  \"\"\"# ü-ident");
    ASSERT_EQ(document.nodes.size(), 1u);
    const auto& entries = document.nodes[0].entries;
    ASSERT_EQ(entries.size(), 6u);
    // The backslash before the newline swallows it and the five spaces that follow. The literal is
    // split because "\x80c" would be read as a single hexadecimal escape.
    EXPECT_EQ(std::get<std::string_view>(entries[0].value),
              "a\tb\xF0\x9F\x98\x80"
              "c");
    EXPECT_EQ(std::get<std::string_view>(entries[1].value), "raw\\n");
    // The string opens with two hashes, so a quote with a single hash does not close it.
    EXPECT_EQ(std::get<std::string_view>(entries[2].value), "say \"#hi\"#");
    // Four spaces of indentation come off, leaving two before "two". One of the final newlines is
    // the \n escape, resolved after the indentation is removed; the other comes from the blank
    // line.
    EXPECT_EQ(std::get<std::string_view>(entries[3].value), "one\n  two\n\n");
    // In a raw string a backslash at the end of a line is content and does not join lines.
    EXPECT_EQ(std::get<std::string_view>(entries[4].value), "x\\");
    EXPECT_EQ(std::get<std::string_view>(entries[5].value), "ü-ident");
}

// Each visited node as "name(arguments){children}", written while the node is still alive.
std::string describe(const kdl::Node& node) {
    // Copies the name, because the node and what it views are gone once visit returns.
    std::string out(node.name);
    for (const kdl::Entry& entry : node.entries) {
        // Only string values are written; numbers, booleans and nulls are passed over.
        if (const auto* text = std::get_if<std::string_view>(&entry.value)) out.append(" ").append(*text);
    }
    // Keeps a node without a block, "e", apart from one with an empty block, "d{}".
    if (!node.children) return out;
    out += "{";
    for (const kdl::Node& child : *node.children) out += describe(child) + ";";
    return out + "}";
}

TEST(ParseEachTest, HandsOverEachTopLevelNodeInOrder) {
    std::vector<std::string> seen;
    auto result = kdl::parse_each("a x \"e\\u{73}c\"\n/-skipped { y }\nb { c \"q\\n\"; d {} }\ne",
                                  [&seen](const kdl::Node& node) { seen.push_back(describe(node)); });
    ASSERT_TRUE(result) << result.error().reason;
    EXPECT_EQ(seen, (std::vector<std::string>{"a x esc", "b{c q\n;d{};}", "e"}));
}

TEST(ParseEachTest, ReportsASyntaxErrorAfterTheNodesBeforeIt) {
    std::vector<std::string> seen;
    auto visit = [&seen](const kdl::Node& node) { seen.push_back(describe(node)); };
    auto late = kdl::parse_each("a\nb { c }\nd \"open", visit);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().line, 3u);
    EXPECT_EQ(late.error().column, 3u);
    EXPECT_EQ(late.error().reason, "unclosed string");
    // Nodes completed before the fault have already been visited. The unfinished d is not handed
    // over.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b{c;}"}));

    seen.clear();
    auto invalid = kdl::parse_each("a\nb \"\xFF\"", visit);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().reason, "invalid UTF-8");
    // Invalid UTF-8 is found before any node is handed over, so not even a, which precedes the bad
    // byte, is visited.
    EXPECT_TRUE(seen.empty());
}

// Tells whether parse can be called with a T. Forwarding restores the value category that the
// named parameter loses: std::string becomes an rvalue and selects the deleted overload, which
// makes the expression invalid and the result false, while std::string& converts to a string_view.
template <typename T>
constexpr bool kParses = requires(T text) {
    kdl::parse(std::forward<T>(text));
};

// The checks happen at compile time, so a regression breaks the build rather than a test run.
TEST(ParseTest, RefusesATemporaryStringThatTheDocumentWouldOutlive) {
    static_assert(kParses<std::string&>);
    static_assert(kParses<std::string_view>);
    static_assert(!kParses<std::string>);
}

}  // namespace
