#include "LobbyHttpServer.h"

#include "engine/StringHelpers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
constexpr uint64_t kListenerId = 0, kWakeId = ~uint64_t(0);
constexpr int kAcceptsPerRound = 256;
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

// "ip" and port of a socket's peer (bPeer) or own end.
std::string socketAddressText(int sock, bool bPeer, int* port = nullptr) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  sockaddr* raw = reinterpret_cast<sockaddr*>(&address);
  if ((bPeer ? getpeername(sock, raw, &length) : getsockname(sock, raw, &length)) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    if (port) *port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    if (port) *port = ntohs(v6->sin6_port);
  }
  return text;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

const char* refusalText(int status) {
  switch (status) {
    case 408: return "The request took too long.";
    case 411: return "A request body needs a Content-Length.";
    case 413: return "The request is too large.";
    case 429: return "Too many connections from your address. Try again later.";
    case 431: return "The request head is too large.";
    case 503: return "The server is busy. Try again later.";
    default: return "The request was refused.";
  }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The request line and header fields of `head` (which ends with its empty line) into
// `request`, as httplib reads them; false when the request line is not one.
bool parseHead(std::string_view head, httplib::Request& request) {
  size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  const size_t space1 = line.find(' '), space2 = line.rfind(' ');
  if (space1 == 0 || space1 == std::string_view::npos || space2 == space1 || !line.substr(space2 + 1).starts_with("HTTP/1."))
    return false;
  request.method = std::string(line.substr(0, space1));
  request.target = std::string(line.substr(space1 + 1, space2 - space1 - 1));
  request.path = request.target.substr(0, request.target.find('?'));
  for (size_t at = lineEnd + 2; (lineEnd = head.find("\r\n", at)) != std::string_view::npos && lineEnd > at; at = lineEnd + 2) {
    const std::string_view field = head.substr(at, lineEnd - at);
    const size_t colon = field.find(':');
    if (colon != std::string_view::npos)
      request.headers.emplace(std::string(trimmed(field.substr(0, colon))), std::string(trimmed(field.substr(colon + 1))));
  }
  return true;
}

// Removes the header field `name` from the head that ends at `headEnd`; the bytes removed.
size_t eraseField(std::string& bytes, size_t headEnd, std::string_view name) {
  for (size_t at = bytes.find("\r\n") + 2; at < headEnd;) {
    const size_t lineEnd = bytes.find("\r\n", at);
    const std::string_view field(bytes.data() + at, lineEnd - at);
    if (field.size() > name.size() && field[name.size()] == ':' && equalsIgnoringCase(field.substr(0, name.size()), name)) {
      bytes.erase(at, lineEnd + 2 - at);
      return lineEnd + 2 - at;
    }
    at = lineEnd + 2;
  }
  return 0;
}

// 0 when the request's body may be read (its `length`), else the status it is refused with
// and why.
int bodyVerdict(const httplib::Request& request, size_t limit, size_t& length, const char*& why) {
  length = 0;
  if (request.has_header("Transfer-Encoding")) {
    why = "a body without a Content-Length (Transfer-Encoding)";
    return 411;
  }
  if (!request.has_header("Content-Length")) {
    why = "a body without a Content-Length";
    return request.method == "POST" || request.method == "PUT" || request.method == "PATCH" ? 411 : 0;
  }
  const std::string text = request.get_header_value("Content-Length");
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }) ||
      request.get_header_value_count("Content-Length") != 1) {
    why = "a Content-Length that is not one number";
    return 400;
  }
  const unsigned long long announced = std::stoull(text);
  if (announced > limit) {
    why = "a body larger than its page takes";
    return 413;
  }
  length = size_t(announced);
  return 0;
}

// The status of an answer as httplib writes it (0 when it has none).
int statusOf(std::string_view reply) {
  if (reply.size() < 12 || !reply.starts_with("HTTP/1.")) return 0;
  int status = 0;
  for (const char c : reply.substr(9, 3)) {
    if (c < '0' || c > '9') return 0;
    status = status * 10 + (c - '0');
  }
  return status;
}

// A request's first line without its protocol, as log text: at most 100 bytes, printable ASCII.
std::string requestLineText(std::string_view request) {
  std::string_view line = request.substr(0, std::min(request.find("\r\n"), size_t(100)));
  if (const size_t protocol = line.rfind(" HTTP/"); protocol != std::string_view::npos) line = line.substr(0, protocol);
  std::string text(line);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return text;
}

// The spare descriptor (see refuseWithSpare); -1 when none can be had.
int openSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Whether a reply head produced by httplib asks for the connection to be closed.
bool replyCloses(const std::string& reply) {
  const size_t headEnd = reply.find("\r\n\r\n");
  return reply.substr(0, headEnd == std::string::npos ? reply.size() : headEnd).find("\r\nConnection: close\r\n") !=
         std::string::npos;
}
}  // namespace

// httplib's routing, run on one whole request at a time.
class LobbyHttpServer::Router : public httplib::Server {
public:
  using httplib::Server::process_request;
};

// A whole request in memory as httplib's stream; the reply is collected in `out`.
class LobbyHttpServer::WholeRequest : public httplib::Stream {
public:
  WholeRequest(const std::string& in, std::string& out, const std::string& peer, int peerPort, const std::string& self,
               int selfPort)
      : in(in), out(out), peer(peer), self(self), peerPort(peerPort), selfPort(selfPort) {}

  bool is_readable() const override { return at < in.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in.size() - at);
    std::memcpy(ptr, in.data() + at, n);
    at += n;
    return ssize_t(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out.append(ptr, size);
    return ssize_t(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer;
    port = peerPort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = self;
    port = selfPort;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

private:
  const std::string& in;
  std::string& out;
  const std::string &peer, &self;
  int peerPort, selfPort;
  size_t at = 0;
};

struct LobbyHttpServer::Connection {
  enum State { READING, WORKING, WRITING, CLOSING };
  uint64_t id = 0;
  int fd = -1;
  State state = READING;
  std::string address, self;  // the peer's and our own address
  int port = 0, selfPort = 0;
  bool bAdmitted = false;     // counted in its address's share and the server's
  bool bPeerGone = false;     // hung up while its request was being worked on
  std::string in;             // bytes received of the current request (and any after it)
  size_t headEnd = 0;         // bytes of the current request's head, once it has all arrived
  size_t needed = 0;          // bytes of the whole current request, once its head is read
  size_t reserved = 0;        // body bytes reserved of the server's share
  std::string out;
  size_t sent = 0;
  bool bCloseAfter = false;
  int requests = 0;
  size_t drained = 0;
  Clock::time_point deadline{};
};

LobbyHttpServer::LobbyHttpServer(Limits limits, BodyLimit bodyLimit, LobbyLog& log)
    : router(std::make_unique<Router>()),
      limits(limits),
      bodyLimit(std::move(bodyLimit)),
      log(log),
      workers(WORKERS, 10.0) {
  router->set_keep_alive_max_count(size_t(limits.requestsPerConnection));
  router->set_keep_alive_timeout(time_t(std::ceil(limits.idleSeconds)));
}

LobbyHttpServer::~LobbyHttpServer() {
  workers.shutdown();  // before the descriptors the workers report to are closed
  for (auto& [id, c] : connections) close(c->fd);
  for (int fd : {listener, poller, wakeFd, spare})
    if (fd >= 0) close(fd);
}

void LobbyHttpServer::get(const std::string& pattern, httplib::Server::Handler handler) {
  router->Get(pattern, std::move(handler));
}

void LobbyHttpServer::post(const std::string& pattern, httplib::Server::HandlerWithContentReader handler) {
  router->Post(pattern, std::move(handler));
}

bool LobbyHttpServer::isPartName(const std::string& name) {
  return !name.empty() && name.size() <= PART_NAME_LIMIT && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

bool LobbyHttpServer::fail(const std::string& step) {
  failure = step + ": " + std::strerror(errno);
  return false;
}

int LobbyHttpServer::openListener(const std::string& host, int port) {
  if (!makePoller()) return -1;
  fitFileLimit();
  if (limits.connections < 1) {
    failure = stringFormat("the open-file limit (%llu) leaves no room for connections: %d descriptors are needed at least",
                           (unsigned long long)fitted.files, RESERVED_FILES + FILES_PER_CONNECTION);
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
    failure = "not an IPv4 address";
    return -1;
  }
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) {
    fail("socket");
    return -1;
  }
  const int yes = 1;
  const char* step = setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ? "setsockopt SO_REUSEADDR"
                     : bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0    ? "bind"
                     : ::listen(s, SOMAXCONN) != 0                                 ? "listen"
                     : nullptr;
  socklen_t length = sizeof a;
  if (!step && getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) step = "getsockname";
  if (step) {
    fail(step);
    close(s);
    return -1;
  }
  if (listener >= 0) close(listener);
  listener = s;
  return ntohs(a.sin_port);
}

bool LobbyHttpServer::makePoller() {
  if (poller < 0 && (poller = epoll_create1(EPOLL_CLOEXEC)) < 0) return fail("epoll_create1");
  if (wakeFd >= 0) return true;
  if ((wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) < 0) return fail("eventfd");
  epoll_event e{EPOLLIN, {.u64 = kWakeId}};
  if (epoll_ctl(poller, EPOLL_CTL_ADD, wakeFd, &e) == 0) return true;
  fail("epoll_ctl");
  close(std::exchange(wakeFd, -1));
  return false;
}

// Raises the open-file limit towards what the connections need, as far as the hard limit
// allows, and lowers the connection limit to what it holds.
void LobbyHttpServer::fitFileLimit() {
  if (fitted.asked > 0) return;
  fitted.asked = fitted.connections = limits.connections;
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  const rlim_t wanted = rlim_t(FILES_PER_CONNECTION) * rlim_t(limits.connections) + RESERVED_FILES;
  if (files.rlim_cur < wanted && files.rlim_cur < files.rlim_max) {
    rlimit raised = files;
    raised.rlim_cur = std::min(wanted, files.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  fitted.files = files.rlim_cur;
  if (files.rlim_cur < wanted)
    limits.connections = int((files.rlim_cur - std::min<rlim_t>(files.rlim_cur, RESERVED_FILES)) / FILES_PER_CONNECTION);
  fitted.connections = limits.connections;
}

bool LobbyHttpServer::widenBacklog(int backlog) { return listener >= 0 && ::listen(listener, backlog) == 0; }

void LobbyHttpServer::stop() {
  bStop.store(true);
  const uint64_t one = 1;
  if (wakeFd < 0) return;  // never made: nothing serves
  [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

LobbyHttpServer::Counts LobbyHttpServer::takeCounts() {
  std::lock_guard<std::mutex> hold(countLock);
  Counts counts = std::exchange(counted, Counts());
  counts.open = open.load();
  return counts;
}

std::string LobbyHttpServer::Counts::summary() const {
  std::string refusals;
  for (const auto& [status, count] : refused) {
    refusals += stringFormat("%s%llu with %d", refusals.empty() ? "" : ", ", (unsigned long long)count, status);
    if (status == 503 && outOfFiles > 0) refusals += stringFormat(" (%llu out of file descriptors)", (unsigned long long)outOfFiles);
  }
  return stringFormat("web: summary: last minute: %llu connections, %llu requests answered by the pages; refused: %s; %d open",
                      (unsigned long long)connections, (unsigned long long)answered,
                      refusals.empty() ? "none" : refusals.c_str(), open);
}

void LobbyHttpServer::noteRefusal(int status, const std::string& peer, std::string_view why, bool bOutOfFiles) {
  {
    std::lock_guard<std::mutex> hold(countLock);
    ++counted.refused[status];
    counted.outOfFiles += bOutOfFiles ? 1 : 0;
  }
  log.write("web " + std::to_string(status), LobbyLog::clock(), [&] {
    return stringFormat("web: %d to %s: %.*s", status, peer.c_str(), int(why.size()), why.data());
  });
}

bool LobbyHttpServer::listen_after_bind() {
  if (listener < 0) return false;
  if (spare < 0) spare = openSpare();
  epoll_event e{EPOLLIN, {.u64 = kListenerId}};
  epoll_ctl(poller, EPOLL_CTL_ADD, listener, &e);
  epoll_event events[128];
  while (!bStop.load()) {
    const int n = epoll_wait(poller, events, 128, millisecondsToNextDeadline());
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == kListenerId) acceptAll();
      else if (id == kWakeId) takeReplies();
      else if (auto it = connections.find(id); it != connections.end()) onEvent(*it->second, events[i].events);
    }
    expire();
    if (!bListening && Clock::now() >= restEnd) {
      if (spare < 0) spare = openSpare();
      watchListener(true);
    }
  }
  return true;
}

int LobbyHttpServer::millisecondsToNextDeadline() const {
  auto next = Clock::now() + std::chrono::seconds(1);
  if (!deadlines.empty()) next = std::min(next, deadlines.begin()->first);
  if (!bListening) next = std::min(next, restEnd);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
  return int(std::clamp<long long>(left + 1, 0, 1000));
}

void LobbyHttpServer::acceptAll() {
  uint64_t accepted = 0;
  for (int k = 0; k < kAcceptsPerRound; ++k) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      ++accepted;
      admit(fd);
      continue;
    }
    const int error = errno;
    if (error == EINTR || error == ECONNABORTED) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) break;
    // (accept4 takes a descriptor before it looks for a connection: EMFILE says nothing of one
    // waiting. One answered a round, as the listener stays readable while more wait.)
    if ((error == EMFILE || error == ENFILE) && refuseWithSpare()) break;
    // Out of descriptors without a spare, or out of memory: taken up again after a rest, by
    // itself (a level-triggered listener would otherwise wake the loop for nothing).
    log.write("web accept", LobbyLog::clock(), [error] {
      return stringFormat("web: cannot take connections for %.1f s: %s", LISTENER_REST, std::strerror(error));
    });
    watchListener(false);
    restEnd = Clock::now() + std::chrono::milliseconds(int(LISTENER_REST * 1000));
    break;
  }
  std::lock_guard<std::mutex> hold(countLock);
  counted.connections += accepted;
}

// Out of descriptors: the spare is given up to take the next connection, if one waits, and
// answer it 503. The connection then lingers like any refused one (a request still on its way
// would otherwise reset it, and the answer with it), holding the spare's descriptor: the spare
// comes back once it is closed. False when there is no spare, or no spare again yet.
bool LobbyHttpServer::refuseWithSpare() {
  if (spare < 0) return false;
  close(std::exchange(spare, -1));
  const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  const bool bOutOfFiles = fd < 0 && (errno == EMFILE || errno == ENFILE);
  if (fd >= 0) {
    {
      std::lock_guard<std::mutex> hold(countLock);
      ++counted.connections;
    }
    refuse(track(fd), 503, "out of file descriptors", true);
  }
  spare = openSpare();
  return !bOutOfFiles && spare >= 0;
}

void LobbyHttpServer::watchListener(bool bOn) {
  epoll_event e{bOn ? uint32_t(EPOLLIN) : 0u, {.u64 = kListenerId}};
  epoll_ctl(poller, EPOLL_CTL_MOD, listener, &e);
  bListening = bOn;
}

LobbyHttpServer::Connection& LobbyHttpServer::track(int fd) {
  auto owned = std::make_unique<Connection>();
  Connection& c = *owned;
  c.id = ++nextId;
  c.fd = fd;
  c.address = socketAddressText(fd, true, &c.port);
  c.self = socketAddressText(fd, false, &c.selfPort);
  connections.emplace(c.id, std::move(owned));
  epoll_event e{EPOLLIN | EPOLLRDHUP, {.u64 = c.id}};
  epoll_ctl(poller, EPOLL_CTL_ADD, fd, &e);
  return c;
}

void LobbyHttpServer::admit(int fd) {
  Connection& c = track(fd);
  int& mine = perAddress[c.address];
  if (open >= limits.connections || mine >= limits.connectionsPerAddress) {
    const bool bFull = open >= limits.connections;
    if (mine == 0) perAddress.erase(c.address);
    return bFull ? refuse(c, 503, "the server holds all the connections it takes (--max-connections)")
                 : refuse(c, 429, "its address holds its share of connections (--connections-per-address)");
  }
  ++mine;
  ++open;
  c.bAdmitted = true;
  setDeadline(c, limits.idleSeconds);
}

void LobbyHttpServer::onEvent(Connection& c, uint32_t events) {
  switch (c.state) {
    case Connection::READING:
      if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) readRequest(c);
      break;
    case Connection::WORKING:
      // Only a hang-up is reported now; the reply is dropped when it comes.
      c.bPeerGone = true;
      epoll_ctl(poller, EPOLL_CTL_DEL, c.fd, nullptr);
      break;
    case Connection::WRITING:
      if (events & (EPOLLHUP | EPOLLERR)) destroy(c);
      else send(c);
      break;
    case Connection::CLOSING: drain(c); break;
  }
}

void LobbyHttpServer::readRequest(Connection& c) {
  const size_t budget = c.headEnd ? c.needed - c.in.size() : limits.headLimit - c.in.size();
  char buffer[16384];
  const ssize_t n = recv(c.fd, buffer, std::min(sizeof buffer, budget), 0);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    return destroy(c);
  }
  if (c.in.empty()) setDeadline(c, limits.requestSeconds);  // the first byte of a request
  const size_t before = c.in.size();
  c.in.append(buffer, size_t(n));
  takeRequest(c, before);
}

// Looks at what has arrived of the current request: refuses it, waits for more, or hands it on.
void LobbyHttpServer::takeRequest(Connection& c, size_t searched) {
  if (!c.headEnd) {
    const size_t end = c.in.find("\r\n\r\n", searched < 3 ? 0 : searched - 3);
    if (end == std::string::npos || end + 4 > limits.headLimit)
      return c.in.size() >= limits.headLimit ? refuse(c, 431, "a request head too large") : void();
    c.headEnd = end + 4;
    httplib::Request request;
    if (!parseHead(std::string_view(c.in).substr(0, c.headEnd), request)) return refuse(c, 400, "not an HTTP request");
    size_t length = 0;
    const char* why = "";
    int verdict = bodyVerdict(request, bodyLimit(request), length, why);
    if (verdict == 0 && length > limits.bodiesInFlight - std::min(bodiesHeld, limits.bodiesInFlight)) {
      verdict = 503;
      why = "as many bodies are being read as it takes";
    }
    if (verdict != 0) return refuse(c, verdict, why);
    bodiesHeld += length;
    c.reserved = length;
    if (equalsIgnoringCase(request.get_header_value("Expect"), "100-continue")) {
      c.headEnd -= eraseField(c.in, c.headEnd, "Expect");
      if (length > 0 && c.in.size() == c.headEnd) ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    c.needed = c.headEnd + length;
  }
  if (c.in.size() >= c.needed) dispatch(c);
}

// The whole request goes to a worker; the connection waits, watched only for a hang-up.
void LobbyHttpServer::dispatch(Connection& c) {
  std::string request = c.in.substr(0, c.needed);
  c.in.erase(0, c.needed);
  c.state = Connection::WORKING;
  c.headEnd = c.needed = 0;
  deadlines.erase({c.deadline, c.id});
  watch(c, 0);
  const bool bLast = c.requests + 1 >= limits.requestsPerConnection;
  workers.enqueue([this, id = c.id, reserved = std::exchange(c.reserved, 0), bLast, request = std::move(request),
                   peer = c.address, port = c.port, self = c.self, selfPort = c.selfPort] {
    std::string out;
    WholeRequest stream(request, out, peer, port, self, selfPort);
    bool bClosed = false;
    const bool bOk = router->process_request(stream, bLast, bClosed, nullptr);
    const bool bClose = !bOk || bClosed || bLast || replyCloses(out);
    const int status = statusOf(out);
    const bool bRefusal = status >= 400;
    {
      std::lock_guard<std::mutex> hold(replyLock);
      replies.push_back({id, std::move(out), bClose, reserved, status, bRefusal ? peer : std::string(),
                         bRefusal ? requestLineText(request) : std::string()});
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
  });
}

void LobbyHttpServer::takeReplies() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);
  std::vector<Reply> ready;
  {
    std::lock_guard<std::mutex> hold(replyLock);
    ready.swap(replies);
  }
  {
    std::lock_guard<std::mutex> hold(countLock);
    counted.answered += ready.size();
  }
  for (Reply& reply : ready) {
    if (reply.status >= 400) noteRefusal(reply.status, reply.peer, reply.what);
    bodiesHeld -= std::min(bodiesHeld, reply.reserved);
    const auto it = connections.find(reply.id);
    if (it == connections.end()) continue;
    Connection& c = *it->second;
    if (c.bPeerGone || reply.bytes.empty()) {
      destroy(c);
      continue;
    }
    c.state = Connection::WRITING;
    c.out = std::move(reply.bytes);
    c.sent = 0;
    c.bCloseAfter = reply.bClose;
    setDeadline(c, limits.requestSeconds);
    send(c);
  }
}

void LobbyHttpServer::send(Connection& c) {
  while (c.sent < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EAGAIN) return watch(c, EPOLLOUT);
    if (n <= 0) return destroy(c);
    c.sent += size_t(n);
  }
  afterReply(c);
}

void LobbyHttpServer::afterReply(Connection& c) {
  std::string().swap(c.out);
  ++c.requests;
  if (c.bCloseAfter || c.requests >= limits.requestsPerConnection) return lingerClose(c);
  c.state = Connection::READING;
  watch(c, EPOLLIN | EPOLLRDHUP);
  if (c.in.empty()) return setDeadline(c, limits.idleSeconds);
  setDeadline(c, limits.requestSeconds);  // the next request has begun to arrive
  takeRequest(c, 0);
}

std::string LobbyHttpServer::refusal(int status) const {
  const std::string text = refusalText(status);
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                     "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
                     "\r\nConnection: close\r\n";
  if (status == 429 || status == 503) head += "Retry-After: " + std::to_string(int(std::ceil(limits.requestSeconds))) + "\r\n";
  return head + "\r\n" + text;
}

// The answer goes out now (it fits an empty send buffer), then the connection lingers.
void LobbyHttpServer::refuse(Connection& c, int status, const char* why, bool bOutOfFiles) {
  noteRefusal(status, c.address, why, bOutOfFiles);
  const std::string bytes = refusal(status);
  ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  lingerClose(c);
}

// Unread bytes at close would reset the connection and could take the reply with them: the
// client gets a moment to take the reply and stop sending. A lingering connection no longer
// counts against its address or the server; when too many linger, it is closed at once.
void LobbyHttpServer::lingerClose(Connection& c) {
  release(c);
  bodiesHeld -= std::min(bodiesHeld, std::exchange(c.reserved, 0));
  shutdown(c.fd, SHUT_WR);
  if (closing >= limits.connections) return destroy(c);
  ++closing;
  c.state = Connection::CLOSING;
  std::string().swap(c.in);
  watch(c, EPOLLIN | EPOLLRDHUP);
  setDeadline(c, LINGER_SECONDS);
}

void LobbyHttpServer::drain(Connection& c) {
  char sink[16384];
  const ssize_t n = recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  c.drained += n > 0 ? size_t(n) : 0;
  if (n <= 0 || c.drained >= LINGER_BYTES) destroy(c);
}

void LobbyHttpServer::expire() {
  const auto now = Clock::now();
  while (!deadlines.empty() && deadlines.begin()->first <= now) {
    Connection& c = *connections.at(deadlines.begin()->second);
    deadlines.erase(deadlines.begin());
    c.deadline = {};
    if (c.state == Connection::READING && !c.in.empty())  // begun, never finished
      refuse(c, 408, "a request not finished in time (--request-seconds)");
    else destroy(c);
  }
}

void LobbyHttpServer::setDeadline(Connection& c, double seconds) {
  deadlines.erase({c.deadline, c.id});
  c.deadline = Clock::now() + std::chrono::microseconds(int64_t(seconds * 1e6));
  deadlines.insert({c.deadline, c.id});
}

void LobbyHttpServer::watch(Connection& c, uint32_t events) {
  epoll_event e{events, {.u64 = c.id}};
  epoll_ctl(poller, EPOLL_CTL_MOD, c.fd, &e);
}

// Gives back the connection's place in its address's share and the server's.
void LobbyHttpServer::release(Connection& c) {
  if (!std::exchange(c.bAdmitted, false)) return;
  --open;
  if (auto it = perAddress.find(c.address); it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
}

void LobbyHttpServer::destroy(Connection& c) {
  release(c);
  bodiesHeld -= std::min(bodiesHeld, c.reserved);
  if (c.state == Connection::CLOSING) --closing;
  deadlines.erase({c.deadline, c.id});
  close(c.fd);  // also takes it out of the poller
  connections.erase(c.id);
  if (spare < 0) spare = openSpare();  // the descriptor just given back, after a refusal without one
}

LobbyHttpServer::PartsResult LobbyHttpServer::readParts(const httplib::ContentReader& reader, size_t limit,
                                                        std::vector<Part>& parts) {
  PartsResult result = PartsResult::OK;
  size_t total = 0;
  const bool bRead = reader(
      [&](const httplib::MultipartFormData& header) {
        const bool bRepeated = std::any_of(parts.begin(), parts.end(), [&](const Part& p) { return p.name == header.name; });
        if (parts.size() >= PART_LIMIT || !isPartName(header.name) || bRepeated) {
          result = PartsResult::BAD_NAME;
          return false;
        }
        parts.push_back({header.name, header.filename, {}});
        return true;
      },
      [&](const char* data, size_t length) {
        total += length;
        if (total > limit) {
          result = PartsResult::TOO_LARGE;
          return false;
        }
        if (!parts.empty()) parts.back().content.append(data, length);  // bytes outside a part are dropped
        return true;
      });
  if (!bRead && result == PartsResult::OK) result = PartsResult::UNREADABLE;
  return result;
}
