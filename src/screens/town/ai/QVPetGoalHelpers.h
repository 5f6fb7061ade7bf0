#pragma once

// Small helpers shared by the pet goals.

#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/saved/QVPetModel.h"
#include "screens/town/objects/QVIsoObject.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/objects/LGWorld.h"

#include <string>

namespace QVPetGoalHelpers {

inline std::string petDefIdentifier(const QVPetModel* pet)
{
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    return def ? def->definitionIdentifier() : std::string();
}

inline std::string behaviorAnim(QVBehaviorAnimType kind)
{
    return QVPetDefaultDef::behaviorAnim(kind).value_or(std::string());
}

inline void setNodeVisible(QVIsoObject* object, bool visible)
{
    if (LGSprite* sprite = object ? object->node() : nullptr)
        sprite->setVisible(visible);
}

// The grid cell an object stands on; the origin when it is in no world.
inline CGPoint objectGridPoint(const QVIsoObject* object)
{
    if (!object || !object->world())
        return CGPointZero;
    return object->world()->gridPointFromWorldPoint(object->worldPosition());
}

} // namespace QVPetGoalHelpers
