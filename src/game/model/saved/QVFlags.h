#pragma once

// A persisted 32-bit set of flags. It never marks itself dirty: its owner does.

#include "base/core/LBulkAllocation.h"
#include "game/model/saved/QVPersistableGameModel.h"

class QVFlags : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVFlags)
    QV_BULK_ALLOCATED
public:
    static std::string classNameToPersist() { return "QVFlags"; }

    QVFlags() = default;

    uint32_t flags() const { return m_flags; }
    void set(uint32_t mask) { m_flags |= mask; }
    void reset(uint32_t mask) { m_flags &= ~mask; }
    // True when any bit of the mask is set.
    bool test(uint32_t mask) const { return (m_flags & mask) != 0; }
    void set_to(uint32_t mask, bool on) { on ? set(mask) : reset(mask); }
    // Several bits: clears them all when any is set, else sets them all.
    void toggle(uint32_t mask) { set_to(mask, !test(mask)); }

    // Reads "f" only; no patch data.
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;

private:
    uint32_t m_flags = 0;
};
