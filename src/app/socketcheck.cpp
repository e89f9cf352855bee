// The network stack check and its three messages.
#include "app/socketcheck.h"

#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os/requesters.h"

namespace orvani {

// The outcome is carried in the flags SocketCheck tests: a socket that opens sets OpenedV4, a
// refusal for lack of support leaves the defaults, and any other errno sets Opened alone.
TSocketLibrary ProbeIPv4Sockets() {
  TSocketLibrary library;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    ::close(fd);
    library.OpenedV4 = true;
    library.Opened = true;
    library.Version = 4;
    return library;
  }
  const int error = errno;
  // Running out of descriptors (EMFILE), for example, gives Opened with Version 4, so SocketCheck
  // passes over its first two messages and shows the last.
  if (error != EAFNOSUPPORT && error != EPROTONOSUPPORT && error != ENOSYS) {
    library.Opened = true;
    library.Version = 4;
  }
  return library;
}

int SocketCheck(const std::function<TSocketLibrary()>& probe) {
  const TSocketLibrary library = probe();
  if (library.OpenedV4) {
    return 0;
  }
  if (!library.Opened) {
    ShowMessage("TCP/IP Stack not found.\nUnable to open bsdsocket.library version 4");
  } else if (library.Version < 4) {
    // ProbeIPv4Sockets reports version 4 whenever it sets Opened, so this branch needs another
    // probe.
    ShowMessage("TCP/IP Stack is too old.\nProgram needs at least Version 4.0 of "
                "bsdsocket.library\nyour library version: " +
                std::to_string(library.Version) + "." + std::to_string(library.Revision));
  } else {
    ShowMessage("Unable to open bsdsocket.library Version 4");
  }
  return kNoNetworkReturnCode;
}

} // namespace orvani
