/*
 * Reads the two parallel name lists of an attachment, attach points and animations.
 */
#include "game/model/definitions/QVAttachmentDef.h"

QV_DEFINE_DEFINITION(QVAttachmentDef, QVGameDef)

namespace {

std::vector<std::string> namesOf(const platform::Value& list)
{
    std::vector<std::string> out;
    out.reserve(list.size());
    // No item is skipped, whatever its type: dropping one would shift the later names and pair
    // animations with the wrong attach points.
    for (const platform::Value& item : list.arrayItems())
        out.push_back(item.stringValue());
    return out;
}

} // namespace

bool QVAttachmentDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_attachmentPoints = namesOf(record["attachment_points"]);
    m_animations = namesOf(record["animations"]);
    return true;
}
