/*
 * Saves the flag word as one number under "f" and reads it back unsigned.
 */
#include "game/model/saved/QVFlags.h"

void QVFlags::initUsingLoader(LPersistableObjectLoader& loader)
{
    m_flags = loader.numberForKey("f").unsignedIntValue();
}

void QVFlags::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setNumber_forKey(platform::Value(m_flags), "f");
}
