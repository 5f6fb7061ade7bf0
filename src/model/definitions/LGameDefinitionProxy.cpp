#include "model/definitions/LGameDefinitionProxy.h"

#include "model/definitions/LGameDefinition.h"
#include "platform/foundation/Format.h"

Ref<LGameDefinitionProxy> LGameDefinitionProxy::proxyForType_andIdentifier(std::string type, std::string identifier)
{
    return makeRef<LGameDefinitionProxy>(std::move(type), std::move(identifier));
}

Ref<LGameDefinitionProxy> LGameDefinitionProxy::proxyForType_andIdentifierViews(
    std::string_view type, std::string_view identifier)
{
    return makeRef<LGameDefinitionProxy>(type, identifier);
}

LGameDefinitionProxy::LGameDefinitionProxy(std::string type, std::string identifier)
    : m_type(std::move(type))
    , m_identifier(std::move(identifier))
{
}

LGameDefinitionProxy::LGameDefinitionProxy(std::string_view type, std::string_view identifier)
    : m_type(type)
    , m_identifier(identifier)
{
}

LGameDefinitionProxy::~LGameDefinitionProxy() = default;

platform::Value LGameDefinitionProxy::definitionProperties() const
{
    return m_definition ? m_definition->definitionProperties() : platform::Value();
}

bool LGameDefinitionProxy::hasValidGameDefinition() const
{
    return LGameDefinition::findDefinition(m_identifier, m_type) != nullptr;
}

void LGameDefinitionProxy::validate(std::vector<platform::Error>& errors) const
{
    validate_context(errors, {});
}

void LGameDefinitionProxy::validate_context(std::vector<platform::Error>& errors, std::string_view context) const
{
    if (hasValidGameDefinition())
        return;
    errors.emplace_back(
        platform::stringWithFormat("%@: %@ does not point to a valid LGameDefinition", context, description()), 0);
}

std::string LGameDefinitionProxy::description() const
{
    return platform::stringWithFormat("<LGameDefinitionProxy (%@, %@)>", m_type, m_identifier);
}

void LGameDefinitionProxy::load()
{
    if (m_attemptedLoad)
        return;
    m_attemptedLoad = true;
    m_definition = LGameDefinition::definition_withType(m_identifier, m_type);
    if (!m_definition)
        raiseNotFound();
}

Ref<LGameDefinition> LGameDefinitionProxy::definition()
{
    load();
    // A proxy that failed once does not look again, and keeps failing.
    if (!m_definition)
        raiseNotFound();
    return m_definition;
}

void LGameDefinitionProxy::raiseNotFound() const
{
    throw platform::NamedException(LGameDefinitionNotFoundException,
        platform::stringWithFormat("Failed to load definition %@.%@", m_type, m_identifier));
}

void LDefinitionProxyRaise(const LGameDefinitionProxy* proxy, const char* expectedClass)
{
    if (!proxy)
        throw platform::NamedException(LGameDefinitionNotFoundException,
            platform::stringWithFormat("Failed to load definition: no %s reference", expectedClass));
    throw platform::NamedException(LGameDefinitionNotFoundException,
        platform::stringWithFormat("Failed to load definition %@.%@: it is not a %s", proxy->definitionType(),
            proxy->definitionIdentifier(), expectedClass));
}
