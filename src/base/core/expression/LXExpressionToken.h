#pragma once

// Token codes of the content expression language. A code is the token's first
// character, or for two-character operators the first character times 256 plus
// the second; literals and names use a representative character. Printed trees
// show operators through LXStringForExpressionToken.

#include <cstdint>

enum LXExpressionToken : int32_t {
    LXTokenEnd = 0,
    LXTokenOpenParenthesis = '(',
    LXTokenCloseParenthesis = ')',
    LXTokenComma = ',',
    LXTokenPoint = '.',
    LXTokenNot = '!',
    LXTokenMultiply = '*',
    LXTokenPlus = '+',
    LXTokenMinus = '-',
    LXTokenDivide = '/',
    LXTokenLess = '<',
    LXTokenAssign = '=',
    LXTokenGreater = '>',
    LXTokenNotEqual = '!' * 256 + '=',
    LXTokenMultiplyAssign = '*' * 256 + '=',
    LXTokenPlusAssign = '+' * 256 + '=',
    LXTokenMinusAssign = '-' * 256 + '=',
    LXTokenDivideAssign = '/' * 256 + '=',
    LXTokenLessOrEqual = '<' * 256 + '=',
    LXTokenEqual = '=' * 256 + '=',
    LXTokenGreaterOrEqual = '>' * 256 + '=',
    LXTokenAnd = '&' * 256 + '&',
    LXTokenOr = '|' * 256 + '|',
    LXTokenAmpersand = '&', // no rule uses a lone & or |
    LXTokenBar = '|',
    LXTokenInteger = '0',
    LXTokenFloat = '1',
    LXTokenString = 'A',
    LXTokenName = 'a',
    // An unknown character; the same code marks "no token scanned ahead".
    LXTokenUnknown = 0xFFFF,
    LXTokenNone = 0xFFFF,
};

// The display text of a token code ("+", "<=", "##", "sym", "???", ...).
const char* LXStringForExpressionToken(int32_t token);
