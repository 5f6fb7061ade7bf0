#pragma once

// The recursive-descent parser of content expressions: one per parse. It scans
// the text with one token of look-ahead and builds the node tree, leaving out
// operands it cannot find (empty operands) and ignoring whatever follows the
// first complete expression.
//
// Texts come from downloaded content, so a parse is bounded: nesting deeper
// than kMaximumNesting (parentheses, call arguments, prefix signs and "!",
// and chained operators, which group to the right) fails the parse, and every
// loop consumes input.

#include "base/core/expression/LXExpressionNode.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

class LXExpression;
class LXVariableNode;

// Ends a parse: an empty call argument, a text that is not plain ASCII, a path
// element that is not a name, or nesting too deep.
class LXParseFailure : public std::exception {
public:
    explicit LXParseFailure(const char* reason) noexcept
        : m_reason(reason)
    {
    }
    const char* what() const noexcept override { return m_reason; }

private:
    const char* m_reason;
};

class LXExpressionParser {
public:
    static constexpr int kMaximumNesting = 256;
    static constexpr size_t kMaximumNameLength = 127;

    // Builds the table of functions; the table is constant, so this only makes sure it exists.
    static void initialize();

    // Copies the expression's text; throws LXParseFailure when it is not ASCII.
    explicit LXExpressionParser(LXExpression& expression);
    LXExpressionParser(const LXExpressionParser&) = delete;
    LXExpressionParser& operator=(const LXExpressionParser&) = delete;

    // Scanning (token codes of LXExpressionToken)
    int32_t scanToken();
    int32_t peekToken();
    int32_t nextToken();
    // The text of the last name or string literal, the last integer (also the
    // whole part of a float), the last float.
    std::string_view stringValue() const { return std::string_view(m_stringValue, m_stringLength); }
    int32_t intValue() const { return m_intValue; }
    double floatValue() const { return m_floatValue; }

    // Grammar, loosest level first; each returns the node or null for an empty operand.
    Ref<LXExpressionNode> parseExpression();
    Ref<LXExpressionNode> parseAssignmentExpression();
    Ref<LXExpressionNode> parseAssignmentOperand();
    Ref<LXExpressionNode> parseLogicalExpression();
    Ref<LXExpressionNode> parseLogicalOperand();
    Ref<LXExpressionNode> parseRelationalExpression();
    Ref<LXExpressionNode> parseRelationalOperand();
    Ref<LXExpressionNode> parseAdditionExpression();
    Ref<LXExpressionNode> parseAdditionOperand();
    Ref<LXExpressionNode> parseMultiplicationExpression();
    Ref<LXExpressionNode> parseMultiplicationOperand();
    Ref<LXExpressionNode> parseString();
    Ref<LXExpressionNode> parseSymbol();
    Ref<LXExpressionNode> parseFunctionNamed(const std::string& name);
    Ref<LXExpressionNode> parseVariableNamed(const std::string& name);

    // The variable nodes made so far (they point back at the expression).
    const std::vector<LXVariableNode*>& variableNodes() const { return m_variableNodes; }

private:
    class Nesting;

    int32_t scanNumber();
    void scanName();
    void scanStringLiteral();

    LXExpression& m_expression;
    std::string m_expressionChars; // the text; c_str() gives the terminating NUL
    size_t m_nextChar = 0;
    int32_t m_scannedToken;
    char m_stringValue[kMaximumNameLength + 1] = {};
    size_t m_stringLength = 0;
    int32_t m_intValue = 0;
    double m_floatValue = 0;
    int m_nesting = 0;
    std::vector<LXVariableNode*> m_variableNodes;
};
