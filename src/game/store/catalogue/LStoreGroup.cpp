/*
 * Holds a list of store objects that is put together on first use from listed identifiers and an
 * optional expression, both resolved against the catalogue. The lookups, addStoreObject and
 * removeStoreObject all call buildMembersIfNeeded first. Two containers are kept in step: m_items
 * holds the order shown, and m_uniqueItems answers lookups by identifier.
 */
#include "game/store/catalogue/LStoreGroup.h"

#include "base/core/LTrace.h"
#include "game/model/definitions/LStringTable.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreObject.h"
#include "platform/foundation/Format.h"

#include <algorithm>

QV_DEFINE_CLASS(LStoreGroup, LStoreElement, builder)
{
    builder.property("itemIds", &LStoreGroup::itemIds, &LStoreGroup::setItemIds);
    builder.property("itemExpression", &LStoreGroup::itemExpression, &LStoreGroup::setItemExpression);
}

LStoreGroup::LStoreGroup()
    : m_sortComparator(sortIndexComparator())
{
}

LStoreGroup::~LStoreGroup() = default;

LStoreGroup::SortComparator LStoreGroup::sortIndexComparator()
{
    // Strictly less, as the sorting algorithms require; objects with equal indexes count as
    // equivalent and keep their relative order.
    return [](const LStoreObject& a, const LStoreObject& b) { return a.sortIndex() < b.sortIndex(); };
}

void LStoreGroup::buildMembersIfNeeded()
{
    if (m_membersBuilt)
        return;
    // Set before the work, so a call that comes back here during the build returns at once instead
    // of recursing. It also means one attempt only: the first use should come after the items have
    // loaded, as identifiers not found then are logged and skipped.
    m_membersBuilt = true;
    Ref<LStore> store = this->store();
    if (!store)
        return;
    for (const std::string& identifier : m_itemIds) {
        Ref<LStoreObject> object = store->storeObjectForIdentifier(identifier);
        if (!object) {
            LTrace("ERROR: LStoreGroup '%@' - No store item for item identifier: '%@'", this->identifier(), identifier);
            continue;
        }
        // An identifier listed twice gives two entries in m_items but one in m_uniqueItems.
        m_items.push_back(object);
        m_uniqueItems.insert_or_assign(identifier, object);
    }
    if (m_itemExpression) {
        for (const Ref<LStoreObject>& object : store->storeObjectsPassingExpression(*m_itemExpression)) {
            // Objects already listed by identifier are not added again when the expression matches
            // them too.
            if (m_uniqueItems.contains(object->identifier()))
                continue;
            m_items.push_back(object);
            m_uniqueItems.emplace(object->identifier(), object);
        }
    }
    // The sort is stable, so among equal sort indexes the listed identifiers come first, in their
    // order, followed by the expression's matches. Without a comparator that same order is left as
    // it is.
    if (m_sortComparator)
        std::stable_sort(m_items.begin(), m_items.end(),
            [this](const Ref<LStoreObject>& a, const Ref<LStoreObject>& b) { return m_sortComparator(*a, *b); });
}

const std::vector<Ref<LStoreObject>>& LStoreGroup::storeObjects()
{
    buildMembersIfNeeded();
    return m_items;
}

Ref<LStoreObject> LStoreGroup::storeObjectForIdentifier(const std::string& identifier)
{
    buildMembersIfNeeded();
    auto found = m_uniqueItems.find(identifier);
    return found == m_uniqueItems.end() ? Ref<LStoreObject>() : found->second;
}

bool LStoreGroup::containsStoreObject(const LStoreObject& object)
{
    buildMembersIfNeeded();
    return m_uniqueItems.contains(object.identifier());
}

void LStoreGroup::insertSorted(const Ref<LStoreObject>& object)
{
    if (!m_sortComparator) {
        m_items.push_back(object);
        return;
    }
    // After every member that does not go after it: what a stable re-sort would give.
    auto place = std::upper_bound(m_items.begin(), m_items.end(), object,
        [this](const Ref<LStoreObject>& a, const Ref<LStoreObject>& b) { return m_sortComparator(*a, *b); });
    // This relies on m_items already being sorted by the same comparator. With indexes 3, 5, 8, a
    // new 5 goes between the old 5 and the 8.
    m_items.insert(place, object);
}

void LStoreGroup::addStoreObject(LStoreObject& object)
{
    // Building first lets the duplicate check see the listed members; otherwise a later build
    // would append the same object a second time.
    buildMembersIfNeeded();
    if (m_uniqueItems.contains(object.identifier()))
        return;
    Ref<LStoreObject> held(object);
    m_uniqueItems.emplace(object.identifier(), held);
    insertSorted(held);
}

void LStoreGroup::removeStoreObject(const LStoreObject& object)
{
    buildMembersIfNeeded();
    if (m_uniqueItems.erase(object.identifier()) == 0)
        return;
    // Erases every match, since a member listed twice has two entries here.
    std::erase_if(
        m_items, [&](const Ref<LStoreObject>& member) { return member->identifier() == object.identifier(); });
}

std::string LStoreGroup::displayName() const
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // The first part follows the object's actual class, so a bundle "starter" asks for
    // "bundle.starter.display_name". Without a string table the key itself is returned.
    std::string key = platform::stringWithFormat("%@.%@.display_name", archiveKey(), identifier());
    return strings ? strings->stringForKey(key) : key;
}
