// Named message ports between programs of one user: a port is a Unix-domain socket in a private
// per-user directory, named exactly like the port ("ORVANI.1"). A message is one command line; the
// answer is one line holding the return code and, after a blank, the result.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace orvani {

// A port could not be opened, found or talked to. what() is a readable message.
class TPortError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// No port of that name is open (no socket, or nobody listens on it).
class TPortNotFound : public TPortError {
public:
  using TPortError::TPortError;
};

// The private directory that holds the ports: $XDG_RUNTIME_DIR/orvani-ports, else
// $TMPDIR/orvani-ports-<uid> (default /tmp). Made with mode 0700 when missing. Raises TPortError
// when the path is not a directory of the calling user (a symbolic link, a file, or owned by
// another user); a directory of ours with a wider mode is narrowed to 0700.
std::string PortDirectory();

// The one rule for who may talk to a port: the connecting process runs as the port's own user.
inline bool PeerUidAllowed(uid_t peerUid, uid_t ownUid) {
  return peerUid == ownUid;
}

// The user id of the process at the other end of a connected Unix-domain socket (SO_PEERCRED).
// False when the system does not tell.
bool PeerUidOf(int socketFd, uid_t& uid);

// The answer to one command: return code and result text (may be empty).
struct TPortReply {
  int Rc = 0;
  std::string Result;
};

// The reply line for a reply, without the line feed: "<rc>" or "<rc> <result>". Line breaks in
// the result become blanks so that the reply stays one line.
std::string FormatReplyLine(const TPortReply& reply);
// Reads a reply line (without its line feed). False when it does not start with a number.
bool ParseReplyLine(const std::string& line, TPortReply& reply);

// Return codes used by the transport itself, in the scale of the platform's scripting language.
constexpr int kRcError = 10;   // unknown command, wrong arguments
constexpr int kRcFailure = 20; // line too long, port closing, the program cannot run commands

struct TPortServerOptions {
  // A command line longer than this (without its line feed) is answered with kRcFailure and the
  // connection is closed.
  size_t MaxLineLength = 64 * 1024;
  // A connection that has not completed a command line (or taken its reply) within this time
  // after it was accepted or after its last reply is closed.
  uint32_t IdleTimeoutMs = 10000;
  // Connections served at once; one more is answered with kRcFailure and closed.
  size_t MaxConnections = 32;
  // The user allowed to connect. Tests set another one to see a refusal.
  uid_t AllowedUid = static_cast<uid_t>(-1); // -1: the effective user of this process
  // The directory of the ports; empty: PortDirectory().
  std::string Directory;
};

// One open port, served by a thread of its own. Each complete command line is handed to the
// handler in that thread, and the handler's reply is written back; connections wait in line while
// a handler runs, but no connection can hold up the others while it sends or reads slowly.
class TPortServer {
public:
  using THandler = std::function<TPortReply(const std::string& line)>;

  // Opens the first free port of "<baseName>.1", "<baseName>.2", ...; a socket that nobody listens
  // on any more is taken over. Raises TPortError when no port can be opened.
  TPortServer(const std::string& baseName, THandler handler, TPortServerOptions options = {});
  // Closes the port (see Close).
  ~TPortServer();
  TPortServer(const TPortServer&) = delete;
  TPortServer& operator=(const TPortServer&) = delete;

  // The port's name ("ORVANI.1") and its socket path.
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }

  // Stops serving, closes every connection and removes the socket file (if it is still ours).
  // Waits for a handler that is running; in the GUI thread it runs the GUI call queue meanwhile,
  // so a handler waiting for the GUI thread can finish.
  void Close();

  // Number of connections refused because of their user (for diagnostics and tests).
  size_t RefusedPeers() const { return refusedPeers_.load(); }

private:
  struct TState;
  void Serve();

  std::string name_;
  std::string path_;
  THandler handler_;
  TPortServerOptions options_;
  std::unique_ptr<TState> state_;
  std::atomic<size_t> refusedPeers_{0};
};

// A port name is 1 to 64 characters of letters, digits, ".", "_" and "-", and is neither "." nor
// "..": it names a file in the port directory and nothing outside it.
bool ValidPortName(const std::string& name);

// The socket path of a port in the port directory (PortDirectory() when directory is empty).
// Raises TPortError for an invalid name.
std::string PortPath(const std::string& portName, const std::string& directory = "");

// True when a port of that name is open: its socket is there and a server listens on it. Used to
// find a program's port before sending to it; an invalid name is no open port. Raises TPortError
// when the port directory itself is unusable (see PortDirectory).
bool PortExists(const std::string& portName, const std::string& directory = "");

// Sends one command line to a port and waits up to timeoutMs for the reply. Raises TPortNotFound
// when the port is not open, TPortError when the port does not answer in time, answers with
// something that is not a reply line, or closes the connection without a reply.
TPortReply SendPortCommand(const std::string& portName, const std::string& commandLine,
                           uint32_t timeoutMs = 30000, const std::string& directory = "");

} // namespace orvani
