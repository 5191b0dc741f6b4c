#include "LobbyHttpServer.h"

#include "LobbyTaskQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {
using HttpClock = std::chrono::steady_clock;
constexpr char kRefusedText[] = "The request was refused.";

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

int millisecondsUntil(HttpClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - HttpClock::now()).count();
  return int(std::clamp<long long>(left, 0, 60000));
}

const char* refusalText(int status) {
  switch (status) {
    case 411: return "A request body needs a Content-Length.";
    case 413: return "The request is too large.";
    case 503: return "The server is busy. Try again later.";
    default: return kRefusedText;
  }
}

void writeRefusal(httplib::Response& response, int status) {
  response.status = status;
  response.set_header("Connection", "close");
  response.set_content(refusalText(status), "text/plain");
}
}  // namespace

// One accepted connection as a stream of httplib's: every read and write waits at most until
// the current request's deadline, and a request reads at most its budget of bytes.
class LobbyHttpServer::Connection : public httplib::Stream {
public:
  explicit Connection(int sock) : sock(sock) {}

  bool is_readable() const override { return waitFor(POLLIN, millisecondsUntil(readDeadline)); }
  bool is_writable() const override { return waitFor(POLLOUT, millisecondsUntil(writeDeadline)); }
  ssize_t read(char* ptr, size_t size) override {
    if (budget == 0 || !is_readable()) {
      bClose = true;  // too long or too slow: no further request on this connection
      return -1;
    }
    const ssize_t n = recv(sock, ptr, std::min(size, budget), MSG_DONTWAIT);
    if (n > 0) budget -= size_t(n);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return send(sock, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = socketAddressText(sock, true, &port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { ip = socketAddressText(sock, false, &port); }
  socket_t socket() const override { return sock; }

  bool waitForRequest(double seconds) const { return waitFor(POLLIN, int(seconds * 1000)); }
  void beginRequest(double seconds, size_t headLimit) {
    readDeadline = HttpClock::now() + std::chrono::milliseconds(int(seconds * 1000));
    writeDeadline = readDeadline + std::chrono::milliseconds(int(seconds * 1000));
    budget = headLimit;
    refusal = 0;
    reserved = 0;
  }
  void allowBody(size_t length) {
    budget += length;
    reserved = length;
  }

  int refusal = 0;      // the status the request is refused with (0: taken)
  bool bClose = false;  // closed after this reply
  size_t reserved = 0;  // body bytes reserved of the server's share

private:
  bool waitFor(short events, int milliseconds) const {
    pollfd p{sock, events, 0};
    return poll(&p, 1, milliseconds) > 0 && (p.revents & (events | POLLHUP | POLLERR));
  }

  int sock;
  HttpClock::time_point readDeadline, writeDeadline;
  size_t budget = 0;
};

thread_local LobbyHttpServer::Connection* LobbyHttpServer::current = nullptr;

LobbyHttpServer::LobbyHttpServer(Limits limits, BodyLimit bodyLimit)
    : limits(limits), bodyLimit(std::move(bodyLimit)) {
  // Threads beyond the admitted connections turn the others away without delay.
  new_task_queue = [threads = size_t(limits.connections) + 16] { return new LobbyTaskQueue(threads, 10.0); };
  set_pre_routing_handler([](const httplib::Request&, httplib::Response& response) {
    if (!current || current->refusal == 0) return HandlerResponse::Unhandled;
    writeRefusal(response, current->refusal);
    return HandlerResponse::Handled;
  });
  // A client that waits for "100 Continue" before its body hears the refusal instead.
  set_expect_100_continue_handler([](const httplib::Request&, httplib::Response& response) {
    if (!current || current->refusal == 0) return 100;
    writeRefusal(response, current->refusal);
    return current->refusal;
  });
}

bool LobbyHttpServer::isPartName(const std::string& name) {
  return !name.empty() && name.size() <= PART_NAME_LIMIT && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

void LobbyHttpServer::closeAfterReply() {
  if (current) current->bClose = true;
}

bool LobbyHttpServer::widenBacklog(int connections) { return ::listen(svr_sock_, connections) == 0; }

int LobbyHttpServer::openConnections() const {
  std::lock_guard<std::mutex> hold(lock);
  return open;
}

bool LobbyHttpServer::admit(const std::string& address) {
  std::lock_guard<std::mutex> hold(lock);
  int& mine = perAddress[address];
  if (mine >= limits.connectionsPerAddress || open >= limits.connections) {
    if (mine == 0) perAddress.erase(address);
    return false;
  }
  ++mine;
  ++open;
  return true;
}

void LobbyHttpServer::release(const std::string& address) {
  std::lock_guard<std::mutex> hold(lock);
  --open;
  if (auto it = perAddress.find(address); it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
}

bool LobbyHttpServer::reserveBody(size_t length) {
  std::lock_guard<std::mutex> hold(lock);
  if (length > limits.bodiesInFlight - std::min(bodiesHeld, limits.bodiesInFlight)) return false;
  bodiesHeld += length;
  return true;
}

void LobbyHttpServer::releaseBody(size_t length) {
  std::lock_guard<std::mutex> hold(lock);
  bodiesHeld -= std::min(bodiesHeld, length);
}

// 0 when the request's body may be read (its `length`), else the status it is refused with.
int LobbyHttpServer::bodyVerdict(const httplib::Request& request, size_t& length) const {
  length = 0;
  if (request.has_header("Transfer-Encoding")) return 411;
  if (!request.has_header("Content-Length"))
    return request.method == "POST" || request.method == "PUT" || request.method == "PATCH" ? 411 : 0;
  const std::string text = request.get_header_value("Content-Length");
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }) ||
      request.get_header_value_count("Content-Length") != 1)
    return 400;
  const unsigned long long announced = std::stoull(text);
  if (announced > bodyLimit(request)) return 413;
  length = size_t(announced);
  return 0;
}

bool LobbyHttpServer::process_and_close_socket(socket_t sock) {
  const std::string address = socketAddressText(sock, true);
  if (admit(address)) {
    Connection connection(sock);
    serve(connection);
    release(address);
    lingeringClose(sock);
  } else {
    shutdown(sock, SHUT_RDWR);
  }
  close(sock);
  return true;
}

// Unread bytes at close would reset the connection and could take the reply with them: the
// client gets a moment to take the reply and stop sending.
void LobbyHttpServer::lingeringClose(int sock) {
  shutdown(sock, SHUT_WR);
  const auto deadline = HttpClock::now() + std::chrono::milliseconds(LINGER_MILLISECONDS);
  char sink[4096];
  for (size_t drained = 0; drained < LINGER_BYTES;) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, millisecondsUntil(deadline)) <= 0) break;
    const ssize_t n = recv(sock, sink, sizeof sink, MSG_DONTWAIT);
    if (n <= 0) break;
    drained += size_t(n);
  }
}

void LobbyHttpServer::serve(Connection& c) {
  const auto setup = [&](httplib::Request& request) {
    size_t length = 0;
    int verdict = bodyVerdict(request, length);
    if (verdict == 0 && length > 0 && !reserveBody(length)) verdict = 503;
    if (verdict != 0) {
      c.refusal = verdict;
      c.bClose = true;
    } else {
      c.allowBody(length);
    }
  };
  for (int n = 0; n < limits.requestsPerConnection && !c.bClose; ++n) {
    if (!c.waitForRequest(limits.idleSeconds)) return;
    c.beginRequest(limits.requestSeconds, limits.headLimit);
    bool bClosed = false;
    current = &c;
    const bool bOk = process_request(c, n + 1 == limits.requestsPerConnection, bClosed, setup);
    current = nullptr;
    releaseBody(c.reserved);
    if (!bOk || bClosed) return;
  }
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
  if (result != PartsResult::OK) closeAfterReply();
  return result;
}
