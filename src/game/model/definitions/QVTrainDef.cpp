/*
 * Loads trains and, as they load, gathers those marked for new tracks into one shared list. The
 * random pick and defaultMissionTrainDefs read that list, and reset empties it.
 */
#include "game/model/definitions/QVTrainDef.h"

#include "game/model/definitions/QVDefinitionServices.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

QV_DEFINE_DEFINITION(QVTrainDef, QVGameDef)

namespace {

std::vector<LDefinitionProxy<QVTrainDef>>& defaultTrains()
{
    static platform::SharedSlot<std::vector<LDefinitionProxy<QVTrainDef>>> trains;
    return trains.value();
}

} // namespace

bool QVTrainDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_rigType = record["rig_type"].stringValue();
    m_trainType = record["train_type"].stringValue();
    m_trainIconName = record["train_icon_name"].stringValue();
    m_canUseAsDefaultMissionTrain = record["can_grant_on_new_track"].boolValue();
    std::string modifier = record["task_modifier_def"].stringValue();
    // Without a name the handle stays empty, which is what validate tests before it checks the
    // reference.
    if (!modifier.empty())
        m_taskModifierDef = QVTaskModifierDef::proxyWithIdentifier(std::move(modifier));
    // Appends without looking for duplicates, so reset must run before the same records load
    // again. A train listed twice would be twice as likely to be drawn.
    if (m_canUseAsDefaultMissionTrain)
        defaultTrains().push_back(proxyWithIdentifier(definitionIdentifier()));
    return true;
}

void QVTrainDef::validate(std::vector<platform::Error>& errors) const
{
    if (m_taskModifierDef)
        validateReference(errors, *m_taskModifierDef.proxy(), "task_modifier_def");
}

Ref<platform::Image> QVTrainDef::storeDisplayIcon() const
{
    // Only a loaded image is kept: if the lookup gives none, the next call tries again.
    if (!m_trainIcon && !m_trainIconName.empty())
        m_trainIcon = platform::Services::get<QVImageGeneratorServices>()->assetImageNamed(m_trainIconName);
    return m_trainIcon;
}

LDefinitionProxy<QVTrainDef> QVTrainDef::randomDefaultMissionTrainDef()
{
    const std::vector<LDefinitionProxy<QVTrainDef>>& trains = defaultTrains();
    // An empty list has no index to draw, so this test must come before the random pick.
    if (trains.empty())
        return {};
    return trains[platform::Random::uniform(uint32_t(trains.size()))];
}

const std::vector<LDefinitionProxy<QVTrainDef>>& QVTrainDef::defaultMissionTrainDefs()
{
    return defaultTrains();
}

void QVTrainDef::reset()
{
    defaultTrains().clear();
}
