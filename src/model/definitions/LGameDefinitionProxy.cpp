#include "model/definitions/LGameDefinitionProxy.h"

#include "model/definitions/LGameDefinition.h"
#include "platform/foundation/Format.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

Ref<LGameDefinitionProxy> LGameDefinitionProxy::proxyForType_andIdentifier(std::string type, std::string identifier)
{
    return makeRef<LGameDefinitionProxy>(std::move(type), std::move(identifier));
}

Ref<LGameDefinitionProxy> LGameDefinitionProxy::proxyForType_andIdentifierViews(
    std::string_view type, std::string_view identifier)
{
    return makeRef<LGameDefinitionProxy>(type, identifier);
}

namespace {

// The shared names of definition types, kept for the whole run. Bounded: past
// kMostSharedTypeNames a proxy keeps its own copy.
constexpr size_t kMostSharedTypeNames = 1024;

struct SharedTypeNames {
    std::mutex mutex;
    std::deque<std::string> names; // never moved once added
    std::unordered_map<std::string_view, const std::string*> byName;
};

SharedTypeNames& sharedTypeNames()
{
    static SharedTypeNames* names = new SharedTypeNames; // lives as long as the proxies
    return *names;
}

// A name's first and last eight bytes (overlapping when shorter than 16; packed into
// `head` when shorter than 8) and its length: they tell names of up to 16 bytes apart
// without a comparison call.
struct TypeNameWords {
    uint64_t head = 0;
    uint64_t tail = 0;
    size_t size = 0;

    constexpr TypeNameWords() noexcept = default;
    explicit TypeNameWords(std::string_view name) noexcept
        : size(name.size())
    {
        const char* p = name.data();
        if (size >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + size - 8, 8);
        } else if (size >= 4) {
            uint32_t first, last;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, p + size - 4, 4);
            head = uint64_t(first) | uint64_t(last) << 32;
        } else {
            for (size_t i = 0; i < size; ++i)
                head |= uint64_t(uint8_t(p[i])) << (i * 8);
        }
    }
    bool operator==(const TypeNameWords&) const = default;
    size_t slot(size_t slots) const noexcept
    {
        uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ size) * 0xC2B2AE3D27D4EB4Full;
        return size_t(mixed >> 32) & (slots - 1);
    }
};

// The shared names this thread met, by a hash of their words (a load alternates among a
// handful of types: nearly every proxy finds its name here, without the lock).
struct RecentTypeName {
    TypeNameWords words;
    const std::string* name = nullptr;
};
constexpr size_t kRecentTypeNames = 16;
thread_local RecentTypeName t_recentTypeNames[kRecentTypeNames];

// The shared copy of `type`, or null when the shared names are full.
const std::string* sharedTypeName(std::string_view type)
{
    const TypeNameWords words(type);
    RecentTypeName& recent = t_recentTypeNames[words.slot(kRecentTypeNames)];
    if (recent.name && recent.words == words && (type.size() <= 16 || *recent.name == type))
        return recent.name;
    const std::string* name = nullptr;
    {
        SharedTypeNames& shared = sharedTypeNames();
        std::lock_guard lock(shared.mutex);
        if (auto found = shared.byName.find(type); found != shared.byName.end()) {
            name = found->second;
        } else if (shared.names.size() < kMostSharedTypeNames) {
            name = &shared.names.emplace_back(type);
            shared.byName.emplace(*name, name);
        }
    }
    if (name)
        recent = { words, name };
    return name;
}

} // namespace

LGameDefinitionProxy::LGameDefinitionProxy(std::string type, std::string identifier)
    : m_type(sharedTypeName(type))
    , m_identifier(std::move(identifier))
{
    if (!m_type) {
        m_ownType = std::make_unique<const std::string>(std::move(type));
        m_type = m_ownType.get();
    }
}

LGameDefinitionProxy::LGameDefinitionProxy(std::string_view type, std::string_view identifier)
    : m_type(sharedTypeName(type))
    , m_identifier(identifier)
{
    if (!m_type) {
        m_ownType = std::make_unique<const std::string>(type);
        m_type = m_ownType.get();
    }
}

LGameDefinitionProxy::~LGameDefinitionProxy() = default;

platform::Value LGameDefinitionProxy::definitionProperties() const
{
    return m_definition ? m_definition->definitionProperties() : platform::Value();
}

bool LGameDefinitionProxy::hasValidGameDefinition() const
{
    return LGameDefinition::findDefinition(m_identifier, *m_type) != nullptr;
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
    return platform::stringWithFormat("<LGameDefinitionProxy (%@, %@)>", *m_type, m_identifier);
}

void LGameDefinitionProxy::load()
{
    if (m_attemptedLoad)
        return;
    m_attemptedLoad = true;
    m_definition = LGameDefinition::definition_withType(m_identifier, *m_type);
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
        platform::stringWithFormat("Failed to load definition %@.%@", *m_type, m_identifier));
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
