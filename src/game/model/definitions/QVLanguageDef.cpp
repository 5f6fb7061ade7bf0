/*
 * Reads from the language's record whether the game's fonts suit it.
 */
#include "game/model/definitions/QVLanguageDef.h"

QV_DEFINE_DEFINITION(QVLanguageDef, QVGameDef)

bool QVLanguageDef::isFontFriendly() const
{
    return property("is_font_friendly").boolValue();
}
