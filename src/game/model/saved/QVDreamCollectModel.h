#pragma once

// A dream of collections: a step for each collection from the wanted business.

#include "game/model/saved/QVIncrementalDreamModel.h"

class QVDreamCollectModel : public QVIncrementalDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamCollectModel)
public:
    static std::string classNameToPersist() { return "QVDreamCollectModel"; }

protected:
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
};
