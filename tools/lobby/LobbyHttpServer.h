#pragma once
// The lobby's web server, bounded for the open internet. One thread waits on every connection
// at once (epoll), so a connection that sends nothing or trickles costs a few hundred bytes and
// no thread; a request goes to a worker (httplib's routing) only once it has arrived whole.
// - A connection is admitted while its address has fewer than `connectionsPerAddress` and the
//   server fewer than `connections` open; otherwise it is answered at once, 429 (its address is
//   over its share) or 503 (full), both with Retry-After, and closed.
// - Each connection may take two descriptors (admitted, then closing), and the lobby needs
//   RESERVED_FILES besides: opening the listener raises the open-file limit towards that where
//   the hard limit allows, and lowers `connections` to what the limit holds (fileLimit()).
//   Should descriptors still run out (other processes, the system's own limit), a spare one is
//   given up to answer the connection 503 (it lingers as any refused one, and the spare is taken
//   again when a connection closes); without it the listener rests for LISTENER_REST seconds
//   and then takes connections again by itself.
// - A client that sends nothing for `idleSeconds` (before a request, between keep-alive
//   requests) is closed; one that takes more than `requestSeconds` over one whole request is
//   answered 408 and closed.
// - A request head is at most `headLimit` bytes (431); a body is read only when it is announced
//   by Content-Length within `bodyLimit(request)` and fits the bodies held at once
//   (`bodiesInFlight`); otherwise the request is refused before its body is read (411, 413,
//   503) and the connection closed. "Expect: 100-continue" is answered here.
// Handlers that read a body count what they receive (after any decompression) themselves:
// see `readParts`. Every answer of 400 and above, the server's refusals and the pages' own, is
// counted (takeCounts) and logged through the lobby's bounded log.
// Include it after the game's headers: httplib's socket headers define macros their names share.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LobbyLog.h"
#include "LobbyTaskQueue.h"

struct LobbyHttpLimits {
  int connectionsPerAddress = 4;
  int connections = 1000;
  double idleSeconds = 2.0;
  double requestSeconds = 5.0;
  size_t headLimit = 16 * 1024;
  size_t bodiesInFlight = 16 * 1024 * 1024;
  int requestsPerConnection = 20;
};

class LobbyHttpServer {
public:
  using Limits = LobbyHttpLimits;
  // The largest body a request may carry (0: none).
  using BodyLimit = std::function<size_t(const httplib::Request&)>;

  struct Part {
    std::string name, filename, content;
  };
  enum class PartsResult { OK, TOO_LARGE, BAD_NAME, UNREADABLE };
  // What the server answered since the last takeCounts, for the lobby's summary.
  struct Counts {
    uint64_t connections = 0;  // accepted
    uint64_t answered = 0;     // requests the pages answered, whatever their status
    std::map<int, uint64_t> refused;  // answers of 400 and above (the server's and the pages'), by status
    uint64_t outOfFiles = 0;   // of the 503s, those for want of a file descriptor
    int open = 0;              // admitted connections open now
    // The summary line: "web: summary: ...".
    std::string summary() const;
  };
  // The connection limit as the open-file limit holds it.
  struct FileLimit {
    int asked = 0;        // connections asked for
    int connections = 0;  // connections the open-file limit holds, at most `asked`
    uint64_t files = 0;   // the open-file limit, raised towards what they need where allowed
  };
  static constexpr size_t PART_NAME_LIMIT = 64;
  static constexpr size_t PART_LIMIT = 16;
  static constexpr int WORKERS = 8;
  // Descriptors the lobby needs besides its connections: the standard streams, the UDP socket,
  // the listener, the poller, the eventfd, the spare, the site's files (all its file work is done
  // under one lock: a walk of a folder and a file at a time) and room for the libraries.
  static constexpr int RESERVED_FILES = 64;
  // An admitted connection and a closing one (never more of those than admitted) take one each.
  static constexpr int FILES_PER_CONNECTION = 2;
  static constexpr double LISTENER_REST = 0.1;

  // Refusals are logged to `log`.
  LobbyHttpServer(Limits limits, BodyLimit bodyLimit, LobbyLog& log);
  ~LobbyHttpServer();
  LobbyHttpServer(const LobbyHttpServer&) = delete;
  LobbyHttpServer& operator=(const LobbyHttpServer&) = delete;

  // Routes, as httplib's.
  void get(const std::string& pattern, httplib::Server::Handler handler);
  void post(const std::string& pattern, httplib::Server::HandlerWithContentReader handler);

  // Reads a multipart body into `parts`, at most `limit` bytes of content in all (counted
  // after decompression) and PART_LIMIT parts, each with a name of its own (isPartName).
  static PartsResult readParts(const httplib::ContentReader& reader, size_t limit, std::vector<Part>& parts);
  // Letters, digits, '_' and '-', 1 to PART_NAME_LIMIT of them.
  static bool isPartName(const std::string& name);

  // Makes the poller, fits the connection limit to the open-file limit and opens the listening
  // socket: the port, or -1 when any of it cannot be done (error() says which step and why).
  int bind_to_any_port(const std::string& host) { return openListener(host, 0); }
  bool bind_to_port(const std::string& host, int port) { return openListener(host, port) == port; }
  const std::string& error() const { return failure; }
  const FileLimit& fileLimit() const { return fitted; }
  bool widenBacklog(int connections);
  // Serves until stop() (from any thread); false when nothing was bound.
  bool listen_after_bind();
  void stop();
  // From any thread.
  Counts takeCounts();

private:
  class Router;
  class WholeRequest;
  struct Connection;
  struct Reply {
    uint64_t id;
    std::string bytes;
    bool bClose;
    size_t reserved;
    int status;
    std::string peer, what;  // for an answer of 400 and above: the peer and its request line
  };
  using Clock = std::chrono::steady_clock;
  static constexpr double LINGER_SECONDS = 1.0;
  static constexpr size_t LINGER_BYTES = 256 * 1024;

  int openListener(const std::string& host, int port);
  bool makePoller();
  void fitFileLimit();
  // Sets error() to the step and errno's text; false.
  bool fail(const std::string& step);
  void acceptAll();
  bool refuseWithSpare();
  void watchListener(bool bOn);
  // A connection watched by the poller, not yet admitted.
  Connection& track(int fd);
  void admit(int fd);
  void onEvent(Connection& c, uint32_t events);
  void readRequest(Connection& c);
  // `searched`: bytes already searched for the end of the head.
  void takeRequest(Connection& c, size_t searched);
  void dispatch(Connection& c);
  void takeReplies();
  void send(Connection& c);
  void afterReply(Connection& c);
  void refuse(Connection& c, int status, const char* why, bool bOutOfFiles = false);
  // Counts an answer of 400 and above and logs it (`why`: the reason, or the request).
  void noteRefusal(int status, const std::string& peer, std::string_view why, bool bOutOfFiles = false);
  void lingerClose(Connection& c);
  void drain(Connection& c);
  void expire();
  void setDeadline(Connection& c, double seconds);
  void watch(Connection& c, uint32_t events);
  void release(Connection& c);
  void destroy(Connection& c);
  int millisecondsToNextDeadline() const;
  std::string refusal(int status) const;

  std::unique_ptr<Router> router;
  Limits limits;
  BodyLimit bodyLimit;
  LobbyLog& log;
  std::string failure;
  FileLimit fitted;
  int listener = -1, poller = -1, wakeFd = -1;
  int spare = -1;  // given up for a moment to answer a connection when descriptors run out
  bool bListening = true;  // the listener is watched (not while it rests)
  Clock::time_point restEnd{};  // of the listener's rest
  uint64_t nextId = 1;
  std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections;
  std::set<std::pair<Clock::time_point, uint64_t>> deadlines;
  std::unordered_map<std::string, int> perAddress;
  std::atomic<int> open{0};
  int closing = 0;
  std::mutex countLock;
  Counts counted;
  size_t bodiesHeld = 0;
  std::atomic<bool> bStop{false};
  std::mutex replyLock;  // replies from the workers
  std::vector<Reply> replies;
  LobbyTaskQueue workers;
};
