/*
 * Turns the text into a node tree in one pass from left to right. A binary grammar level parses
 * its left operand through the next tighter level, then peeks at one token; it goes on only if
 * that token is one of its operators and otherwise leaves it for its caller. Scanned numbers and
 * texts land in shared members that a later scan may overwrite, so they are read right after
 * nextToken, before another peek. Failures leave as LXParseFailure.
 */
#include "base/core/expression/LXExpressionParser.h"

#include "base/core/expression/LXArithmeticExpressionNode.h"
#include "base/core/expression/LXAssignmentNode.h"
#include "base/core/expression/LXBooleanConstantNode.h"
#include "base/core/expression/LXCountFunctionNode.h"
#include "base/core/expression/LXExpression.h"
#include "base/core/expression/LXExpressionToken.h"
#include "base/core/expression/LXFloatNode.h"
#include "base/core/expression/LXIntegerNode.h"
#include "base/core/expression/LXLogFunctionNode.h"
#include "base/core/expression/LXLogicalExpressionNode.h"
#include "base/core/expression/LXMaxFunctionNode.h"
#include "base/core/expression/LXMinFunctionNode.h"
#include "base/core/expression/LXRandFunctionNode.h"
#include "base/core/expression/LXRelationalExpressionNode.h"
#include "base/core/expression/LXStringNode.h"
#include "base/core/expression/LXUnaryNotNode.h"
#include "base/core/expression/LXUnarySignNode.h"
#include "base/core/expression/LXVariableNode.h"

#include <span>

namespace {

using FunctionFactory = Ref<LXExpressionNode> (*)(std::string name, std::vector<Ref<LXExpressionNode>> arguments);

// Gives every function node type the same signature, so that the table can hold plain function
// pointers.
template <typename Node>
Ref<LXExpressionNode> makeFunction(std::string name, std::vector<Ref<LXExpressionNode>> arguments)
{
    return makeRef<Node>(std::move(name), std::move(arguments));
}

struct FunctionEntry {
    std::string_view name;
    FunctionFactory make;
};

// Function names are case-sensitive.
std::span<const FunctionEntry> functionTable()
{
    // Static storage keeps the returned span valid after the call.
    static const FunctionEntry table[] = {
        { "min", &makeFunction<LXMinFunctionNode> },
        { "max", &makeFunction<LXMaxFunctionNode> },
        { "log", &makeFunction<LXLogFunctionNode> },
        { "rand", &makeFunction<LXRandFunctionNode> },
        { "count", &makeFunction<LXCountFunctionNode> },
    };
    return table;
}

// An exact match is needed: "min" is found, while "Min" gives null and parseSymbol then reads it
// as a variable.
FunctionFactory functionNamed(std::string_view name)
{
    for (const FunctionEntry& entry : functionTable()) {
        if (entry.name == name)
            return entry.make;
    }
    return nullptr;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Folds only the first text, so the second must already be in lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view lowercase)
{
    if (text.size() != lowercase.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowercase[i])
            return false;
    }
    return true;
}

bool isAssignmentOperator(int32_t token)
{
    return token == LXTokenAssign || token == LXTokenPlusAssign || token == LXTokenMinusAssign
        || token == LXTokenMultiplyAssign || token == LXTokenDivideAssign;
}

bool isRelationalOperator(int32_t token)
{
    return token == LXTokenLess || token == LXTokenGreater || token == LXTokenLessOrEqual
        || token == LXTokenGreaterOrEqual || token == LXTokenEqual || token == LXTokenNotEqual;
}

} // namespace

// Counts one level of nesting while it lives; too deep fails the parse.
class LXExpressionParser::Nesting {
public:
    explicit Nesting(LXExpressionParser& parser)
        : m_parser(parser)
    {
        // Tested before counting: 256 levels fit and the 257th throws. The destructor does not run
        // when the constructor throws, so a level that was not counted is not subtracted either.
        if (m_parser.m_nesting >= kMaximumNesting)
            throw LXParseFailure("expression nested too deeply");
        ++m_parser.m_nesting;
    }
    // Runs on return and while an exception unwinds, so the count always matches the live objects.
    ~Nesting() { --m_parser.m_nesting; }
    // A copy would subtract a level that it never added.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    LXExpressionParser& m_parser;
};

void LXExpressionParser::initialize()
{
    (void)functionTable();
}

LXExpressionParser::LXExpressionParser(LXExpression& expression)
    : m_expression(expression)
    , m_expressionChars(expression.expressionString())
    , m_scannedToken(LXTokenNone)
{
    for (char c : m_expressionChars) {
        // Plain char may be signed; without the cast, byte 0xC3 would compare as -61 and pass.
        if (static_cast<unsigned char>(c) >= 0x80)
            throw LXParseFailure("the text is not ASCII");
    }
}

// ---- Scanning ----------------------------------------------------------------------

int32_t LXExpressionParser::scanToken()
{
    // The text is NUL-terminated; scanning stops at the first NUL and never moves past it.
    const char* chars = m_expressionChars.c_str();
    while (
        chars[m_nextChar] == ' ' || chars[m_nextChar] == '\t' || chars[m_nextChar] == '\n' || chars[m_nextChar] == '\r')
        ++m_nextChar;
    char c = chars[m_nextChar];
    switch (c) {
    case '\0':
        return LXTokenEnd;
    case '(':
    case ')':
    case ',':
    case '.':
        ++m_nextChar;
        return c;
    case '!':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
        ++m_nextChar;
        // At the end of the text this reads the terminating NUL, so looking one character on stays
        // inside the string.
        if (chars[m_nextChar] == '=') {
            ++m_nextChar;
            // For "<=" this is 60 * 256 + 61 = 15421, the value of LXTokenLessOrEqual.
            return c * 256 + '=';
        }
        return c;
    case '&':
    case '|':
        ++m_nextChar;
        if (chars[m_nextChar] == c) {
            ++m_nextChar;
            return c * 256 + c;
        }
        return c;
    case '"':
        scanStringLiteral();
        return LXTokenString;
    default:
        break;
    }
    // A number must begin with a digit: 0.5 is one float, while .5 scans as a point and then the
    // integer 5.
    if (isDigit(c)) {
        return scanNumber();
    }
    if (isLetter(c)) {
        scanName();
        return LXTokenName;
    }
    // Not consumed: the next scan finds it again.
    return LXTokenUnknown;
}

int32_t LXExpressionParser::scanNumber()
{
    const char* chars = m_expressionChars.c_str();
    // Wraps modulo 2^32 like the 32-bit accumulator content was written against.
    uint32_t value = 0;
    // Unsigned arithmetic keeps overflow defined: 4294967301 ends up as 5.
    while (isDigit(chars[m_nextChar]))
        value = value * 10u + static_cast<uint32_t>(chars[m_nextChar++] - '0');
    m_intValue = static_cast<int32_t>(value);
    // Digits followed by a point make a float even when no digit comes after it: "2." is 2.0.
    if (chars[m_nextChar] != '.')
        return LXTokenInteger;
    ++m_nextChar;
    double number = m_intValue;
    double divisor = 1;
    // For 3.25 the divisor 10 adds 0.2 to 3, then 100 adds 0.05.
    while (isDigit(chars[m_nextChar])) {
        divisor *= 10;
        number += (chars[m_nextChar++] - '0') / divisor;
    }
    m_floatValue = number;
    return LXTokenFloat;
}

void LXExpressionParser::scanName()
{
    const char* chars = m_expressionChars.c_str();
    m_stringLength = 0;
    // Stopping at 127 characters leaves the last of the 128 bytes for the NUL.
    while (m_stringLength < kMaximumNameLength && (isLetter(chars[m_nextChar]) || isDigit(chars[m_nextChar])))
        m_stringValue[m_stringLength++] = chars[m_nextChar++];
    m_stringValue[m_stringLength] = '\0';
}

void LXExpressionParser::scanStringLiteral()
{
    const char* chars = m_expressionChars.c_str();
    ++m_nextChar; // the opening quote
    m_stringLength = 0;
    // No escapes; a missing closing quote ends the literal at the end of the text.
    while (m_stringLength < kMaximumNameLength && chars[m_nextChar] != '"' && chars[m_nextChar] != '\0')
        m_stringValue[m_stringLength++] = chars[m_nextChar++];
    m_stringValue[m_stringLength] = '\0';
    // Without this test an unclosed literal would step over the terminating NUL, and the next scan
    // would read past the text.
    if (chars[m_nextChar] == '"')
        ++m_nextChar;
}

int32_t LXExpressionParser::peekToken()
{
    // Scans once per token, and further peeks return the held code. An unknown character has the
    // same code as LXTokenNone, so it is scanned again on each peek, with the same result because
    // scanToken does not consume it.
    if (m_scannedToken == LXTokenNone)
        m_scannedToken = scanToken();
    return m_scannedToken;
}

int32_t LXExpressionParser::nextToken()
{
    int32_t token = peekToken();
    // The position in the text already moved during the scan; clearing the held code is what makes
    // the next peek go on to a new token.
    m_scannedToken = LXTokenNone;
    return token;
}

// ---- Grammar -----------------------------------------------------------------------

Ref<LXExpressionNode> LXExpressionParser::parseExpression()
{
    // The whole text, each parenthesis and each call argument enter here, so each of them costs
    // one level.
    Nesting nesting(*this);
    return parseAssignmentExpression();
}

// Takes a single assignment. The right side is parsed one level tighter, so an assignment inside
// it needs parentheses, as in a = (b = 2).
Ref<LXExpressionNode> LXExpressionParser::parseAssignmentExpression()
{
    Ref<LXExpressionNode> left = parseAssignmentOperand();
    int32_t operation = peekToken();
    if (!isAssignmentOperator(operation))
        return left;
    nextToken();
    Ref<LXExpressionNode> right = parseAssignmentOperand();
    return makeRef<LXAssignmentNode>(std::move(left), std::move(right), operation);
}

Ref<LXExpressionNode> LXExpressionParser::parseAssignmentOperand()
{
    return parseLogicalExpression();
}

// "&&" and "||" share this level and group to the right: a && b || c becomes a && (b || c).
Ref<LXExpressionNode> LXExpressionParser::parseLogicalExpression()
{
    Ref<LXExpressionNode> left = parseLogicalOperand();
    int32_t operation = peekToken();
    if (operation != LXTokenAnd && operation != LXTokenOr)
        return left;
    nextToken();
    // Lives until the node is made, so the recursion for the right side is counted and a long
    // chain cannot deepen the stack without limit.
    Nesting nesting(*this);
    Ref<LXExpressionNode> right = parseLogicalExpression();
    return makeRef<LXLogicalExpressionNode>(std::move(left), std::move(right), operation);
}

// "!" sits above the comparisons and takes a whole one as its operand: !a > 3 becomes !(a > 3),
// while !a && b negates only a.
Ref<LXExpressionNode> LXExpressionParser::parseLogicalOperand()
{
    if (peekToken() != LXTokenNot)
        return parseRelationalExpression();
    nextToken();
    Nesting nesting(*this);
    return makeRef<LXUnaryNotNode>(parseLogicalOperand());
}

// Comparisons also chain to the right: a < b < c becomes a < (b < c).
Ref<LXExpressionNode> LXExpressionParser::parseRelationalExpression()
{
    Ref<LXExpressionNode> left = parseRelationalOperand();
    int32_t operation = peekToken();
    if (!isRelationalOperator(operation))
        return left;
    nextToken();
    Nesting nesting(*this);
    Ref<LXExpressionNode> right = parseRelationalExpression();
    return makeRef<LXRelationalExpressionNode>(std::move(left), std::move(right), operation);
}

Ref<LXExpressionNode> LXExpressionParser::parseRelationalOperand()
{
    return parseAdditionExpression();
}

// The right side is again a whole addition, so 10 - 4 - 3 becomes 10 - (4 - 3).
Ref<LXExpressionNode> LXExpressionParser::parseAdditionExpression()
{
    Ref<LXExpressionNode> left = parseAdditionOperand();
    int32_t operation = peekToken();
    if (operation != LXTokenPlus && operation != LXTokenMinus)
        return left;
    nextToken();
    Nesting nesting(*this);
    Ref<LXExpressionNode> right = parseAdditionExpression();
    return makeRef<LXArithmeticExpressionNode>(std::move(left), std::move(right), operation);
}

// Going through the multiplication level first makes it bind tighter: 1 + 2 * 3 becomes 1 + (2 *
// 3).
Ref<LXExpressionNode> LXExpressionParser::parseAdditionOperand()
{
    return parseMultiplicationExpression();
}

// Same grouping as addition: a / b * c becomes a / (b * c).
Ref<LXExpressionNode> LXExpressionParser::parseMultiplicationExpression()
{
    Ref<LXExpressionNode> left = parseMultiplicationOperand();
    int32_t operation = peekToken();
    if (operation != LXTokenMultiply && operation != LXTokenDivide)
        return left;
    nextToken();
    Nesting nesting(*this);
    Ref<LXExpressionNode> right = parseMultiplicationExpression();
    return makeRef<LXArithmeticExpressionNode>(std::move(left), std::move(right), operation);
}

Ref<LXExpressionNode> LXExpressionParser::parseMultiplicationOperand()
{
    switch (peekToken()) {
    case LXTokenOpenParenthesis: {
        nextToken();
        // Starts again at the loosest level, so parentheses may hold any expression, an assignment
        // included.
        Ref<LXExpressionNode> inner = parseExpression();
        nextToken(); // taken as the closing parenthesis, whatever it is
        return inner;
    }
    case LXTokenPlus:
    case LXTokenMinus: {
        int32_t sign = nextToken();
        Nesting nesting(*this);
        // The sign covers just the next operand: -2 * 3 becomes (-2) * 3. Repeated signs nest, one
        // level each.
        return makeRef<LXUnarySignNode>(parseMultiplicationOperand(), sign);
    }
    case LXTokenInteger:
        nextToken();
        return makeRef<LXIntegerNode>(m_intValue);
    case LXTokenFloat:
        nextToken();
        return makeRef<LXFloatNode>(static_cast<float>(m_floatValue));
    case LXTokenString:
        return parseString();
    case LXTokenName:
        return parseSymbol();
    // A text such as "3 +" gets here for its right side, and the addition is built with a null
    // operand.
    default:
        return {}; // an empty operand; the token stays
    }
}

Ref<LXExpressionNode> LXExpressionParser::parseString()
{
    nextToken();
    return makeRef<LXStringNode>(std::string(stringValue()));
}

Ref<LXExpressionNode> LXExpressionParser::parseSymbol()
{
    nextToken();
    std::string name(stringValue()); // the look-ahead below overwrites the buffer
    // The constants match in any letter case and come before functions and variables. Only the
    // first name of a path is tested, so player.max is a variable although max is a function.
    if (equalsIgnoringCase(name, "true"))
        return makeRef<LXBooleanConstantNode>(true);
    if (equalsIgnoringCase(name, "false"))
        return makeRef<LXBooleanConstantNode>(false);
    if (functionNamed(name))
        return parseFunctionNamed(name);
    return parseVariableNamed(name);
}

Ref<LXExpressionNode> LXExpressionParser::parseFunctionNamed(const std::string& name)
{
    FunctionFactory make = functionNamed(name);
    // parseSymbol has already found the name; the test covers a direct call with some other name.
    if (!make)
        throw LXParseFailure("unknown function");
    nextToken(); // taken as the opening parenthesis, whatever it is
    std::vector<Ref<LXExpressionNode>> arguments;
    // Each pass consumes ")" or a non-empty argument, so the loop ends.
    while (peekToken() != LXTokenCloseParenthesis) {
        Ref<LXExpressionNode> argument = parseExpression();
        // The end of the text also gives an empty operand, so an unclosed call such as "min(1, 2"
        // fails here instead of looping.
        if (!argument)
            throw LXParseFailure("empty function argument");
        arguments.push_back(std::move(argument));
        // The comma is optional: "max(1 2)" and "max(1, 2,)" both give two arguments.
        if (peekToken() == LXTokenComma)
            nextToken();
    }
    nextToken();
    return make(name, std::move(arguments));
}

Ref<LXExpressionNode> LXExpressionParser::parseVariableNamed(const std::string& name)
{
    // One node takes the whole dotted path: for player.stats.level the loop runs twice, adding
    // ".stats" and then ".level".
    std::string path = name;
    while (peekToken() == LXTokenPoint) {
        nextToken();
        // Only names make path elements; "player." or "items.2" is no path.
        if (nextToken() != LXTokenName)
            throw LXParseFailure("a path element must be a name");
        path += '.';
        path += stringValue();
    }
    Ref<LXVariableNode> variable = makeRef<LXVariableNode>(std::move(path), &m_expression);
    // The raw pointer does not keep the node alive; it can be used only while the tree or another
    // Ref holds the node.
    m_variableNodes.push_back(variable.get());
    return variable;
}
