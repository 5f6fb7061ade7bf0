#pragma once

// A new player's start: the "PlayerDefaultDef" record "default".

#include "game/model/definitions/QVGameDef.h"

#include <cstdint>

class QVPlayerDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVPlayerDefaultDef, "PlayerDefaultDef")
public:
    static constexpr const char* kDefaultIdentifier = "default";
    // A proxy for "PlayerDefaultDef" "default" ("default" itself is a C++ keyword).
    static LDefinitionProxy<QVPlayerDefaultDef> getDefault();

    bool initWithDictionary(const platform::Value& record) override;

    int32_t initialXP() const { return m_initialXP; }
    int32_t initialSoftCash() const { return m_initialSoftCash; }
    int32_t initialHardCash() const { return m_initialHardCash; }

private:
    int32_t m_initialXP = 0;
    int32_t m_initialSoftCash = 0;
    int32_t m_initialHardCash = 0;
};
