#pragma once

// The one receiver of the GL view's touch sets. It serves targeted handlers first,
// then standard ones; within each list lower priorities come first and a new handler
// goes before existing handlers of the same priority. Handlers added or removed from
// inside a touch callback take effect once the current touch set is done.
//
// Delegates are not kept alive by the dispatcher: one that goes away without
// removing itself is never called again.

#include "platform/foundation/Object.h"
#include "view/engine/director/CCStandardTouchHandler.h"
#include "view/engine/director/CCTargetedTouchHandler.h"
#include "view/engine/director/EAGLTouchDelegate.h"

#include <vector>

class CCTouchSet;

enum CCTouchType : unsigned int {
    CCTOUCHBEGAN = 0,
    CCTOUCHMOVED = 1,
    CCTOUCHENDED = 2,
    CCTOUCHCANCELLED = 3,
    ccTouchMax = 4,
};

class CCTouchDispatcher : public platform::Object, public EAGLTouchDelegate {
public:
    // The shared instance, made on first use; a second instance is a programming error.
    static CCTouchDispatcher& sharedDispatcher();
    // Drops the shared instance and its handlers (data reset, tests).
    static void purgeSharedDispatcher();
    CCTouchDispatcher();

    // Registration. `delegate` is an engine object implementing the protocol.
    void addStandardDelegate_priority(CCStandardTouchDelegate* delegate, int priority);
    void addTargetedDelegate_priority_swallowsTouches(
        CCTargetedTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(const platform::Object* delegate);
    void removeAllDelegates();
    Ref<CCTouchHandler> findHandler(const platform::Object* delegate) const;
    void setPriority_forDelegate(int priority, const platform::Object* delegate);

    // Dispatch, as the GL view calls it. While dispatching is off nothing is called,
    // except that a claimed touch that ends or is cancelled is released, and its
    // handler told of it as a cancellation: a handler must not wait for ever for the
    // end of a touch it will never see (a menu would refuse every later touch).
    void touches_withEvent_withTouchType(const CCTouchSet& touches, platform::Object* event, unsigned int idx);
    void touchesBegan_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    void touchesMoved_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    void touchesEnded_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    void touchesCancelled_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    bool dispatchEvents() const { return m_dispatchEvents; }
    void setDispatchEvents(bool dispatch) { m_dispatchEvents = dispatch; }

    // The handlers in serving order.
    const std::vector<Ref<CCTargetedTouchHandler>>& targetedHandlers() const { return m_targetedHandlers; }
    const std::vector<Ref<CCStandardTouchHandler>>& standardHandlers() const { return m_standardHandlers; }

    // Immediate changes, bypassing the queue kept during a dispatch.
    void forceRemoveDelegate(const platform::Object* delegate);
    void forceRemoveAllDelegates();

private:
    void addHandler(const Ref<CCTouchHandler>& handler);
    template <typename H> void forceAddHandler_array(const Ref<H>& handler, std::vector<Ref<H>>& array);
    void rearrangeHandlers();
    void removeHandlersOfGoneDelegates();
    void dispatchTargeted(const CCTouchSet& touches, CCTouchSet* remaining, platform::Object* event, unsigned int idx);
    void dispatchStandard(const CCTouchSet& remaining, platform::Object* event, unsigned int idx);
    void applyQueuedChanges();
    void releaseClaims(const CCTouchSet& touches, platform::Object* event);

    std::vector<Ref<CCTargetedTouchHandler>> m_targetedHandlers;
    std::vector<Ref<CCStandardTouchHandler>> m_standardHandlers;
    bool m_locked = false;
    bool m_toAdd = false;
    std::vector<Ref<CCTouchHandler>> m_handlersToAdd;
    bool m_toRemove = false;
    std::vector<Weak<platform::Object>> m_handlersToRemove;
    bool m_toQuit = false;
    bool m_dispatchEvents = true;
};
