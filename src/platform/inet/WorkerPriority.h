#pragma once
// Thread priority of the transfer workers (platform layer).

namespace wininet {

// Raises the calling thread one step above normal (its nice value one lower). Linux grants that
// only with CAP_SYS_NICE or a RLIMIT_NICE that allows it: false when refused, or when the thread
// already runs at the top; the thread then keeps its priority and goes on.
bool RaiseCallingThreadPriority();

}  // namespace wininet
