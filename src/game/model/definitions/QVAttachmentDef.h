#pragma once

// Animated props shown on a building ("AttachmentDef"): animation i plays at attach
// point i of the building's rig.

#include "game/model/definitions/QVGameDef.h"

#include <string>
#include <vector>

class QVAttachmentDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVAttachmentDef, "AttachmentDef")
public:
    bool initWithDictionary(const platform::Value& record) override;

    // Empty when the record has no such list.
    const std::vector<std::string>& attachmentPoints() const { return m_attachmentPoints; }
    const std::vector<std::string>& animations() const { return m_animations; }

private:
    std::vector<std::string> m_attachmentPoints;
    std::vector<std::string> m_animations;
};
