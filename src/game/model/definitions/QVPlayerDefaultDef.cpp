/*
 * Loads the starting experience and the two starting currency amounts from a record, and hands out
 * the default record through a proxy.
 */
#include "game/model/definitions/QVPlayerDefaultDef.h"

QV_DEFINE_DEFINITION(QVPlayerDefaultDef, QVGameDef)

LDefinitionProxy<QVPlayerDefaultDef> QVPlayerDefaultDef::getDefault()
{
    return proxyWithIdentifier(kDefaultIdentifier);
}

bool QVPlayerDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // These are read only after the base class accepts the record.
    m_initialXP = record["initial_xp"].intValue();
    m_initialSoftCash = record["initial_soft_currency"].intValue();
    m_initialHardCash = record["initial_hard_currency"].intValue();
    return true;
}
