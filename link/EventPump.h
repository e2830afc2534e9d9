#pragma once
// The one place where the device link's waiting loops hand control to the event loop.
//
// pumpEvents() processes pending events and, when there are none, sleeps in the event
// loop until something arrives (serial input, a written buffer, a timer) or at most
// one tick has passed. A polling loop built on it therefore reacts to input at once
// yet costs almost no CPU while it waits.

namespace vx {

void pumpEvents();
// Processes what is pending and returns at once (for loops that compute between pumps).
void pumpPendingEvents();

}  // namespace vx
