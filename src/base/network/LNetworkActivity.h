#pragma once

#include <cstdint>

// The count of running HTTP transfers, and with it the network activity
// indicator: shown while the count is above 0 (through the registered
// LNetworkActivityIndicatorServices). Any thread.

// The count goes up by one; the indicator is shown when it was 0.
void LNetworkActivityStarted();
// The count goes down by one; the indicator is hidden when it reaches 0. A stop
// without a matching start is an assertion ("Unmatched number of network start
// and stop requests") and the count stays at 0.
void LNetworkActivityStopped();

int LNetworkActivityCount();
bool LNetworkActivityIndicatorVisible();

// Requests asked for and not yet finished, counted from the moment they are asked for
// (before the network thread takes them up) until their outcome was handed over: a game
// in virtual time holds its clock while any is out, so that their outcomes land at the
// moment they were asked for. And how many were ever asked for. Any thread.
void LNetworkRequestAsked();
void LNetworkRequestEnded();
int LNetworkRequestsInFlight();
uint64_t LNetworkRequestsAskedInAll();
