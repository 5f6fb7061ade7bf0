#pragma once

// A debugging aid: the layout of a runtime class printed to standard output.
//
//   NSObject::dumpClass(*LGameTimer::staticClass());
//
// prints, superclasses first (the root class left out), one line per class
//
//   Class: LGameTimer  - Instance size: 208
//
// followed by a line per instance field the class declares (ClassBuilder::field):
//
//     +72   m_paused bool
//
// with its offset in an object of the dumped class, its name and its type. Offsets are
// read off an object the class makes; a class that makes no objects (abstract ones)
// prints its classes' lines only.

#include "platform/foundation/Class.h"

#include <string>

namespace NSObject {

void dumpClass(const platform::Class& cls);

// The type word printed for a field's type code ("bool", "uint64", ...); an unknown
// code is printed as it is.
std::string dumpedTypeName(const std::string& typeCode);

} // namespace NSObject
