/*
 * Keeps two attachment names from the record and turns each into a proxy when first asked.
 * Validation looks the names up directly and makes a proxy only to report one that is not found,
 * so checking a sound file creates none.
 */
#include "game/model/definitions/QVBuildingTaskDef.h"

QV_DEFINE_DEFINITION(QVBuildingTaskDef, QVTaskDef)

bool QVBuildingTaskDef::initWithDictionary(const platform::Value& record)
{
    if (!QVTaskDef::initWithDictionary(record))
        return false;
    m_inProgressAttachments.identifier = record["in_progress_attachment"].stringValue();
    m_completedAttachments.identifier = record["completed_attachment"].stringValue();
    return true;
}

const LDefinitionProxy<QVAttachmentDef>& QVBuildingTaskDef::Attachment::get() const
{
    // The proxy is mutable, so this const call writes to the object on first use. Without a name
    // the handle stays empty.
    if (!proxy && !identifier.empty())
        proxy = QVAttachmentDef::proxyWithIdentifier(identifier);
    return proxy;
}

const LDefinitionProxy<QVAttachmentDef>& QVBuildingTaskDef::inProgressAttachments() const
{
    return m_inProgressAttachments.get();
}

const LDefinitionProxy<QVAttachmentDef>& QVBuildingTaskDef::completedAttachments() const
{
    return m_completedAttachments.get();
}

void QVBuildingTaskDef::validateAttachment(
    std::vector<platform::Error>& errors, const Attachment& attachment, const char* field) const
{
    // Naming no attachment is allowed and gives no error.
    if (attachment.identifier.empty() || findDefinition(attachment.identifier, QVAttachmentDef::staticDefinitionType()))
        return;
    validateReference(errors, *attachment.get().proxy(), field);
}

void QVBuildingTaskDef::validate(std::vector<platform::Error>& errors) const
{
    QVTaskDef::validate(errors);
    validateAttachment(errors, m_inProgressAttachments, "in_progress_attachment");
    validateAttachment(errors, m_completedAttachments, "completed_attachment");
}
