/*
 * Starts a group with an empty object array and property dictionary, and finds objects by scanning
 * in list order.
 */
#include "view/engine/tilemaps/CCTMXObjectGroup.h"

CCTMXObjectGroup::CCTMXObjectGroup()
    : m_objects(platform::Value::array())
    , m_properties(platform::Value::dictionary())
{
}

const platform::Value* CCTMXObjectGroup::objectNamed(const std::string& name) const
{
    for (const platform::Value& object : m_objects.arrayItems()) {
        // Objects without a name, or whose name is not a string, are passed over.
        const platform::Value* objectName = object.find("name");
        if (objectName && objectName->isString() && objectName->stringValue() == name)
            return &object;
    }
    return nullptr;
}
