#pragma once

// A look a pet can wear ("AccessoryDef"). Every accessory enters its look name in the
// process-wide master list as it is built; one without a look name is refused.

#include "game/model/definitions/QVGameDef.h"

#include <string>
#include <vector>

class QVPetAccessoryDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVPetAccessoryDef, "AccessoryDef")
public:
    bool initWithDictionary(const platform::Value& record) override;

    const std::string& accessoryLookName() const { return m_lookName; }
    const std::string& accessoryType() const { return m_type; }
    void setAccessoryLookName(std::string name) { m_lookName = std::move(name); }
    void setAccessoryType(std::string type) { m_type = std::move(type); }

    static const std::vector<std::string>& accessoryNameMasterList();
    static void addAccessoryName(std::string name);
    static void reset();

private:
    std::string m_lookName;
    std::string m_type;
};
