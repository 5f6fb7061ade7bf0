#pragma once

// A named group of a tile map's objects: rectangles with a name, a type and
// properties, as the map file lists them (positions already counted from the
// bottom of the map, in pixels).

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "view/engine/support/CCGeometry.h"

#include <string>

class CCTMXObjectGroup : public platform::Object {
public:
    CCTMXObjectGroup();
    static Ref<CCTMXObjectGroup> objectGroup() { return makeRef<CCTMXObjectGroup>(); }

    // First object whose "name" equals, or null.
    const platform::Value* objectNamed(const std::string& name) const;
    // The group's property, or null.
    const platform::Value& propertyNamed(const std::string& name) const { return m_properties.get(name); }

    const std::string& groupName() const { return m_groupName; }
    void setGroupName(const std::string& name) { m_groupName = name; }
    CGPoint positionOffset() const { return m_positionOffset; }
    void setPositionOffset(CGPoint offset) { m_positionOffset = offset; }
    // An array of dictionaries: "name", "type", "x", "y", "width", "height" and properties.
    const platform::Value& objects() const { return m_objects; }
    platform::Value& mutableObjects() { return m_objects; }
    void setObjects(platform::Value objects) { m_objects = std::move(objects); }
    const platform::Value& properties() const { return m_properties; }
    platform::Value& mutableProperties() { return m_properties; }
    void setProperties(platform::Value properties) { m_properties = std::move(properties); }

private:
    std::string m_groupName;
    CGPoint m_positionOffset = CGPointZero;
    platform::Value m_objects;
    platform::Value m_properties;
};
