/*
 * Builds pet accessories and collects their look names in one list shared by the whole process.
 * Building an accessory appends to the list, and reset empties it without touching the accessories
 * themselves.
 */
#include "game/model/definitions/QVPetAccessoryDef.h"

#include "platform/foundation/SharedSlot.h"

QV_DEFINE_DEFINITION(QVPetAccessoryDef, QVGameDef)

namespace {

std::vector<std::string>& accessoryMasterList()
{
    static platform::SharedSlot<std::vector<std::string>> names;
    return names.value();
}

} // namespace

bool QVPetAccessoryDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    const platform::Value& lookName = record["accessory_look_name"];
    // Without a look name there is nothing to enter in the master list or to wear.
    if (!lookName.isString() || lookName.stringValue().empty())
        return refuseRecord(record, "no \"accessory_look_name\"");
    m_lookName = lookName.stringValue();
    m_type = record["accessory_type"].stringValue();
    // Comes after both refusals, so a refused record leaves no name behind. Names are not compared
    // with those already listed: two accessories with the same look name give two entries.
    addAccessoryName(m_lookName);
    return true;
}

const std::vector<std::string>& QVPetAccessoryDef::accessoryNameMasterList()
{
    // This is the live list, not a copy: it grows with later accessories and is emptied by reset.
    return accessoryMasterList();
}

void QVPetAccessoryDef::addAccessoryName(std::string name)
{
    accessoryMasterList().push_back(std::move(name));
}

void QVPetAccessoryDef::reset()
{
    accessoryMasterList().clear();
}
