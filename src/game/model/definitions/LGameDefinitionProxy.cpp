/*
 * Resolves references to definitions on demand, keeping each proxy small by sharing the text of
 * its type name. A constructor asks sharedTypeName, which tries a per-thread cache, then a table
 * under a lock; when that table is full the proxy owns its copy. definition() goes through load(),
 * which asks LGameDefinition a single time and remembers the outcome, while hasValidGameDefinition
 * and the validation built on it ask again on each call and leave that outcome alone. The lock
 * covers the type names, not a proxy's loading state.
 */
#include "game/model/definitions/LGameDefinitionProxy.h"

#include "base/core/NameWords.h"
#include "game/model/definitions/LGameDefinition.h"
#include "platform/foundation/Format.h"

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
    // Keys are views into the strings of `names`, so an entry there must not be erased or changed
    // while its key is here.
    std::unordered_map<std::string_view, const std::string*> byName;
};

SharedTypeNames& sharedTypeNames()
{
    static SharedTypeNames* names = new SharedTypeNames; // lives as long as the proxies
    return *names;
}

// The shared names this thread met, by a hash of their words (a load alternates among a
// handful of types: nearly every proxy finds its name here, without the lock).
struct RecentTypeName {
    NameWords words;
    const std::string* name = nullptr;
};
constexpr size_t kRecentTypeNames = 16;
// The cached pointers need no invalidation, because shared names are added but never removed.
thread_local RecentTypeName t_recentTypeNames[kRecentTypeNames];

// The shared copy of `type`, or null when the shared names are full.
const std::string* sharedTypeName(std::string_view type)
{
    const NameWords words(type);
    RecentTypeName& recent = t_recentTypeNames[words.slot(kRecentTypeNames)];
    // Two names can land in one slot, so the words must match too; where wordsDecide says the
    // words do not settle it for this length, the full text is compared.
    if (recent.name && recent.words == words && (NameWords::wordsDecide(type.size()) || *recent.name == type))
        return recent.name;
    const std::string* name = nullptr;
    {
        SharedTypeNames& shared = sharedTypeNames();
        std::lock_guard lock(shared.mutex);
        // Looked up under the lock before adding, so two threads that meet a new type together end
        // up with one copy.
        if (auto found = shared.byName.find(type); found != shared.byName.end()) {
            name = found->second;
        } else if (shared.names.size() < kMostSharedTypeNames) {
            name = &shared.names.emplace_back(type);
            // The key must view the stored string, not `type`, whose text belongs to the caller
            // and may be gone after the call.
            shared.byName.emplace(*name, name);
        }
    }
    // Overwrites whatever held the slot. A null result is not cached, so once the table is full an
    // unlisted type takes the lock again for each proxy.
    if (name)
        recent = { words, name };
    return name;
}

} // namespace

LGameDefinitionProxy::LGameDefinitionProxy(std::string type, std::string identifier)
    : m_type(sharedTypeName(type))
    , m_identifier(std::move(identifier))
{
    // sharedTypeName only viewed `type`, so its text is still whole here and can be moved. m_type
    // then points at the heap string, which stays put as long as m_ownType holds it.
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
    // Ignores m_definition: a proxy that failed to load can answer true here once the definition
    // is registered, and definition() on it still raises.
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
    // After a failed attempt this returns quietly, so a second load() does not raise; definition()
    // checks the result itself for that reason.
    if (m_attemptedLoad)
        return;
    // Set before the lookup, so a lookup that throws or comes back to this proxy counts as the one
    // attempt and does not start another.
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

// Reports a typed reference that cannot be used: either there is no proxy, or its definition is
// not of expectedClass. The null case must come first, as the other message reads the proxy.
void LDefinitionProxyRaise(const LGameDefinitionProxy* proxy, const char* expectedClass)
{
    if (!proxy)
        throw platform::NamedException(LGameDefinitionNotFoundException,
            platform::stringWithFormat("Failed to load definition: no %s reference", expectedClass));
    throw platform::NamedException(LGameDefinitionNotFoundException,
        platform::stringWithFormat("Failed to load definition %@.%@: it is not a %s", proxy->definitionType(),
            proxy->definitionIdentifier(), expectedClass));
}
