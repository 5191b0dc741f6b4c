// The lobby's master server under a steady crowd: 10,000 waiting games (8 from each of 1,250
// loopback addresses, 127.1.x.y) each register every 2 s, 5,000 registrations a second, for
// 30 s, against the real qz5-lobby (beside this program, or the one named as the first
// argument) with its default limits. Measured: datagrams the kernel dropped at the lobby's
// socket (its drop counter in /proc/net/udp), registrations without a reply within 2 s, and
// the reply times (median, 99th percentile). The baseline is the same traffic against a bare
// UDP echo loop (one datagram a read, the system's default receive buffer) in a process of its
// own: the ratio of the median reply times says what the lobby adds to the socket layer.
// The game's headers first: the socket headers below define macros that its names share.
#include "engine/StringHelpers.h"
#include "support/LobbyHeartbeats.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kGames = 10000;
constexpr int kGamesPerAddress = 8;
constexpr double kRate = 5000.0;  // registrations a second
constexpr double kReplyWait = 2.0;
constexpr double kSeconds = 30.0;

using Clock = std::chrono::steady_clock;

int64_t nanosecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

struct Outcome {
  uint64_t sent = 0, answered = 0, kernelDrops = 0;
  double medianUs = 0, p99Us = 0;
};

// The drops column of /proc/net/udp for the socket bound to 127.0.0.1:`port`.
uint64_t kernelDrops(int port) {
  std::ifstream in("/proc/net/udp");
  const std::string local = stringFormat("0100007F:%04X", port);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string slot, address, field;
    fields >> slot >> address;
    if (address != local) continue;
    while (fields >> field) {}
    return std::stoull(field);
  }
  return 0;
}

// The games' sockets, one each, and when each last asked.
class Crowd {
public:
  Crowd() : lastAsked(kGames) {
    for (int g = 0; g < kGames; ++g) {
      const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      const int address = g / kGamesPerAddress;
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(0x7F010000u + uint32_t(address / 250) * 256 + uint32_t(address % 250) + 1);
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "bench_lobbyudp: game socket %d: %s\n", g, std::strerror(errno));
        std::exit(1);
      }
      sockets.push_back(fd);
      // A friends game with a keyword of its own: registered, never matched.
      registrations.push_back(lobbyHeartbeatBytes(lobbyWaitingGame(true, stringFormat("b%06d", g))));
    }
  }
  ~Crowd() {
    for (int fd : sockets) close(fd);
  }

  Outcome run(int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (auto& t : lastAsked) t.store(-1);
    latencies.clear();
    latencies.reserve(size_t(kRate * (kSeconds + 1)));
    std::atomic<bool> bDone{false};
    Outcome outcome;
    const auto start = Clock::now();
    std::thread receiver([&] { receive(start, bDone); });
    const auto total = uint64_t(kRate * kSeconds);
    for (uint64_t k = 0; k < total;) {
      const auto due = std::min(total, uint64_t(double(nanosecondsSince(start)) * 1e-9 * kRate) + 1);
      for (; k < due; ++k) {
        const size_t g = k % kGames;
        lastAsked[g].store(nanosecondsSince(start), std::memory_order_relaxed);
        const auto& bytes = registrations[g];
        if (sendto(sockets[g], bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
          ++outcome.sent;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kReplyWait));
    bDone = true;
    receiver.join();
    outcome.answered = latencies.size();
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
      outcome.medianUs = latencies[latencies.size() / 2] * 1e-3;
      outcome.p99Us = latencies[latencies.size() * 99 / 100] * 1e-3;
    }
    return outcome;
  }

private:
  // Replies, each timed from its game's last registration; a reply later than kReplyWait
  // counts as none.
  void receive(Clock::time_point start, std::atomic<bool>& bDone) {
    const int poller = epoll_create1(EPOLL_CLOEXEC);
    for (int g = 0; g < kGames; ++g) {
      epoll_event e{EPOLLIN, {.u32 = uint32_t(g)}};
      epoll_ctl(poller, EPOLL_CTL_ADD, sockets[size_t(g)], &e);
    }
    std::vector<epoll_event> events(256);
    uint8_t buffer[2048];
    while (!bDone.load()) {
      const int n = epoll_wait(poller, events.data(), int(events.size()), 50);
      for (int i = 0; i < n; ++i) {
        const uint32_t g = events[size_t(i)].data.u32;
        while (recv(sockets[g], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
          const int64_t waited = nanosecondsSince(start) - lastAsked[g].load(std::memory_order_relaxed);
          if (waited >= 0 && waited < int64_t(kReplyWait * 1e9)) latencies.push_back(double(waited));
        }
      }
    }
    close(poller);
  }

  std::vector<int> sockets;
  std::vector<std::vector<uint8_t>> registrations;
  std::vector<std::atomic<int64_t>> lastAsked;  // ns since the run's start; -1 before the first
  std::vector<double> latencies;                 // ns
};

// A bare UDP echo loop on 127.0.0.1 in a child process: its pid, and its port through `port`.
pid_t startEcho(int& port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  port = ntohs(a.sin_port);
  const pid_t pid = fork();
  if (pid == 0) {
    uint8_t buffer[2048];
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n > 0) sendto(fd, buffer, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  }
  close(fd);
  return pid;
}

// qz5-lobby with its default limits on 127.0.0.1: its pid, and its UDP port through `port`.
pid_t startLobby(const std::string& binary, const std::string& folder, int& port) {
  const std::string out = folder + "/lobby.out";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr)) _exit(126);
    execl(binary.c_str(), "qz5-lobby", "--bind", "127.0.0.1", "--udp-port", "0", "--http-port", "0", "--data",
          (folder + "/data").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  port = 0;
  for (int k = 0; k < 1000 && port == 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    if (std::sscanf(line.c_str(), "qz5-lobby: master server on 127.0.0.1:%d (UDP)", &port) != 1) port = 0;
  }
  return pid;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

void report(const char* name, const Outcome& o) {
  std::printf("result: %s.sent = %llu\n", name, (unsigned long long)o.sent);
  std::printf("result: %s.kernel_drops = %llu\n", name, (unsigned long long)o.kernelDrops);
  std::printf("result: %s.unanswered = %llu\n", name, (unsigned long long)(o.sent - std::min(o.sent, o.answered)));
  std::printf("result: %s.reply.median.us = %.1f\n", name, o.medianUs);
  std::printf("result: %s.reply.p99.us = %.1f\n", name, o.p99Us);
}

// The machine's load: its 1-minute load average and its processors (the figures depend on it).
std::string machineLoad() {
  std::ifstream in("/proc/loadavg");
  double load = -1.0;
  in >> load;
  return stringFormat("load average %.1f on %u processors", load, std::thread::hardware_concurrency());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary =
      argc > 1 ? argv[1] : (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qz5-lobby").string();
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, kGames + 256));
  setrlimit(RLIMIT_NOFILE, &files);
  char folderName[] = "/tmp/bench_lobbyudp.XXXXXX";
  if (!mkdtemp(folderName)) return 1;
  const std::string folder = folderName;

  const std::string loadBefore = machineLoad();
  int echoPort = 0, lobbyPort = 0;
  const pid_t echo = startEcho(echoPort);  // before the crowd's sockets and threads
  Crowd crowd;
  Outcome baseline = crowd.run(echoPort);
  baseline.kernelDrops = kernelDrops(echoPort);
  stop(echo);

  const pid_t lobby = startLobby(binary, folder, lobbyPort);
  if (lobbyPort == 0) {
    std::fprintf(stderr, "bench_lobbyudp: %s did not start (see %s/lobby.out)\n", binary.c_str(), folder.c_str());
    stop(lobby);
    return 1;
  }
  Outcome lobbyOutcome = crowd.run(lobbyPort);
  lobbyOutcome.kernelDrops = kernelDrops(lobbyPort);
  stop(lobby);
  std::error_code error;
  std::filesystem::remove_all(folder, error);

  std::printf("bench_lobbyudp: %d games, %.0f registrations a second for %.0f s, replies awaited %.0f s\n", kGames,
              kRate, kSeconds, kReplyWait);
  std::printf("bench_lobbyudp: machine at the start: %s; at the end: %s\n", loadBefore.c_str(), machineLoad().c_str());
  report("lobbyudp.echo", baseline);
  report("lobbyudp.lobby", lobbyOutcome);
  std::printf("result: lobbyudp.reply.median.ratio = %.2f\n",
              baseline.medianUs > 0 ? lobbyOutcome.medianUs / baseline.medianUs : 0.0);
  return 0;
}
