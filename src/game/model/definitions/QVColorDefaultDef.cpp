/*
 * Looks up named colours among the definitions and returns them as colour objects or platform
 * colours. The three conversions share one helper that checks the proxy before dereferencing it,
 * and each supplies its own fallback when no colour comes back.
 */
#include "game/model/definitions/QVColorDefaultDef.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

QV_DEFINE_DEFINITION(QVColorDefaultDef, QVGameDef)

namespace {

// The named colour for the never-raising accessors: none (after a log line) when the
// name has no record.
Ref<QVColorDef> colorOrNone(const std::string& identifier)
{
    LDefinitionProxy<QVColorDefaultDef> named = QVColorDefaultDef::proxyWithIdentifier(identifier);
    if (!named.hasValidGameDefinition()) {
        LLOG_ERROR(LogGroup::Definitions, "QVColorDefaultDef: no colour named '%@'; using black", identifier);
        return {};
    }
    return named->color();
}

} // namespace

bool QVColorDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // The result is not checked: a record whose "color" is no dictionary still loads, leaving
    // m_colorDef null for callers to test.
    m_colorDef = QVColorDef::colorWithDictionary(record["color"]);
    return true;
}

Ref<QVColorDef> QVColorDefaultDef::colorDef(const std::string& identifier)
{
    return proxyWithIdentifier(identifier)->color();
}

platform::Color QVColorDefaultDef::uiColor(const std::string& identifier)
{
    Ref<QVColorDef> color = colorOrNone(identifier);
    // Null here means either an unknown name, already logged, or a record without a colour, which
    // is not logged.
    return color ? color->uiColor() : platform::Color { 0, 0, 0, 1 };
}

platform::Color3B QVColorDefaultDef::cc3Color(const std::string& identifier)
{
    Ref<QVColorDef> color = colorOrNone(identifier);
    return color ? color->cc3Color() : platform::Color3B { 0, 0, 0 };
}

platform::Color4B QVColorDefaultDef::cc4Color(const std::string& identifier)
{
    Ref<QVColorDef> color = colorOrNone(identifier);
    return color ? color->cc4Color() : platform::Color4B { 0, 0, 0, 0 };
}
