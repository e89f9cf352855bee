// orvani-render nodes started on this machine as child processes (`--local N`): each on free
// ports of 127.0.0.1 with the node secret in its environment, its output passed on line by line
// behind "node <n>: ". They end with the distributor (also when it is killed).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace orvani::distributor {

struct TLocalNode {
  int Number = 0; // from 1
  pid_t Pid = -1;
  std::string InterfaceUrl;  // "http://127.0.0.1:<port>" once the node said so
  std::string ClientAddress; // "127.0.0.1:<port>"
};

class TLocalNodes {
public:
  // Starts count nodes of renderPath and waits (at most a minute) until each listens. Raises
  // std::runtime_error when one cannot be started or does not come up.
  TLocalNodes(int count, const std::string& renderPath, const std::string& secret,
              const std::vector<std::string>& extraArguments);
  // Sends SIGTERM to the nodes still running and waits for them (SIGKILL after 10 s).
  ~TLocalNodes();
  TLocalNodes(const TLocalNodes&) = delete;
  TLocalNodes& operator=(const TLocalNodes&) = delete;

  std::vector<TLocalNode> Nodes() const;

  // The orvani-render beside this program (the build tree's or an installed one), else on PATH.
  static std::string FindRender();

private:
  struct TChild;
  void ReadOutput(TChild& child, int fd);
  void StopAll();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<TChild>> children_;
};

} // namespace orvani::distributor
