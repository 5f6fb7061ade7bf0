#pragma once

// A set of touches by identity that keeps the order they were added in, so one
// dispatch walks them in a stable order. A plain value: copying copies the set
// (the touches are shared).

#include "view/engine/director/CCTouch.h"

#include <vector>

class CCTouchSet {
public:
    CCTouchSet() = default;
    CCTouchSet(std::initializer_list<Ref<CCTouch>> touches);

    // Membership.
    void addTouch(const Ref<CCTouch>& touch); // no effect when already there
    void removeTouch(const CCTouch& touch);
    bool containsTouch(const CCTouch& touch) const;
    void removeAllTouches() { m_touches.clear(); }

    // Reading.
    size_t count() const { return m_touches.size(); }
    bool empty() const { return m_touches.empty(); }
    Ref<CCTouch> anyTouch() const { return m_touches.empty() ? Ref<CCTouch>() : m_touches.front(); }
    const std::vector<Ref<CCTouch>>& allTouches() const { return m_touches; }
    auto begin() const { return m_touches.begin(); }
    auto end() const { return m_touches.end(); }

private:
    std::vector<Ref<CCTouch>> m_touches;
};
