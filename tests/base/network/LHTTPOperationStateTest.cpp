/*
 * Checks the state machine of an HTTP operation: start() takes it from Inited to Executing once,
 * and advanceTo() accepts only a later state, so a repeated or backward move throws an assertion
 * exception.
 */
#include "base/network/LHTTPOperationState.h"

#include "platform/foundation/Assert.h"

#include <gtest/gtest.h>

TEST(Network_LHTTPOperationState, MovesOnlyForwardAndStartsOnce)
{
    LHTTPOperationStateMachine state;
    EXPECT_EQ(state.current(), LHTTPOperationState::Inited);
    state.start();
    EXPECT_EQ(state.current(), LHTTPOperationState::Executing);
    EXPECT_THROW(state.start(), platform::AssertionFailedException);
    // Staying in the same state is refused too, not only going back.
    EXPECT_THROW(state.advanceTo(LHTTPOperationState::Executing), platform::AssertionFailedException);
    state.advanceTo(LHTTPOperationState::Finished);
    EXPECT_EQ(state.current(), LHTTPOperationState::Finished);
    EXPECT_THROW(state.advanceTo(LHTTPOperationState::Inited), platform::AssertionFailedException);
    EXPECT_STREQ(LHTTPOperationStateName(state.current()), "finished");
}
