// SocketCheck: at start, makes sure the system can make network connections at all, and tells the
// user why the program cannot run when it cannot.
#pragma once

#include <functional>

namespace orvani {

// What the look at the network stack found, in the terms of the messages shown.
struct TSocketLibrary {
  bool OpenedV4 = false; // a usable stack: nothing to say
  bool Opened = false;   // a stack of some version answered
  int Version = 0;       // its version and revision, when Opened
  int Revision = 0;
};

// This system's look: an IPv4 stream socket is made and closed again. When the system has no IPv4
// support the stack counts as missing; any other refusal (no descriptors, no memory, a policy) as
// a stack that is present but cannot be used.
TSocketLibrary ProbeIPv4Sockets();

// The return code with which the program ends when no usable stack is present.
inline constexpr int kNoNetworkReturnCode = 5;
// The program's end when no display can be opened: the same code as a missing network.
inline constexpr int kNoDisplayReturnCode = kNoNetworkReturnCode;

// Looks at the stack through probe. Returns 0 when it is usable; otherwise shows the reason in a
// message box and returns kNoNetworkReturnCode, with which the program is to end at once.
int SocketCheck(const std::function<TSocketLibrary()>& probe = ProbeIPv4Sockets);

} // namespace orvani
