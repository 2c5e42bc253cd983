#pragma once

namespace tavrel {

// Results of the link's socket operations and handshake steps. A positive value is a byte
// count (receive, send) or the number of the step whose reply was accepted.
inline constexpr int LinkTimeout = -1,  // no readiness within the tries, or recv/send failed
    LinkStopped = -2,                   // linkActive or hostRunning found cleared
    LinkSocketError = -3,               // select failed
    ReplyRejected = 999;                // a chunk came, but not the awaited reply

}  // namespace tavrel
