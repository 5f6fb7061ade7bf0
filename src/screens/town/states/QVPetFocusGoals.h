#pragma once

// What the pet focus states ask of a pet's goals, in one place: the delight goal the
// pet runs while it wants to be shown something, the endless idle that holds it still
// while the player chooses, the destination the player picks, and the control goal a
// tapped pet runs while its menu shows. A pet whose brain runs none of these goals
// answers none and ignores the requests.

#include "platform/foundation/Object.h"

#include <string>

class QVAIGoal;
class QVIsoObject;
class QVPetControlDef;
class QVPetIsoObject;

namespace QVPetFocusGoals {

// The pet's delight goal (a sub-goal of its root goal), or none.
QVAIGoal* delightGoal(QVPetIsoObject& pet);
// An endless idle offered to the delight goal as an urgent interruption: the pet
// stands still while the player chooses.
void holdForChoice(QVPetIsoObject& pet);
// The object the player picked becomes the delight goal's destination: the pet walks
// to a building or goes to meet a pet.
void setDelightDestination(QVPetIsoObject& pet, QVIsoObject& destination);
// The delight goal's destination, or none.
QVIsoObject* delightDestination(QVPetIsoObject& pet);
// The identifier of the emote of the delight goal's bubble, or empty.
std::string delightEmoteIdentifier(QVPetIsoObject& pet);

// The pet's root goal starts over.
void resetRootGoal(QVPetIsoObject& pet);
// The root goal starts over with the player's control goal first.
void startControl(QVPetIsoObject& pet);
// The control goal runs the player's chosen control (a dance, a rest) before idling again.
void requestControl(QVPetIsoObject& pet, const QVPetControlDef& control);
// The control goal ends once its current interaction is done.
void endControlWhenInteractionComplete(QVPetIsoObject& pet);

} // namespace QVPetFocusGoals
