#include "platform/lifetime/DisplayProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using Answer = DisplayProbe::Answer;

constexpr int kFirstTcpPort = 6000;
constexpr auto kSlice = std::chrono::milliseconds(50);

// The connection setup of protocol 11.0, little-endian, without authorization: any server
// answers it, if only to refuse it.
constexpr unsigned char kXSetup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// wl_display.sync (object 1, request 0, 12 bytes) for a new callback object 2, in the machine's
// byte order: the compositor answers with the callback's done event.
constexpr uint32_t kWaylandSync[3] = {1, 12u << 16, 2};

struct Wait {
  Clock::time_point deadline;
  const std::function<bool()>& stop;
  bool over() const { return Clock::now() >= deadline; }
};

// Waits for the events on the socket in short slices: the events seen, 0 when the time is up,
// -1 when the stop condition came true.
int waitFor(int fd, short events, const Wait& wait) {
  while (!wait.over()) {
    if (wait.stop && wait.stop()) return -1;
    pollfd entry{fd, events, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait.deadline - Clock::now());
    const int ms = int(std::max<long long>(0, std::min<long long>(kSlice.count(), left.count())));
    if (::poll(&entry, 1, ms) > 0) return entry.revents;
  }
  return 0;
}

class Socket {
public:
  explicit Socket(int family) : fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // The connection made and the request sent, then a reply waited for. UNKNOWN when the
  // connection failed at once (nothing listens there). A connection that answered goes to `held`.
  Answer talk(const sockaddr* address, socklen_t length, const void* request, size_t size, const Wait& wait,
              DisplayProbe::Held& held) {
    if (fd < 0) return Answer::UNKNOWN;
    if (const std::optional<Answer> ended = connectWithin(address, length, wait)) return *ended;
    if (::send(fd, request, size, MSG_NOSIGNAL) != ssize_t(size)) return Answer::ANSWERED;
    const int events = waitFor(fd, POLLIN, wait);
    if (events <= 0) return events < 0 ? Answer::STOPPED : Answer::SILENT;
    held.keep(std::exchange(fd, -1));
    return Answer::ANSWERED;
  }

private:
  // Nothing when the connection is made in time, else how the probe ends.
  std::optional<Answer> connectWithin(const sockaddr* address, socklen_t length, const Wait& wait) {
    int failure = 0;
    // A local server whose backlog is full (it takes no connections) makes a connect wait.
    while ((failure = ::connect(fd, address, length) == 0 ? 0 : errno) == EAGAIN) {
      if (wait.stop && wait.stop()) return Answer::STOPPED;
      if (wait.over()) return Answer::SILENT;
      std::this_thread::sleep_for(kSlice);
    }
    if (failure == 0) return std::nullopt;
    if (failure != EINPROGRESS) return Answer::UNKNOWN;
    const int events = waitFor(fd, POLLOUT, wait);
    if (events <= 0) return events < 0 ? Answer::STOPPED : Answer::SILENT;
    int error = 0;
    socklen_t errorSize = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorSize) != 0 || error != 0) return Answer::UNKNOWN;
    return std::nullopt;
  }

  int fd;
};

// Linux's abstract socket first, then the socket file, as Xlib tries them.
Answer askLocal(const DisplayProbe::Address& address, const Wait& wait, DisplayProbe::Held& held) {
  if (!address.protocol.empty() && address.protocol != "unix") return Answer::UNKNOWN;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(address.display);
  for (bool bAbstract : {true, false}) {
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    const size_t offset = bAbstract ? 1 : 0;
    std::memcpy(name.sun_path + offset, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (bAbstract ? 0 : 1));
    Socket socket(AF_UNIX);
    const Answer answer = socket.talk(reinterpret_cast<const sockaddr*>(&name), length, kXSetup, sizeof(kXSetup), wait, held);
    if (answer != Answer::UNKNOWN) return answer;
  }
  return Answer::UNKNOWN;
}

// The host's addresses, looked up on a thread of their own: a name server that does not answer
// holds the lookup as long as the resolver's own time-outs, which the wait does not.
class Lookup {
public:
  explicit Lookup(const DisplayProbe::Address& address) : state(std::make_shared<State>()) {
    addrinfo hints{};
    hints.ai_family = address.protocol == "inet" ? AF_INET : address.protocol == "inet6" ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    std::thread([state = state, host = address.host, port = std::to_string(kFirstTcpPort + address.display), hints] {
      addrinfo* found = nullptr;
      const int failed = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
      std::lock_guard lock(state->mutex);
      state->list = failed ? nullptr : found;
      state->bDone = true;
    }).detach();
  }
  Lookup(const Lookup&) = delete;
  Lookup& operator=(const Lookup&) = delete;

  // The addresses (null when there are none), or why there are none yet.
  Answer wait(const Wait& wait, const addrinfo*& list) {
    for (;;) {
      {
        std::lock_guard lock(state->mutex);
        if (state->bDone) {
          list = state->list;
          return Answer::ANSWERED;
        }
      }
      if (wait.stop && wait.stop()) return Answer::STOPPED;
      if (wait.over()) return Answer::SILENT;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

private:
  // Shared with the lookup's thread, which may outlive the probe; the last owner frees the list.
  struct State {
    std::mutex mutex;
    addrinfo* list = nullptr;
    bool bDone = false;
    ~State() {
      if (list) freeaddrinfo(list);
    }
  };
  std::shared_ptr<State> state;
};

// Each address of the host in turn, as Xlib tries them.
Answer askTcp(const DisplayProbe::Address& address, const Wait& wait, DisplayProbe::Held& held) {
  if (!address.protocol.empty() && address.protocol != "tcp" && address.protocol != "inet" &&
      address.protocol != "inet6")
    return Answer::UNKNOWN;
  Lookup lookup(address);
  const addrinfo* list = nullptr;
  if (const Answer looked = lookup.wait(wait, list); looked != Answer::ANSWERED) return looked;
  for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
    Socket socket(entry->ai_family);
    const Answer answer = socket.talk(entry->ai_addr, entry->ai_addrlen, kXSetup, sizeof(kXSetup), wait, held);
    if (answer != Answer::UNKNOWN) return answer;
  }
  return Answer::UNKNOWN;
}

}  // namespace

std::optional<DisplayProbe::Address> DisplayProbe::parse(const std::string& display) {
  Address address;
  std::string rest = display;
  if (const size_t slash = rest.rfind('/'); slash != std::string::npos) {
    address.protocol = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  }
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  address.host = rest.substr(0, colon);
  const char* number = rest.c_str() + colon + 1;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(number, &end, 10);
  if (end == number || *number == '-' || *number == '+' || errno || value > 65535 - kFirstTcpPort) return std::nullopt;
  if (*end == '.') {
    const char* screen = end + 1;
    std::strtol(screen, &end, 10);
    if (end == screen || *screen == '-' || *screen == '+') return std::nullopt;
  }
  if (*end) return std::nullopt;
  address.display = int(value);
  if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']')
    address.host = address.host.substr(1, address.host.size() - 2);
  return address;
}

DisplayProbe::Held::~Held() {
  if (fd >= 0) ::close(fd);
}

void DisplayProbe::Held::keep(int newFd) {
  if (fd >= 0) ::close(fd);
  fd = newFd;
}

DisplayProbe::Answer DisplayProbe::ask(const std::string& display, std::chrono::milliseconds limit,
                                         const std::function<bool()>& stop, Held& held) {
  const std::optional<Address> address = parse(display);
  if (!address) return Answer::UNKNOWN;
  const Wait wait{Clock::now() + limit, stop};
  return address->local() ? askLocal(*address, wait, held) : askTcp(*address, wait, held);
}

DisplayProbe::Answer DisplayProbe::askWayland(const std::string& socketPath, std::chrono::milliseconds limit,
                                              const std::function<bool()>& stop, Held& held) {
  sockaddr_un name{};
  if (socketPath.empty() || socketPath.size() >= sizeof(name.sun_path)) return Answer::UNKNOWN;
  name.sun_family = AF_UNIX;
  std::memcpy(name.sun_path, socketPath.data(), socketPath.size());
  const Wait wait{Clock::now() + limit, stop};
  Socket socket(AF_UNIX);
  return socket.talk(reinterpret_cast<const sockaddr*>(&name), sizeof(name), kWaylandSync, sizeof(kWaylandSync), wait, held);
}
