/*
 * Maps a token code back to display text with a single switch. The results are string literals, so
 * callers never free them and may keep the pointer.
 */
#include "base/core/expression/LXExpressionToken.h"

const char* LXStringForExpressionToken(int32_t token)
{
    switch (token) {
    case LXTokenEnd:
        return "END";
    case LXTokenOpenParenthesis:
        return "(";
    case LXTokenCloseParenthesis:
        return ")";
    case LXTokenComma:
        return ",";
    case LXTokenPoint:
        return ".";
    case LXTokenNot:
        return "!";
    case LXTokenMultiply:
        return "*";
    case LXTokenPlus:
        return "+";
    case LXTokenMinus:
        return "-";
    case LXTokenDivide:
        return "/";
    case LXTokenLess:
        return "<";
    case LXTokenAssign:
        return "=";
    case LXTokenGreater:
        return ">";
    case LXTokenNotEqual:
        return "!=";
    case LXTokenMultiplyAssign:
        return "*=";
    case LXTokenPlusAssign:
        return "+=";
    case LXTokenMinusAssign:
        return "-=";
    case LXTokenDivideAssign:
        return "/=";
    case LXTokenLessOrEqual:
        return "<=";
    case LXTokenEqual:
        return "==";
    case LXTokenGreaterOrEqual:
        return ">=";
    case LXTokenAnd:
        return "&&";
    case LXTokenOr:
        return "||";
    // From here on the code tells only the kind of token, not its content, so fixed placeholders
    // stand in: 42 and 7 both show as "##".
    case LXTokenInteger:
        return "##";
    case LXTokenFloat:
        return "#.#";
    case LXTokenString:
        return "\"string\"";
    case LXTokenName:
        return "sym";
    // Also reached by a lone "&" or "|" and by the code that LXTokenUnknown and LXTokenNone share.
    default:
        return "???";
    }
}
