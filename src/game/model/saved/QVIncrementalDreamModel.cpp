/*
 * Counts steps toward a number read from the definition at each call, and completes the dream on
 * reaching it. Only the count is saved.
 */
#include "game/model/saved/QVIncrementalDreamModel.h"

#include "game/model/definitions/QVDreamDef.h"

#include <algorithm>

int32_t QVIncrementalDreamModel::numRequired() const
{
    Ref<QVDreamDef> definition = dreamDef();
    return definition ? definition->numRequired().value_or(0) : 0;
}

float QVIncrementalDreamModel::percentageProgress() const
{
    int32_t required = numRequired();
    // Without a definition the requirement is 0, which reads as complete and avoids dividing by
    // zero. Three of four steps give 0.75.
    return required < 1 ? 1.0f : float(m_progress) / float(required);
}

void QVIncrementalDreamModel::incrementProgress(int32_t steps)
{
    if (!isActive() || steps == 0)
        return;
    // Capped at the requirement: 4 of 5 plus 3 more gives 5, which then completes the dream.
    m_progress = std::min(m_progress + steps, numRequired());
    markDirty();
    if (m_progress >= numRequired())
        completeDream();
}

void QVIncrementalDreamModel::resetProgress()
{
    QVDreamModel::resetProgress();
    m_progress = 0;
    markDirty();
}

void QVIncrementalDreamModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVDreamModel::initUsingLoader(loader);
    m_progress = loader.numberForKey("prog").intValue();
}

void QVIncrementalDreamModel::persist(LPersistableObjectArchiver& archiver)
{
    QVDreamModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(m_progress), "prog");
}
