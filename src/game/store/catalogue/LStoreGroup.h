#pragma once

// An ordered list of store objects with a lookup by identifier: the catalogue's own
// lists, categories, promotions and bundles. Members come from the listed
// identifiers and from the store objects an expression selects, gathered on first
// use (so a group first touched while the catalogue loads keeps what was loaded by
// then), then kept sorted (by sort index unless told otherwise).

#include "base/core/expression/LXExpression.h"
#include "game/store/catalogue/LStoreElement.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class LStoreObject;

class LStoreGroup : public LStoreElement {
    QV_DECLARE_CLASS(LStoreGroup)
public:
    // Whether the first object goes before the second.
    using SortComparator = std::function<bool(const LStoreObject&, const LStoreObject&)>;

    LStoreGroup();
    ~LStoreGroup() override;

    const std::vector<std::string>& itemIds() const { return m_itemIds; }
    void setItemIds(std::vector<std::string> itemIds) { m_itemIds = std::move(itemIds); }
    const Ref<LXExpression>& itemExpression() const { return m_itemExpression; }
    void setItemExpression(Ref<LXExpression> expression) { m_itemExpression = std::move(expression); }
    // An empty comparator leaves the members in the order they were gathered and added.
    void setSortComparator(SortComparator comparator) { m_sortComparator = std::move(comparator); }
    static SortComparator sortIndexComparator();

    const std::vector<Ref<LStoreObject>>& storeObjects();
    Ref<LStoreObject> storeObjectForIdentifier(const std::string& identifier);
    bool containsStoreObject(const LStoreObject& object);
    // Adds an object no member has the identifier of, in sorted place.
    virtual void addStoreObject(LStoreObject& object);
    void removeStoreObject(const LStoreObject& object);

    // The string table's "<kind>.<identifier>.display_name".
    std::string displayName() const;

private:
    void buildMembersIfNeeded();
    void insertSorted(const Ref<LStoreObject>& object);

    std::vector<std::string> m_itemIds;
    Ref<LXExpression> m_itemExpression;
    SortComparator m_sortComparator;
    bool m_membersBuilt = false;
    std::vector<Ref<LStoreObject>> m_items;
    std::map<std::string, Ref<LStoreObject>, std::less<>> m_uniqueItems;
};
