#pragma once

// A content expression: a formula written as text in downloaded definitions
// and store data ("player.level >= 5 && have_lock", "price * 0.8"), parsed on
// first use and evaluated as a boolean, an integer or a float with a default
// that is returned when the text does not parse or the evaluation fails.
//
//   Ref<LXExpression> unlock = LXExpression::expressionWithExpressionString("player_level > 3");
//   bool open = unlock->boolValueWithDefault_dataSource(false, platform::Value::dictionary({{"player_level", 4}}));
//
// Equal texts share one expression while anyone holds it, so the data source is
// passed to each evaluation (it is current only for that evaluation) or set
// just before it. Names beginning "self." read from the self object when one
// is set. The self object is not retained; LXDataSource says how each kind of
// data source is held.
// Main thread only.

#include "base/core/expression/LXDataSource.h"
#include "base/core/expression/LXExpressionNode.h"

#include <string>
#include <string_view>
#include <vector>

class LXVariableNode;

class LXExpression final : public LXExpressionNode {
    QV_DECLARE_CLASS(LXExpression)
public:
    // Creation
    // The live expression for an equal text, or a new one entered in the shared cache.
    static Ref<LXExpression> expressionWithExpressionString(std::string_view text);
    // A new, unparsed expression of its own (not entered in the cache).
    static Ref<LXExpression> initWithExpressionString(std::string_view text);
    // Key-value loading: the archive value is the text (a number or boolean in
    // place of a text is taken as its decimal text); none for any other value.
    static Ref<LXExpression> initWithArchiveInfo(const platform::Value& archiveInfo);
    // Expressions are shared, never duplicated: the same object.
    Ref<LXExpression> copyWithZone() { return Ref<LXExpression>(*this); }

    // Use the factories above; public for makeRef.
    explicit LXExpression(std::string expressionString);
    ~LXExpression() override;

    // Text and tree
    const std::string& expressionString() const { return m_expressionString; }
    // Parses once and keeps the tree; false when the text does not parse (tried again next time).
    bool parse();
    LXExpressionNode* rootNode() const { return m_rootNode.get(); }

    // What names resolve against
    Ref<platform::Object> selfObject() const { return m_selfObject.lock(); }
    void setSelfObject(platform::Object* object) { m_selfObject = Weak<platform::Object>(object); }
    // During an evaluation with a data source, that one.
    const LXDataSource& dataSource() const { return *m_currentDataSource; }
    void setDataSource(LXDataSource dataSource) { m_dataSource = std::move(dataSource); }

    // Evaluation against the given data source; the expression's own data source
    // is back in place afterwards, whatever happened.
    bool boolValueWithDefault_dataSource(bool defaultValue, const LXDataSource& dataSource);
    int32_t integerValueWithDefault_dataSource(int32_t defaultValue, const LXDataSource& dataSource);
    float floatValueWithDefault_dataSource(float defaultValue, const LXDataSource& dataSource);
    // The same against the expression's own data source.
    bool boolValueWithDefault(bool defaultValue);
    int32_t integerValueWithDefault(int32_t defaultValue);
    float floatValueWithDefault(float defaultValue);
    // As a node: defaults false, 0, 0.0. An expression has no value or text.
    bool boolValue() override { return boolValueWithDefault(false); }
    int32_t integerValue() override { return integerValueWithDefault(0); }
    float floatValue() override { return floatValueWithDefault(0.0f); }
    platform::Value value() override;
    std::optional<std::string> stringValue() override;
    // Evaluates for its effects (assignments); false only when the text does not parse.
    bool evaluate();

    // The lookup and store that variable nodes use.
    platform::Value valueForVariable(std::string_view path);
    void setValue_forVariable(const platform::Value& value, std::string_view path);

    // Parses when needed; appends nothing when the text does not parse.
    void appendDescriptionToString(std::string& text) const override;

private:
    template <typename T, typename Reading> T valueWithDefault(T defaultValue, Reading reading);
    template <typename T, typename Reading> T evaluateWithDefault(T defaultValue, Reading reading);
    template <typename T, typename Reading>
    T valueWithDefault_dataSource(T defaultValue, const LXDataSource& dataSource, Reading reading);

    std::string m_expressionString;
    Ref<LXExpressionNode> m_rootNode;
    // The tree's variable nodes point back here; they are detached when this goes.
    std::vector<LXVariableNode*> m_variableNodes;
    Weak<platform::Object> m_selfObject;
    LXDataSource m_dataSource;
    // The data source names resolve against: the own one, or an evaluation's.
    const LXDataSource* m_currentDataSource = &m_dataSource;
    bool m_inCache = false;
};
