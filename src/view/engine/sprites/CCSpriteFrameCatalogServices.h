#pragma once

// Where sprite frames come from once the world's texture catalogs are loaded. The
// engine asks this seam before its own frame cache; the world engine registers its
// catalog lookup with platform::Services when a catalog is added. Until then (and
// after the registry is reset) the neutral instance has no entries, so only the
// frame cache answers.

#include "platform/foundation/Object.h"
#include "view/engine/sprites/CCSpriteFrame.h"

#include <string>

class CCSpriteFrameCatalogServices : public platform::Object {
public:
    // Whether a catalog has been added: only then are the lookups below asked.
    virtual bool hasEntries() { return false; }
    // The frame (made from the catalog when the frame cache lacks it), or the
    // "MissingFrame" fallback with a log line, or none.
    virtual Ref<CCSpriteFrame> spriteFrameNamed(const std::string& name)
    {
        (void)name;
        return {};
    }
    // Whether the name gives a frame of its own: no fallback, nothing loaded, nothing logged.
    virtual bool spriteFrameExists(const std::string& name)
    {
        (void)name;
        return false;
    }
};
