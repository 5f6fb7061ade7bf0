#include "base/core/expression/LXExpression.h"

#include "base/core/expression/LXExpressionParser.h"
#include "base/core/expression/LXVariableNode.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

// Text to live expression. Entries do not own their expression: it leaves the
// cache when its last holder drops it, so the cache holds only what content in
// use refers to. The lock only guards against an expression released off the
// main thread.
struct ExpressionCache {
    std::mutex lock;
    std::unordered_map<std::string, LXExpression*, TextHash, std::equal_to<>> entries;
};

ExpressionCache& sharedCache()
{
    // Never destroyed: expressions held by other statics may go after it.
    static ExpressionCache* cache = new ExpressionCache;
    return *cache;
}

// Expressions found in a data source are evaluated in turn; this bounds the chain
// (an expression reachable from its own data source would otherwise never end).
constexpr int kMaximumEvaluationDepth = 8;
thread_local int evaluationDepth = 0;

// Thrown through every nested evaluation, so that the outermost one gives its
// default (an inner one would otherwise turn it into a plain 0).
class EvaluationTooDeep : public std::exception {
public:
    const char* what() const noexcept override { return "expressions nested too deeply"; }
};

class EvaluationDepth {
public:
    EvaluationDepth()
    {
        if (evaluationDepth >= kMaximumEvaluationDepth)
            throw EvaluationTooDeep();
        ++evaluationDepth;
    }
    ~EvaluationDepth() { --evaluationDepth; }
    EvaluationDepth(const EvaluationDepth&) = delete;
    EvaluationDepth& operator=(const EvaluationDepth&) = delete;
    bool outermost() const { return evaluationDepth == 1; }
};

} // namespace

QV_DEFINE_CLASS(LXExpression, LXExpressionNode, builder)
{
    builder.property("expressionString", &LXExpression::expressionString);
}

// ---- Creation ------------------------------------------------------------------------

LXExpression::LXExpression(std::string expressionString)
    : m_expressionString(std::move(expressionString))
{
}

LXExpression::~LXExpression()
{
    for (LXVariableNode* variable : m_variableNodes)
        variable->detachFromExpression();
    if (!m_inCache)
        return;
    ExpressionCache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    auto found = cache.entries.find(m_expressionString);
    // An entry made again for the same text after this one started going belongs to that one.
    if (found != cache.entries.end() && found->second == this)
        cache.entries.erase(found);
}

Ref<LXExpression> LXExpression::expressionWithExpressionString(std::string_view text)
{
    ExpressionCache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    auto found = cache.entries.find(text);
    if (found != cache.entries.end() && found->second->tryRetain())
        return Ref<LXExpression>::adopt(found->second);
    Ref<LXExpression> expression = makeRef<LXExpression>(std::string(text));
    expression->m_inCache = true;
    cache.entries.insert_or_assign(std::string(text), expression.get());
    return expression;
}

Ref<LXExpression> LXExpression::initWithExpressionString(std::string_view text)
{
    return makeRef<LXExpression>(std::string(text));
}

Ref<LXExpression> LXExpression::initWithArchiveInfo(const platform::Value& archiveInfo)
{
    switch (archiveInfo.type()) {
    case platform::Value::Type::String:
    case platform::Value::Type::Bool:
    case platform::Value::Type::Int:
    case platform::Value::Type::UInt:
    case platform::Value::Type::Double:
        return initWithExpressionString(*LXVariableNode::textReading(archiveInfo));
    default:
        return {};
    }
}

// ---- Parsing -------------------------------------------------------------------------

bool LXExpression::parse()
{
    if (m_rootNode)
        return true;
    try {
        LXExpressionParser parser(*this);
        Ref<LXExpressionNode> root = parser.parseExpression();
        if (root) {
            m_variableNodes = parser.variableNodes();
            m_rootNode = std::move(root);
        }
    } catch (const LXParseFailure&) {
        // Silent: every evaluation of a text that does not parse gives its default.
    }
    return static_cast<bool>(m_rootNode);
}

void LXExpression::appendDescriptionToString(std::string& text) const
{
    // Expressions are only ever made by makeRef, never as const objects.
    if (const_cast<LXExpression*>(this)->parse())
        m_rootNode->appendDescriptionToString(text);
}

// ---- Evaluation ----------------------------------------------------------------------

template <typename T, typename Reading> T LXExpression::valueWithDefault(T defaultValue, Reading reading)
{
    // A store into a model may drop the last outside reference to this expression.
    Ref<LXExpression> protect { *this };
    return evaluateWithDefault(defaultValue, reading);
}

template <typename T, typename Reading> T LXExpression::evaluateWithDefault(T defaultValue, Reading reading)
{
    if (!parse())
        return defaultValue;
    EvaluationDepth depth; // throws EvaluationTooDeep to the evaluation that reached us
    try {
        // The tree, once made, stays until the expression goes.
        return reading(*m_rootNode);
    } catch (const platform::AssertionFailedException&) {
        throw; // our own bug, not the content's
    } catch (const EvaluationTooDeep&) {
        if (!depth.outermost())
            throw;
        return defaultValue;
    } catch (const std::exception&) {
        // A missing property, an unreadable object, a missing argument, a definition
        // that is not found, ...: the content's problem, answered by the default.
        return defaultValue;
    }
}

template <typename T, typename Reading>
T LXExpression::valueWithDefault_dataSource(T defaultValue, const LXDataSource& dataSource, Reading reading)
{
    class CurrentDataSource {
    public:
        CurrentDataSource(LXExpression& expression, const LXDataSource& dataSource)
            : m_expression(expression)
            , m_previous(std::exchange(expression.m_currentDataSource, &dataSource))
        {
        }
        ~CurrentDataSource() { m_expression.m_currentDataSource = m_previous; }

    private:
        LXExpression& m_expression;
        const LXDataSource* m_previous;
    };
    Ref<LXExpression> protect { *this };
    CurrentDataSource current(*this, dataSource);
    return evaluateWithDefault(defaultValue, reading);
}

bool LXExpression::boolValueWithDefault_dataSource(bool defaultValue, const LXDataSource& dataSource)
{
    return valueWithDefault_dataSource(
        defaultValue, dataSource, [](LXExpressionNode& root) { return root.boolValue(); });
}

int32_t LXExpression::integerValueWithDefault_dataSource(int32_t defaultValue, const LXDataSource& dataSource)
{
    return valueWithDefault_dataSource(
        defaultValue, dataSource, [](LXExpressionNode& root) { return root.integerValue(); });
}

float LXExpression::floatValueWithDefault_dataSource(float defaultValue, const LXDataSource& dataSource)
{
    return valueWithDefault_dataSource(
        defaultValue, dataSource, [](LXExpressionNode& root) { return root.floatValue(); });
}

bool LXExpression::boolValueWithDefault(bool defaultValue)
{
    return valueWithDefault(defaultValue, [](LXExpressionNode& root) { return root.boolValue(); });
}

int32_t LXExpression::integerValueWithDefault(int32_t defaultValue)
{
    return valueWithDefault(defaultValue, [](LXExpressionNode& root) { return root.integerValue(); });
}

float LXExpression::floatValueWithDefault(float defaultValue)
{
    return valueWithDefault(defaultValue, [](LXExpressionNode& root) { return root.floatValue(); });
}

platform::Value LXExpression::value()
{
    fail("an expression has no value");
}

std::optional<std::string> LXExpression::stringValue()
{
    fail("an expression has no text");
}

bool LXExpression::evaluate()
{
    floatValueWithDefault(0.0f);
    return static_cast<bool>(m_rootNode);
}

// ---- Names ---------------------------------------------------------------------------

platform::Value LXExpression::valueForVariable(std::string_view path)
{
    constexpr std::string_view selfPrefix = "self.";
    if (path.starts_with(selfPrefix)) {
        if (Ref<platform::Object> self = m_selfObject.lock())
            return LXDataSource::valueForKeyPath(*self, path.substr(selfPrefix.size()));
    }
    return m_currentDataSource->valueForKeyPath(path);
}

void LXExpression::setValue_forVariable(const platform::Value& value, std::string_view path)
{
    // The self object is read, never written: stores always go to the data source.
    m_currentDataSource->setValue_forKeyPath(value, path);
}
