/*
 * Gives access to tutorials, their steps and the shared tutorial colours. A tutorial is found by
 * identifier, a tip's tutorial by an identifier built from the tip's name. Its step objects are
 * made on first request and then kept, and each step reads its fields from its part of the record
 * when asked. Whether a tutorial is enabled is worked out anew on each call, since it can depend
 * on the player.
 */
#include "game/model/definitions/QVTutorialDef.h"

#include "base/core/UIColorHelpers.h"
#include "base/core/expression/LXExpression.h"
#include "game/model/saved/QVPlayerModel.h"

#include "platform/foundation/Format.h"

QV_DEFINE_DEFINITION(QVTutorialDef, QVGameDef)
QV_DEFINE_DEFINITION(QVTutorialDefaultDef, QVGameDef)

void QVTutorialStepDef::initWithDictionary_parentDef(const platform::Value& step, QVTutorialDef* parent)
{
    m_step = step;
    m_parent = parent;
}

std::string QVTutorialStepDef::definitionIdentifier() const
{
    // A missing or non-string value gives an empty string instead of being converted.
    return m_step["identifier"].isString() ? m_step["identifier"].stringValue() : std::string();
}

std::string QVTutorialStepDef::textKey() const
{
    return m_step["text_key"].isString() ? m_step["text_key"].stringValue() : std::string();
}

QVTutorialDialogLayout QVTutorialStepDef::layoutType() const
{
    static const std::pair<const char*, QVTutorialDialogLayout> kLayouts[] = {
        { "Center", QVTutorialDialogLayoutCenter },
        { "Top_Left", QVTutorialDialogLayoutTopLeft },
        { "Bottom_Left", QVTutorialDialogLayoutBottomLeft },
        { "Top_Center", QVTutorialDialogLayoutTopCenter },
        { "Bottom_Center", QVTutorialDialogLayoutBottomCenter },
        { "Super_Top_Center", QVTutorialDialogLayoutSuperTopCenter },
    };
    const platform::Value& position = m_step["position"];
    if (position.isString()) {
        for (const auto& [name, layout] : kLayouts) {
            // The match is exact, including case: "Top_Left" is found, but "top_left" falls
            // through to the centre layout.
            if (position.stringValue() == name)
                return layout;
        }
    }
    return QVTutorialDialogLayoutCenter;
}

int32_t QVTutorialStepDef::dialogWidth() const
{
    return m_step["width"].intValue();
}

bool QVTutorialStepDef::includeOkButton() const
{
    return m_step["add_ok"].boolValue();
}

Ref<QVTutorialDef> QVTutorialDef::tutorialDefForKey(std::string_view identifier)
{
    return definition(identifier);
}

Ref<QVTutorialDef> QVTutorialDef::mainTutorialDef()
{
    return tutorialDefForKey("main_tutorial");
}

std::string QVTutorialDef::tutorialIdentifierFromTip(std::string_view tip)
{
    // The tip "garden" gives "tutorial_tip_garden".
    return platform::stringWithFormat("tutorial_tip_%@", std::string(tip));
}

Ref<QVTutorialStepDef> QVTutorialDef::tutorialStepDefForTip(std::string_view tip)
{
    Ref<QVTutorialDef> tutorial = tutorialDefForKey(tutorialIdentifierFromTip(tip));
    // A tip shows only the first step of its tutorial; an unknown tip or a tutorial without steps
    // gives none.
    return tutorial ? tutorial->tutorialDefForStep(0) : Ref<QVTutorialStepDef>();
}

const std::vector<Ref<QVTutorialStepDef>>& QVTutorialDef::steps() const
{
    // A separate flag marks the work as done, so a tutorial whose list is empty or missing is not
    // read again.
    if (!m_stepsBuilt) {
        m_stepsBuilt = true;
        const platform::Value& list = property("steps");
        if (list.isArray()) {
            for (size_t i = 0; i < list.size(); ++i) {
                auto step = makeRef<QVTutorialStepDef>();
                step->initWithDictionary_parentDef(list[i], const_cast<QVTutorialDef*>(this));
                m_steps.push_back(step);
            }
        }
    }
    return m_steps;
}

Ref<QVTutorialStepDef> QVTutorialDef::tutorialDefForStep(int32_t index) const
{
    const auto& all = steps();
    // With three steps, 0 to 2 are valid, while -1 and 3 give none.
    if (index < 0 || static_cast<size_t>(index) >= all.size())
        return {};
    return all[static_cast<size_t>(index)];
}

bool QVTutorialDef::isEnabled() const
{
    const platform::Value& text = property("enable_expression");
    // A tutorial without an expression is enabled, and so is one whose text yields no expression
    // object.
    if (!text.isString())
        return true;
    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(text.stringValue());
    if (!expression)
        return true;
    platform::Value dataSource = platform::Value::dictionary();
    // Without a local player the expression is still evaluated, but with no "player" entry to
    // read.
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        dataSource.set("player", platform::Value(player));
    // Passes true as the default, in line with the early returns above.
    return expression->boolValueWithDefault_dataSource(true, dataSource);
}

LDefinitionProxy<QVTutorialDefaultDef> QVTutorialDefaultDef::getDefault()
{
    return proxyWithIdentifier("default");
}

platform::Color QVTutorialDefaultDef::highlightColor() const
{
    // Read as 64 bits before narrowing, because a colour with its top bit set does not fit a
    // signed 32-bit integer: 0xFFFF0000 is 4294901760, above the limit of 2147483647.
    return UIColor::colorFromUInt(static_cast<uint32_t>(property("highlight_color").longLongValue()));
}

platform::Color QVTutorialDefaultDef::backgroundColor() const
{
    return UIColor::colorFromUInt(static_cast<uint32_t>(property("background_color").longLongValue()));
}

float QVTutorialDefaultDef::backgroundLayerOpacity() const
{
    return property("background_layer_opacity").floatValue();
}
