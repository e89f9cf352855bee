// Downloads on loopback: the download manager's DownloadFile (the stream adapter, libcurl through
// THttpClient) against a plain libcurl program with the same buffers (a 512 KiB receive buffer,
// every piece written to the file with one write()), one download and eight at once, on a thread
// each, each side in a process of its own so that its CPU time (user + system, from wait4) counts
// whole, against a server of this program that sends a file from /dev/shm with sendfile (next to
// no CPU of its own and faster than either client). The files go to /dev/shm too. The two sides
// take turns, five rounds; the best of each counts. Reported: CPU nanoseconds per byte and
// throughput of both, and their ratios (goals: CPU per byte at most 1.00 times plain libcurl's,
// throughput at least 1.00 times). Run:
//   build/bench/download_bench [MiB per download, default 512 single / 128 each of eight]
#include "downloads/filedownloaderunit.h"
#include "platform/net/httpclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// Answers every request on its connection with the whole file, then closes.
class TSendfileServer {
public:
  explicit TSendfileServer(std::string file) : file_(std::move(file)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::perror("server");
      std::exit(1);
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~TSendfileServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
  }
  std::string Url(int n) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/file" + std::to_string(n);
  }

private:
  void Accept() {
    while (!stopping_) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        continue;
      }
      std::thread([this, client] { Serve(client); }).detach();
    }
  }

  void Serve(int client) {
    char request[8192];
    size_t got = 0;
    while (got < sizeof request) { // up to the end of the request head
      const ssize_t n = recv(client, request + got, sizeof request - got, 0);
      if (n <= 0) {
        close(client);
        return;
      }
      got += static_cast<size_t>(n);
      if (std::string(request, got).find("\r\n\r\n") != std::string::npos) {
        break;
      }
    }
    const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    fstat(fd, &st);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Length: " +
                             std::to_string(st.st_size) + "\r\nConnection: close\r\n\r\n";
    if (send(client, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
      off_t offset = 0;
      while (offset < st.st_size) {
        if (sendfile(client, fd, &offset, static_cast<size_t>(st.st_size - offset)) <= 0) {
          break;
        }
      }
    }
    close(fd);
    close(client);
  }

  std::string file_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
};

struct TRun {
  double Seconds = 0;
  double CpuSeconds = 0;
};

double CpuOf(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

pid_t Start(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs the processes at once; wall time until the last ends, CPU time of all.
TRun RunProcesses(const std::vector<std::vector<std::string>>& commands) {
  const auto start = TClock::now();
  std::vector<pid_t> pids;
  for (const auto& command : commands) {
    pids.push_back(Start(command));
  }
  TRun run;
  for (pid_t pid : pids) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "a download process failed (%d)\n", status);
      std::exit(1);
    }
    run.CpuSeconds += CpuOf(usage);
  }
  run.Seconds = std::chrono::duration<double>(TClock::now() - start).count();
  return run;
}

bool SizeIs(const std::string& path, uintmax_t size) {
  std::error_code error;
  return fs::file_size(path, error) == size;
}

// The client side of Orvani: count downloads at once, one thread each, as the download manager
// runs them.
int RunOurClient(int count, const std::string& base, const std::string& dir) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([i, &base, &dir] {
      // The figures are stored, as the download thread's progress handler does.
      std::atomic<int64_t> downloaded{0};
      const orvani::TOnProgress progress = [&downloaded](orvani::TStreamAdapter&, float, float,
                                                         int64_t received, int64_t) {
        downloaded.store(received, std::memory_order_relaxed);
      };
      orvani::THttpClient client;
      orvani::DownloadFile(client, progress, base + std::to_string(i),
                           dir + "/ours" + std::to_string(i), 0);
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  return 0;
}

size_t WriteToFd(char* data, size_t size, size_t count, void* fd) {
  const size_t bytes = size * count;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = write(*static_cast<int*>(fd), data + done, bytes - done);
    if (n <= 0) {
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  return bytes;
}

// The yardstick: plain libcurl easy calls with THttpClient's receive buffer, each piece written
// to the file as it comes.
int RunPlainLibcurl(int count, const std::string& base, const std::string& dir) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([i, &base, &dir, &failures] {
      int fd = open((dir + "/curl" + std::to_string(i)).c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      CURL* easy = curl_easy_init();
      const std::string url = base + std::to_string(i);
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(orvani::kReceiveBufferBytes));
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteToFd);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fd);
      if (fd < 0 || curl_easy_perform(easy) != CURLE_OK) {
        ++failures;
      }
      curl_easy_cleanup(easy);
      close(fd);
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  return failures == 0 ? 0 : 1;
}

void Compare(const std::string& self, TSendfileServer& server, const std::string& dir, int count,
             uintmax_t bytesEach) {
  std::string base = server.Url(0);
  base.pop_back();
  TRun bestOurs{1e9, 1e9}, bestCurl{1e9, 1e9};
  for (int round = 0; round < 5; ++round) {
    const TRun ours = RunProcesses({{self, "--client", std::to_string(count), base, dir}});
    const TRun curl = RunProcesses({{self, "--plain", std::to_string(count), base, dir}});
    for (int i = 0; i < count; ++i) {
      if (!SizeIs(dir + "/ours" + std::to_string(i), bytesEach) ||
          !SizeIs(dir + "/curl" + std::to_string(i), bytesEach)) {
        std::fprintf(stderr, "a download is incomplete\n");
        std::exit(1);
      }
      fs::remove(dir + "/ours" + std::to_string(i));
      fs::remove(dir + "/curl" + std::to_string(i));
    }
    bestOurs.Seconds = std::min(bestOurs.Seconds, ours.Seconds);
    bestOurs.CpuSeconds = std::min(bestOurs.CpuSeconds, ours.CpuSeconds);
    bestCurl.Seconds = std::min(bestCurl.Seconds, curl.Seconds);
    bestCurl.CpuSeconds = std::min(bestCurl.CpuSeconds, curl.CpuSeconds);
  }
  const double bytes = double(bytesEach) * count;
  const double oursNs = bestOurs.CpuSeconds * 1e9 / bytes,
               curlNs = bestCurl.CpuSeconds * 1e9 / bytes;
  const double oursMBs = bytes / bestOurs.Seconds / 1e6, curlMBs = bytes / bestCurl.Seconds / 1e6;
  std::printf("%d x %ju MiB: CPU per byte ours %.3f ns / plain libcurl %.3f ns (%.2fx); "
              "throughput ours %.0f MB/s / plain libcurl %.0f MB/s (%.2fx)\n",
              count, bytesEach >> 20, oursNs, curlNs, oursNs / curlNs, oursMBs, curlMBs,
              oursMBs / curlMBs);
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--client") {
    return RunOurClient(std::atoi(argv[2]), argv[3], argv[4]);
  }
  if (argc == 5 && std::string(argv[1]) == "--plain") {
    return RunPlainLibcurl(std::atoi(argv[2]), argv[3], argv[4]);
  }
  const std::string self = fs::canonical("/proc/self/exe");
  const std::string dir = "/dev/shm/orvani-download-bench-" + std::to_string(getpid());
  fs::create_directories(dir);
  const int mibSingle = argc > 1 ? std::atoi(argv[1]) : 512;
  for (const auto& [count, mib] : {std::pair{1, mibSingle}, std::pair{8, mibSingle / 4}}) {
    const std::string file = dir + "/source";
    {
      std::vector<char> block(1 << 20);
      for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>(i * 7 + i / 4096);
      }
      FILE* out = std::fopen(file.c_str(), "wb");
      for (int i = 0; i < mib; ++i) {
        std::fwrite(block.data(), 1, block.size(), out);
      }
      std::fclose(out);
    }
    TSendfileServer server(file);
    Compare(self, server, dir, count, uintmax_t(mib) << 20);
  }
  fs::remove_all(dir);
  return 0;
}
