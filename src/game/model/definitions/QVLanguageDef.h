#pragma once

// One language of the game (identifier = language code, "EN", "ZH-HANS", ...).

#include "game/model/definitions/QVGameDef.h"

class QVLanguageDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVLanguageDef, "LanguageDef")
public:
    // Whether the game's own fonts can show the language (read on each access).
    bool isFontFriendly() const;
};
