#pragma once

// A task that runs on a building ("BuildingTaskDef", never registered itself): adds
// the attachments shown while it runs and when it is done.

#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVTaskDef.h"

class QVBuildingTaskDef : public QVTaskDef {
    QV_DECLARE_DEFINITION(QVBuildingTaskDef, "BuildingTaskDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // Empty handles when the record names none; test hasValidGameDefinition before use.
    // Each is one proxy, made on first call and kept.
    const LDefinitionProxy<QVAttachmentDef>& inProgressAttachments() const;
    const LDefinitionProxy<QVAttachmentDef>& completedAttachments() const;

private:
    // A big definitions file holds thousands of building tasks: the identifiers are
    // read at build, the proxies made only when someone asks.
    struct Attachment {
        std::string identifier;
        mutable LDefinitionProxy<QVAttachmentDef> proxy;
        const LDefinitionProxy<QVAttachmentDef>& get() const;
    };
    void validateAttachment(
        std::vector<platform::Error>& errors, const Attachment& attachment, const char* field) const;

    Attachment m_inProgressAttachments;
    Attachment m_completedAttachments;
};
