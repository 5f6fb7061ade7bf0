/*
 * Creates the bodies of pets and Hoplins and keeps a pet's body in step with its model. The body
 * registers itself as the model's delegate when made and clears that link when destroyed; in
 * between, the model's calls hide it, show it or take it out of the world.
 */
#include "town/objects/QVPetIsoObject.h"

#include "model/saved/QVPetModel.h"
#include "world/objects/LGWorld.h"

namespace {

// Until the pets' rigs are shown, a pet stands as a tinted walker figure.
constexpr const char* kStandInFrame = "hoplin";

} // namespace

Ref<QVPetIsoObject> QVPetIsoObject::gameObjectWithPet_justArrived(const Ref<QVPetModel>& pet, bool justArrived)
{
    auto object = makeRef<QVPetIsoObject>();
    object->initWithNodeKey_gridBounds(kStandInFrame, CGRectMake(0, 0, 1, 1));
    object->setCollisionFlags(kQVCollisionPet);
    object->setColor(ccc3(255, 200, 150));
    object->m_pet = pet;
    object->m_justArrived = justArrived;
    if (pet)
        pet->setModelDelegate(object.get());
    return object;
}

QVPetIsoObject::~QVPetIsoObject()
{
    // The model may have been given a newer body since, so the link is cleared only if it still
    // points here.
    if (m_pet && m_pet->modelDelegate() == static_cast<QVPetModelDelegate*>(this))
        m_pet->setModelDelegate(nullptr);
}

void QVPetIsoObject::snapPetAway()
{
    m_snappedAway = true;
    // The node may be missing; the flag and the collision setting change all the same.
    // bringPetBack reverses all three.
    if (LGSprite* sprite = node())
        sprite->setVisible(false);
    setCollisionEnabled(false);
}

void QVPetIsoObject::petIsBeingDestroyed()
{
    // The world may hold the last reference to this body, so nothing here may touch a member after
    // the removal.
    if (LGWorld* w = world())
        w->removeObject(*this);
}

void QVPetIsoObject::sendPetAway_timeout(QVLandmarkModel&, double)
{
    snapPetAway();
}

void QVPetIsoObject::bringPetBack(QVLandmarkModel&)
{
    m_snappedAway = false;
    if (LGSprite* sprite = node())
        sprite->setVisible(true);
    setCollisionEnabled(true);
}

Ref<QVHoplinIsoObject> QVHoplinIsoObject::gameObject()
{
    auto hoplin = makeRef<QVHoplinIsoObject>();
    hoplin->initWithNodeKey_isoWidth_isoHeight("hoplin", 1, 1);
    hoplin->setCollisionFlags(kQVCollisionHoplin);
    return hoplin;
}
