#pragma once

// The one kind of slot for what a process holds once (the shared timer, the shared
// store, the string table, a service's state): a function-local static made on first
// use, whose value the accessor makes when it is empty, and which the data reset
// (`SharedSlots::resetAll()`) empties so the next use starts afresh. Declaring the slot
// is what enters it in the reset: nobody lists it by hand, and whether a piece of state
// survives a new login is read where it is declared.
//
//   Ref<LGameTimer> LGameTimer::sharedTimer()
//   {
//       static platform::SharedSlot<Ref<LGameTimer>> slot;
//       Ref<LGameTimer>& shared = slot.value();
//       if (!shared)
//           shared = makeRef<LGameTimer>();
//       return shared;
//   }
//
// A slot is never destroyed: statements may still reach it while the process exits, so
// its value lives until the end (reachable, not leaked) unless a reset drops it.
//
// What belongs to the process rather than to a game (the application object with its
// window, the logger, which the data reset keeps) sits in a slot made with `SharedSlotScope::Process`:
// the data reset passes it by, and only its own `reset()` (a test's) empties it.

#include <atomic>
#include <mutex>

namespace platform {

enum class SharedSlotScope { Game, Process };

class SharedSlotBase {
public:
    // Drops the value; the next use makes a fresh one.
    virtual void reset() = 0;

protected:
    explicit SharedSlotBase(SharedSlotScope scope);
    ~SharedSlotBase() = default;
};

class SharedSlots {
public:
    SharedSlots() = delete;
    // The data reset: every slot of the game's scope emptied, the most recently made
    // first (a later singleton may hold an earlier one).
    static void resetAll();

private:
    friend class SharedSlotBase;
    static void enter(SharedSlotBase& slot, SharedSlotScope scope);
};

template <typename T> class SharedSlot final : public SharedSlotBase {
public:
    explicit SharedSlot(SharedSlotScope scope = SharedSlotScope::Game)
        : SharedSlotBase(scope)
    {
    }
    SharedSlot(const SharedSlot&) = delete;
    SharedSlot& operator=(const SharedSlot&) = delete;

    // The value, default-made on first use (from any thread).
    T& value()
    {
        if (T* held = m_value.load(std::memory_order_acquire))
            return *held;
        std::lock_guard<std::mutex> guard(m_making);
        if (!m_value.load(std::memory_order_relaxed))
            m_value.store(new T(), std::memory_order_release);
        return *m_value.load(std::memory_order_relaxed);
    }

    void reset() override
    {
        T* dropped = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_making);
            dropped = m_value.exchange(nullptr, std::memory_order_acq_rel);
        }
        // Outside the lock: what the value held may reach this slot again as it goes (a
        // definition leaving the registry), and then finds a fresh, empty value.
        delete dropped;
    }

private:
    std::atomic<T*> m_value { nullptr };
    std::mutex m_making;
};

} // namespace platform
