#pragma once

// The game item of a track store item (store category "track"): only its identifier.
// Track locks are written against the player's level, so its expression data source is
// the saved game's simple one ("player_level").

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>

class QVTrackDef : public platform::Object {
    QV_DECLARE_CLASS(QVTrackDef)
public:
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }

    platform::Value storeExpressionDataSource() const;

private:
    std::string m_identifier;
};
