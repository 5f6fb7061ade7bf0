#pragma once

// What an object implements to receive touches from the touch dispatcher.
//
// Standard delegates see the whole set of touches that no swallowing handler took.
// Targeted delegates see one touch at a time: they claim a touch when it begins (by
// answering true) and then get its moves, end or cancellation, alone.
//
// A delegate is an engine object (a platform::Object) that also derives from one or
// both of these; the dispatcher identifies it by that object. Callbacks it does not
// care about may be left out of implementedTouchSelectors(), and are then never called.

class CCTouch;
class CCTouchSet;

namespace platform {
class Object;
}

// Bits of the callbacks a delegate implements, per touch kind.
enum : int {
    kCCTouchSelectorBeganBit = 1 << 0,
    kCCTouchSelectorMovedBit = 1 << 1,
    kCCTouchSelectorEndedBit = 1 << 2,
    kCCTouchSelectorCancelledBit = 1 << 3,
    kCCTouchSelectorAllBits = 0xf,
};

class CCStandardTouchDelegate {
public:
    virtual ~CCStandardTouchDelegate() = default;

    virtual void ccTouchesBegan_withEvent(const CCTouchSet&, platform::Object* /*event*/) { }
    virtual void ccTouchesMoved_withEvent(const CCTouchSet&, platform::Object* /*event*/) { }
    virtual void ccTouchesEnded_withEvent(const CCTouchSet&, platform::Object* /*event*/) { }
    virtual void ccTouchesCancelled_withEvent(const CCTouchSet&, platform::Object* /*event*/) { }

    // Which of the four callbacks above this delegate implements.
    virtual int implementedTouchSelectors() const { return kCCTouchSelectorAllBits; }
};

class CCTargetedTouchDelegate {
public:
    virtual ~CCTargetedTouchDelegate() = default;

    // Whether the delegate claims this touch; required.
    virtual bool ccTouchBegan_withEvent(CCTouch& touch, platform::Object* event) = 0;
    virtual void ccTouchMoved_withEvent(CCTouch&, platform::Object* /*event*/) { }
    virtual void ccTouchEnded_withEvent(CCTouch&, platform::Object* /*event*/) { }
    virtual void ccTouchCancelled_withEvent(CCTouch&, platform::Object* /*event*/) { }

    // Which of the four callbacks above this delegate implements (began always is).
    virtual int implementedTouchSelectors() const { return kCCTouchSelectorAllBits; }
};
