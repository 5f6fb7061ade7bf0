#pragma once

// A named colour of the content ("ColorDefaultDef", one record per name).

#include "game/model/definitions/QVColorDef.h"
#include "game/model/definitions/QVGameDef.h"

#include <string>

class QVColorDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVColorDefaultDef, "ColorDefaultDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    // The record's "color"; none when it has none.
    const Ref<QVColorDef>& color() const { return m_colorDef; }

    // The named colour through a proxy: raises LGameDefinitionNotFoundException for a
    // name without a record; none when the record has no "color".
    static Ref<QVColorDef> colorDef(const std::string& identifier);
    // These never raise: a name without a record is logged and reads black (opaque
    // for uiColor), as a record without "color" does.
    static platform::Color uiColor(const std::string& identifier);
    static platform::Color3B cc3Color(const std::string& identifier);
    // (0, 0, 0, 0) when the record has no colour or the name none.
    static platform::Color4B cc4Color(const std::string& identifier);

private:
    Ref<QVColorDef> m_colorDef;
};
