// The content expression scanner and parser: tokens, grouping (shown through
// the printed tree), texts that do not parse, the shared cache, and texts from
// outside that must never crash or run away: deep nesting, long texts, bytes.

#include "base/core/expression/LXExpressionParser.h"
#include "base/core/expression/LXExpression.h"
#include "base/core/expression/LXExpressionToken.h"
#include "base/core/expression/LXVariableNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Collects token codes up to and including the end or unknown token. The scanner stays on those
// two, so without the break the loop would repeat them; the guard of 100 ends it should neither
// ever come. The expression is held in a local for as long as the parser works on it.
std::vector<int32_t> tokensOf(const std::string& text)
{
    Ref<LXExpression> expression = LXExpression::initWithExpressionString(text);
    LXExpressionParser parser(*expression);
    std::vector<int32_t> tokens;
    for (int guard = 0; guard < 100; ++guard) {
        int32_t token = parser.nextToken();
        tokens.push_back(token);
        if (token == LXTokenEnd || token == LXTokenUnknown)
            break;
    }
    return tokens;
}

// Prints the parsed tree with its parentheses, which makes the grouping visible. description()
// parses on demand, so no parse() call is needed, and a text that does not parse prints as an
// empty string.
std::string printed(const std::string& text)
{
    return LXExpression::initWithExpressionString(text)->description();
}

// Reserves the full length first, as callers build texts of up to a megabyte from pieces of a few
// bytes.
std::string repeated(std::string_view piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(Core_LXExpressionParser, ScansOperatorsLiteralsAndNamesIntoTokenCodes)
{
    struct Case {
        const char* text;
        std::vector<int32_t> tokens;
    };
    // A one-character operator has its character code, and a two-character one has the first code
    // times 256 plus the second: "!=" is 33 * 256 + 61 = 8509. Integers, floats, strings and names
    // give 48, 49, 65 and 97. A float needs a digit before its point, so "5." is one token but
    // ".5" is a point and an integer. An unknown character ends the list without a closing 0.
    const Case cases[] = {
        { "( ) , .", { 40, 41, 44, 46, 0 } },
        { "! * + - / < = >", { 33, 42, 43, 45, 47, 60, 61, 62, 0 } },
        { "!= *= += -= /= <= == >=", { 8509, 10813, 11069, 11581, 12093, 15421, 15677, 15933, 0 } },
        { "&& || & |", { 9766, 31868, 38, 124, 0 } },
        { "\t12\r\n1.5 5. \"a b\" name_1", { 48, 49, 49, 65, 97, 0 } },
        { "3abc", { 48, 97, 0 } },
        { ".5", { 46, 48, 0 } },
        { "a#b", { 97, 0xFFFF } },
        { "\x01", { 0xFFFF } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;
}

TEST(Core_LXExpressionParser, TheEndAndUnknownCharactersAreNeverConsumed)
{
    Ref<LXExpression> expression = LXExpression::initWithExpressionString("# x");
    LXExpressionParser parser(*expression);
    EXPECT_EQ(parser.nextToken(), LXTokenUnknown);
    // The same answer again, not the name x behind it: a caller that does not stop at an unknown
    // token would loop for ever.
    EXPECT_EQ(parser.nextToken(), LXTokenUnknown);

    Ref<LXExpression> empty = LXExpression::initWithExpressionString(" ");
    LXExpressionParser atEnd(*empty);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(atEnd.nextToken(), LXTokenEnd);
}

TEST(Core_LXExpressionParser, NumbersWrapAndFloatsAddTheirDigitsToTheWholePart)
{
    struct Case {
        const char* text;
        int32_t token;
        int32_t integer;
        double floating;
    };
    // Integers wrap at 32 bits: 4294967297 is 2^32 + 1 and reads as 1. For a float, intValue()
    // still gives the whole part, so "1.5" leaves 1 there and 1.5 in floatValue().
    const Case cases[] = {
        { "2147483648", LXTokenInteger, INT32_MIN, 0 },
        { "4294967297", LXTokenInteger, 1, 0 },
        { "1.5", LXTokenFloat, 1, 1.5 },
        { "5.", LXTokenFloat, 5, 5.0 },
        { "0.125", LXTokenFloat, 0, 0.125 },
    };
    for (const Case& c : cases) {
        Ref<LXExpression> expression = LXExpression::initWithExpressionString(c.text);
        LXExpressionParser parser(*expression);
        EXPECT_EQ(parser.nextToken(), c.token) << c.text;
        EXPECT_EQ(parser.intValue(), c.integer) << c.text;
        // The 0 in the integer rows is only a filler, so floatValue() is not looked at for them.
        if (c.token == LXTokenFloat) {
            EXPECT_DOUBLE_EQ(parser.floatValue(), c.floating) << c.text;
        }
    }
}

TEST(Core_LXExpressionParser, TokensDisplayAsTheirOperatorsOrPlaceholders)
{
    // A single & or | has a token code of its own but is no operator of the language, so it
    // displays like an unknown code.
    const std::pair<int32_t, const char*> cases[] = {
        { LXTokenEnd, "END" },
        { LXTokenPlus, "+" },
        { LXTokenLessOrEqual, "<=" },
        { LXTokenAnd, "&&" },
        { LXTokenOr, "||" },
        { LXTokenAmpersand, "???" },
        { LXTokenBar, "???" },
        { LXTokenInteger, "##" },
        { LXTokenFloat, "#.#" },
        { LXTokenString, "\"string\"" },
        { LXTokenName, "sym" },
        { LXTokenUnknown, "???" },
        { 12345, "???" },
    };
    for (const auto& [token, text] : cases)
        EXPECT_STREQ(LXStringForExpressionToken(token), text) << token;
}

TEST(Core_LXExpressionParser, OperatorsOfOneLevelGroupToTheRight)
{
    // The right operand takes in the rest of its level, so 1 - 2 - 3 means 1 - (2 - 3) = 2, not
    // -4. && and || share one level, and whichever comes first becomes the root. ! reaches over
    // arithmetic and comparisons but stops before && and ||, while a minus sign takes only the
    // next operand. Assignment does not chain: after "a = b" the rest is ignored.
    const std::pair<const char*, const char*> cases[] = {
        { "1 - 2 - 3", "(1 - (2 - 3))" },
        { "8 / 4 / 2", "(8 / (4 / 2))" },
        { "a - b + c", "(a - (b + c))" },
        { "a + b * 2", "(a + (b * 2))" },
        { "a || b && c", "(a || (b && c))" },
        { "a && b || c", "(a && (b || c))" },
        { "a < b < c", "(a < (b < c))" },
        { "!x == 1", "!(x == 1)" },
        { "!a + 1", "!(a + 1)" },
        { "!a && b", "(!a && b)" },
        { "-a * b", "(-a * b)" },
        { "a = b = c", "(a = b)" },
        { "x += y || z", "(x += (y || z))" },
        { "(a + b) * c", "((a + b) * c)" },
    };
    for (const auto& [text, tree] : cases)
        EXPECT_EQ(printed(text), tree) << text;
}

TEST(Core_LXExpressionParser, OperandsNamesAndCalls)
{
    // The literals true and false are read in any case, but function names are not: "Min(1)" is
    // the variable Min followed by ignored tokens. Commas between arguments are optional, spaces
    // around the points of a path are dropped, and floats print with six decimals.
    const std::pair<const char*, const char*> cases[] = {
        { "TRUE || False", "(true || false)" },
        { "True_x", "True_x" },
        { "player.town.level", "player.town.level" },
        { "player . level", "player.level" },
        { "self.level >= 3", "(self.level >= 3)" },
        { "min(1 2)", "min(1,2)" },
        { "max(1, 2, 3)", "max(1,2,3)" },
        { "min()", "min()" },
        { "Min(1)", "Min" }, // function names are case-sensitive: a variable
        { "count(player.pets) > 1", "(count(player.pets) > 1)" },
        { "\"\"", "\"\"" },
        { "\"abc", "\"abc\"" },
        { "1.5", "1.500000" },
        { "1.", "1.000000" },
        { "2147483648", "-2147483648" },
        { "--5", "--5" },
    };
    for (const auto& [text, tree] : cases)
        EXPECT_EQ(printed(text), tree) << text;
}

TEST(Core_LXExpressionParser, MissingOperandsAreEmptyAndTrailingTokensIgnored)
{
    // Parsing stops at the first token that cannot continue the expression and keeps what it has.
    // In "(1 2) + 3" that token is the 2, so even the addition is lost, and in "3 # 4" the unknown
    // character counts as trailing. A closing parenthesis may be missing, as "(1 + 2" shows.
    const std::pair<const char*, const char*> cases[] = {
        { "1 +", "(1 + )" },
        { "+", "+" },
        { "!", "!" },
        { "&& x", "( && x)" },
        { "1 2", "1" },
        { "a b", "a" },
        { "x == 1 junk", "(x == 1)" },
        { "(1 + 2", "(1 + 2)" },
        { "(1 2) + 3", "1" },
        { "3 # 4", "3" },
        { "(a))) + 1", "a" },
        { "true.x", "true" },
    };
    for (const auto& [text, tree] : cases)
        EXPECT_EQ(printed(text), tree) << text;
}

TEST(Core_LXExpressionParser, TextsThatDoNotParseGiveTheDefaultAndPrintNothing)
{
    // An unfinished call or path is an error, unlike a missing operand: "1 +" parses, but "1 +
    // min(1" fails as a whole although its left side is fine. Bytes outside ASCII refuse the text
    // too.
    const std::string cases[] = {
        "",
        "  \t\n",
        "()",
        ")",
        ", x",
        ".5",
        "& x",
        "| x",
        "#",
        "min(1,",
        "min(1",
        "min(,1)",
        "max(1 #)",
        "caf\xc3\xa9 > 1",
        "\x80",
        "player.",
        "items.2",
        "a.\"b\"",
        "a.(b)",
        "1 + min(1",
    };
    for (const std::string& text : cases) {
        Ref<LXExpression> expression = LXExpression::initWithExpressionString(text);
        EXPECT_FALSE(expression->parse()) << text;
        EXPECT_EQ(expression->description(), "") << text;
        // The defaults differ from what an empty result would read as (false, 0 and 0), so a value
        // that was really evaluated could not pass for one.
        EXPECT_TRUE(expression->boolValueWithDefault(true)) << text;
        EXPECT_EQ(expression->integerValueWithDefault(-7), -7) << text;
        EXPECT_EQ(expression->floatValueWithDefault(2.5f), 2.5f) << text;
        EXPECT_FALSE(expression->evaluate()) << text;
    }
}

TEST(Core_LXExpressionParser, NamesAndLiteralsKeepAtMost127Characters)
{
    // The name is cut after 127 characters and the other three start a second name. That name
    // cannot continue the expression, so the "+ 1" behind it is lost too.
    std::string name(130, 'n');
    Ref<LXExpression> variable = LXExpression::initWithExpressionString(name + " + 1");
    EXPECT_EQ(variable->description(), std::string(127, 'n')); // "nnn" then ignored tokens

    // Exactly 127 characters still fit: the closing quote is found and the comparison after it is
    // parsed.
    std::string literal = "\"" + std::string(127, 's') + "\" == x";
    EXPECT_EQ(printed(literal), "(\"" + std::string(127, 's') + "\" == x)");

    std::string longLiteral = "\"" + std::string(130, 's') + "\"";
    EXPECT_EQ(printed(longLiteral), "\"" + std::string(127, 's') + "\"");
}

TEST(Core_LXExpressionParser, AZeroByteEndsTheText)
{
    // The length of 10 is needed: built from the literal alone, the string would already stop at
    // the zero byte and the parser would never meet it. The sum is 3, not 6.
    Ref<LXExpression> expression = LXExpression::initWithExpressionString(std::string("1 + 2\0 + 3", 10));
    EXPECT_EQ(expression->integerValue(), 3);
}

TEST(Core_LXExpressionParser, DeepNestingIsRefusedWithTheDefault)
{
    const size_t deep = 100000;
    // One text for each way the parser can descend: parentheses, signs, negations, calls and
    // chains of operators. The chains look flat but nest, because each right operand holds the
    // rest. The last row is a single step over the limit and also lacks its closing parentheses,
    // which alone would not refuse it.
    const std::string refused[] = {
        repeated("(", deep) + "1" + repeated(")", deep),
        repeated("-", deep) + "1",
        repeated("!", deep) + "1",
        repeated("1 + ", deep) + "1",
        repeated("a || ", deep) + "a",
        repeated("2 * ", deep) + "2",
        repeated("1 < ", deep) + "1",
        repeated("min(", deep) + "1",
        repeated("(", LXExpressionParser::kMaximumNesting + 1) + "1",
    };
    for (const std::string& text : refused) {
        Ref<LXExpression> expression = LXExpression::initWithExpressionString(text);
        // Only the first 20 characters go into the message, as the texts run to hundreds of
        // thousands.
        EXPECT_FALSE(expression->parse()) << text.substr(0, 20);
        EXPECT_EQ(expression->integerValueWithDefault(-1), -1) << text.substr(0, 20);
    }

    // Nesting within the limit is fine, and so is the tree's evaluation and printing.
    // Each level here is a parenthesis and an operator: two steps of nesting.
    const size_t allowed = LXExpressionParser::kMaximumNesting / 2 - 1;
    Ref<LXExpression> nested
        = LXExpression::initWithExpressionString(repeated("(1 + ", allowed) + "1" + repeated(")", allowed));
    ASSERT_TRUE(nested->parse());
    // Each level adds 1 to the innermost 1. In print a level takes six characters, "(1 + " and
    // ")", and the innermost 1 takes one more.
    EXPECT_EQ(nested->integerValue(), int32_t(allowed) + 1);
    EXPECT_EQ(nested->description().size(), allowed * 6 + 1);
}

TEST(Core_LXExpressionParser, VeryLongTextsParseInOnePass)
{
    // A megabyte of trailing tokens is ignored after the first expression.
    Ref<LXExpression> trailing = LXExpression::initWithExpressionString("7 " + repeated("x + ", 250000));
    EXPECT_EQ(trailing->integerValue(), 7);

    // A long argument list is flat, not nested.
    Ref<LXExpression> arguments = LXExpression::initWithExpressionString("max(" + repeated("1 ", 100000) + "9)");
    // The list ends in 9, so a max over all the arguments would give 9 here.
    EXPECT_EQ(arguments->integerValue(), 1); // max takes its first two arguments

    // A long path is one variable.
    std::string path = "a" + repeated(".b", 50000);
    // The path has 100001 characters: the limit of 127 applies to each name in it, not to the path
    // as a whole.
    Ref<LXExpression> variable = LXExpression::initWithExpressionString(path);
    ASSERT_TRUE(variable->parse());
    EXPECT_EQ(variable->description(), path);
    EXPECT_EQ(variable->integerValueWithDefault(-1), 0); // no data source: nothing

    // An unterminated string literal of a megabyte is cut at 127 characters.
    Ref<LXExpression> literal = LXExpression::initWithExpressionString("\"" + std::string(1 << 20, 'q'));
    ASSERT_TRUE(literal->parse());
}

TEST(Core_LXExpressionParser, ArbitraryBytesNeverCrash)
{
    // A fixed generator, so that a failure repeats. Half the cases use only the
    // characters of the language, the others any byte.
    const std::string alphabet = "()!,.*+-/<=>&|\" \t0123456789abxyz_min(max(count(self.";
    uint64_t state = 0x5eed;
    // Returns the upper 31 bits of the state, because the low bits of such a generator repeat
    // after short periods and would make poor choices under a small modulus.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    };
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 63, so empty texts are covered as well.
        std::string text(next() % 64, '\0');
        bool anyByte = round % 2;
        for (char& c : text)
            c = anyByte ? char(next() & 0xFF) : alphabet[next() % alphabet.size()];
        Ref<LXExpression> expression = LXExpression::initWithExpressionString(text);
        // The result matters only for the check below. The calls after it run whether or not the
        // text parsed, since printing and evaluating must cope with both.
        bool parsed = expression->parse();
        (void)expression->description();
        (void)expression->boolValueWithDefault(true);
        (void)expression->integerValueWithDefault(1);
        (void)expression->floatValueWithDefault(1.0f);
        bool ascii = true;
        // Only bytes before the first zero byte count, because the text ends there. Without a zero
        // byte find() gives npos and substr() takes the whole text.
        for (char c : text.substr(0, text.find('\0')))
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // A byte of 0x80 or above refuses the text wherever it stands, even among trailing tokens
        // that would otherwise be ignored. ASCII texts may parse or not, so nothing is expected of
        // them.
        if (!ascii) {
            EXPECT_FALSE(parsed) << round;
        }
    }
}

TEST(Core_LXExpressionParser, EqualTextsShareOneLiveExpression)
{
    Ref<LXExpression> first = LXExpression::expressionWithExpressionString("player_level > 3");
    Ref<LXExpression> second = LXExpression::expressionWithExpressionString(std::string("player_level > 3"));
    EXPECT_EQ(first.get(), second.get());
    // A copy is the same object, not a second expression for the text.
    EXPECT_EQ(first->copyWithZone().get(), first.get());
    EXPECT_NE(LXExpression::expressionWithExpressionString("player_level > 4").get(), first.get());

    // An expression of its own for the same text is not cached, and going away
    // it leaves the cached one listed.
    Ref<LXExpression> own = LXExpression::initWithExpressionString("player_level > 3");
    EXPECT_NE(own.get(), first.get());
    // Destroying an uncached expression must not remove the entry of the cached one that has an
    // equal text.
    own = nullptr;
    EXPECT_EQ(LXExpression::expressionWithExpressionString("player_level > 3").get(), first.get());

    // Once nobody holds it, the text gets a new expression.
    first = nullptr;
    second = nullptr;
    Ref<LXExpression> again = LXExpression::expressionWithExpressionString("player_level > 3");
    EXPECT_EQ(again->expressionString(), "player_level > 3");
    // The only reference is the one held here, so the cache itself keeps no expression alive.
    EXPECT_EQ(again->retainCount(), 1u);
}

TEST(Core_LXExpressionParser, ATextIsParsedOnceAndAFailedParseIsTriedAgain)
{
    Ref<LXExpression> good = LXExpression::initWithExpressionString("1 + 1");
    // Creating an expression does not parse it; the tree appears with the first parse or
    // evaluation.
    EXPECT_EQ(good->rootNode(), nullptr);
    ASSERT_TRUE(good->parse());
    LXExpressionNode* root = good->rootNode();
    EXPECT_EQ(good->integerValue(), 2);
    // The same node as before the evaluation, so the tree was not built a second time and pointers
    // into it stay valid while the expression lives.
    EXPECT_EQ(good->rootNode(), root);

    Ref<LXExpression> bad = LXExpression::initWithExpressionString("min(1");
    EXPECT_FALSE(bad->parse());
    EXPECT_FALSE(bad->parse());
    // A failed parse leaves no partial tree behind, so the next call starts over from the text.
    EXPECT_EQ(bad->rootNode(), nullptr);
}

TEST(Core_LXExpressionParser, ArchiveValuesBecomeExpressionTexts)
{
    // Texts are taken as they are and numbers by their printed form. Null and dictionaries have no
    // text to parse and give no expression at all, so callers must check the result.
    EXPECT_EQ(LXExpression::initWithArchiveInfo(platform::Value("a > 1"))->expressionString(), "a > 1");
    EXPECT_EQ(LXExpression::initWithArchiveInfo(platform::Value(5))->expressionString(), "5");
    EXPECT_EQ(LXExpression::initWithArchiveInfo(platform::Value(2.5))->expressionString(), "2.5");
    EXPECT_TRUE(LXExpression::initWithArchiveInfo(platform::Value(true))->boolValue());
    EXPECT_FALSE(LXExpression::initWithArchiveInfo(platform::Value()));
    EXPECT_FALSE(LXExpression::initWithArchiveInfo(platform::Value::dictionary({ { "a", 1 } })));
    EXPECT_EQ(LXExpression::staticClass()->name(), "LXExpression");
}

TEST(Core_LXExpressionParser, AVariableNodeOutlivingItsExpressionFailsInsteadOfReadingFreedMemory)
{
    Ref<LXExpression> expression = LXExpression::initWithExpressionString("x");
    ASSERT_TRUE(expression->parse());
    // The cast holds because "x" parses to a single variable node as the root. This reference
    // keeps the node alive after its expression is gone.
    Ref<LXVariableNode> variable(static_cast<LXVariableNode*>(expression->rootNode()));
    expression = nullptr;
    EXPECT_EQ(variable->expression(), nullptr);
    // Without its expression the node has no data source to look the name up in, so it throws
    // rather than answering with nothing.
    EXPECT_THROW(variable->value(), LXEvaluationFailure);
}
