#pragma once

// A dream of steps: complete once the number the definition requires is done.

#include "game/model/saved/QVDreamModel.h"

class QVIncrementalDreamModel : public QVDreamModel {
public:
    int32_t progress() const { return m_progress; }
    int32_t numRequired() const;
    float percentageProgress() const;
    void incrementProgress(int32_t steps);
    void resetProgress() override;
    bool isIncremental() const override { return true; }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;

private:
    int32_t m_progress = 0;
};
