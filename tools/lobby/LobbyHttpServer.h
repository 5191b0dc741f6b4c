#pragma once
// cpp-httplib's server, bounded for the open internet. It takes over the handling of each
// accepted connection:
// - a connection is admitted only while its address has fewer than `connectionsPerAddress`
//   and the server fewer than `connections` open; others are closed at once;
// - a client that sends nothing for `idleSeconds` (before a request, between keep-alive
//   requests) or takes more than `requestSeconds` over one whole request is cut off;
// - a request head is at most `headLimit` bytes; a body is read only when it is announced by
//   Content-Length within `bodyLimit(request)` and fits the bodies held at once
//   (`bodiesInFlight`); otherwise the request is refused before its body is read (411, 413,
//   503) and the connection closed.
// Handlers that read a body count what they receive (after any decompression) themselves:
// see `readParts`.
// Include it after the game's headers: httplib's socket headers define macros their names share.
#include <httplib.h>

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct LobbyHttpLimits {
  int connectionsPerAddress = 4;
  int connections = 256;
  double idleSeconds = 2.0;
  double requestSeconds = 5.0;
  size_t headLimit = 16 * 1024;
  size_t bodiesInFlight = 16 * 1024 * 1024;
  int requestsPerConnection = 20;
};

class LobbyHttpServer : public httplib::Server {
public:
  using Limits = LobbyHttpLimits;
  // The largest body a request may carry (0: none).
  using BodyLimit = std::function<size_t(const httplib::Request&)>;

  struct Part {
    std::string name, filename, content;
  };
  enum class PartsResult { OK, TOO_LARGE, BAD_NAME, UNREADABLE };
  static constexpr size_t PART_NAME_LIMIT = 64;
  static constexpr size_t PART_LIMIT = 16;

  LobbyHttpServer(Limits limits, BodyLimit bodyLimit);

  // Reads a multipart body into `parts`, at most `limit` bytes of content in all (counted
  // after decompression) and PART_LIMIT parts, each with a name of its own (isPartName).
  static PartsResult readParts(const httplib::ContentReader& reader, size_t limit, std::vector<Part>& parts);
  // Letters, digits, '_' and '-', 1 to PART_NAME_LIMIT of them.
  static bool isPartName(const std::string& name);
  // Asks for the connection of the request being handled to be closed after the reply.
  static void closeAfterReply();

  int openConnections() const;
  // After binding: lets the system hold this many connections until they are accepted (the
  // library asks for 5, too few for a burst of strangers beside the players).
  bool widenBacklog(int connections);

private:
  class Connection;
  static constexpr int LINGER_MILLISECONDS = 1000;
  static constexpr size_t LINGER_BYTES = 256 * 1024;
  bool process_and_close_socket(socket_t sock) override;
  static void lingeringClose(int sock);
  bool admit(const std::string& address);
  void release(const std::string& address);
  void serve(Connection& connection);
  int bodyVerdict(const httplib::Request& request, size_t& length) const;
  bool reserveBody(size_t length);
  void releaseBody(size_t length);

  static thread_local Connection* current;  // the connection this thread serves
  Limits limits;
  BodyLimit bodyLimit;
  mutable std::mutex lock;
  std::map<std::string, int> perAddress;
  int open = 0;
  size_t bodiesHeld = 0;
};
