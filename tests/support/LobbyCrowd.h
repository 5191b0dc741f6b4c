#pragma once
// Strangers and honest players at the lobby's web server, for its end-to-end test and its
// benchmark. Strangers come from many loopback addresses (127.G.x.y: run it in a network
// namespace of its own) and hold their connections: trickling ones send a byte of a request
// head about once a second and never finish it, and open a new connection whenever the server
// closes one; idle ones send nothing. Honest requests are the game's own (HttpUpload, from
// 127.0.0.1): the network test as a GET and as the wizard's POST, and a high-score upload; one
// counts when its whole, right answer has come within the time allowed.
#include "frontend/HstRecord.h"
#include "online/HttpUpload.h"

// After the game's headers: the socket headers define macros that its names share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lobbycrowd {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The stranger's `index`th address in group `group` (1 to 254): 127.group.x.y.
inline std::string strangerAddress(int group, int index) {
  return "127." + std::to_string(group) + "." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
}

// A non-blocking connection from `from` to 127.0.0.1:`port` (-1 when no socket).
inline int connectFrom(const std::string& from, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &a.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);  // completes in the background
  return fd;
}

// The status code at the start of `reply` (0 when there is none).
inline int statusOf(const std::string& reply) {
  int code = 0;
  return std::sscanf(reply.c_str(), "HTTP/1.%*d %d", &code) == 1 ? code : 0;
}

// `addresses` x `perAddress` connections held against the server until stop() or destruction.
class StrangerCrowd {
public:
  enum Kind { TRICKLING, IDLE };

  StrangerCrowd(int port, int group, int addresses, int perAddress, Kind kind) : port(port), kind(kind) {
    for (int a = 0; a < addresses; ++a)
      for (int k = 0; k < perAddress; ++k) held.push_back({strangerAddress(group, a), -1, 0, {}, {}});
    const auto start = Clock::now();
    for (size_t i = 0; i < held.size(); ++i) {
      // Each begins at its own moment of the first second, so the bytes come evenly.
      held[i].next = start + std::chrono::milliseconds(int(1000 * i / held.size()));
      open(held[i]);
    }
    if (kind == TRICKLING) pace = std::thread([this] { trickle(); });
  }
  ~StrangerCrowd() { stop(); }
  StrangerCrowd(const StrangerCrowd&) = delete;
  StrangerCrowd& operator=(const StrangerCrowd&) = delete;

  void stop() {
    bStop = true;
    if (pace.joinable()) pace.join();
    for (Held& h : held)
      if (h.fd >= 0) close(std::exchange(h.fd, -1));
  }
  // Connections the server has closed so far, by the status it answered with (0: none).
  std::map<int, int> closings() const {
    std::lock_guard<std::mutex> hold(lock);
    return closed;
  }

private:
  static constexpr char HEAD[] = "POST /qz5/crashreport.php HTTP/1.1\r\nHost: lobby\r\nX-Trickle: ";
  struct Held {
    std::string from;
    int fd;
    size_t sent;
    std::string reply;
    Clock::time_point next;
  };

  void open(Held& h) {
    h.fd = connectFrom(h.from, port);
    h.sent = 0;
    h.reply.clear();
  }
  // Once a second each sends its next byte (a padding byte once the head's start is sent) and
  // notices whether the server has closed it; a closed one is opened again.
  void trickle() {
    while (!bStop) {
      const auto now = Clock::now();
      for (Held& h : held) {
        if (h.next > now) continue;
        h.next += std::chrono::seconds(1);
        if (serverClosed(h)) {
          std::lock_guard<std::mutex> hold(lock);
          ++closed[statusOf(h.reply)];
          close(h.fd);
          open(h);
        }
        const char byte = h.sent < sizeof HEAD - 1 ? HEAD[h.sent] : 'a';
        if (h.fd >= 0 && ::send(h.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++h.sent;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the strangers' pace, not a wait
    }
  }
  bool serverClosed(Held& h) {
    if (h.fd < 0) return true;
    char buffer[1024];
    for (;;) {
      const ssize_t n = recv(h.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        h.reply.append(buffer, size_t(std::min<ssize_t>(n, 64)));
        continue;
      }
      return n == 0 || (errno != EAGAIN && errno != ENOTCONN && errno != EINPROGRESS);
    }
  }

  int port;
  Kind kind;
  std::vector<Held> held;
  std::atomic<bool> bStop{false};
  std::thread pace;
  mutable std::mutex lock;
  std::map<int, int> closed;
};

// " status:count" for each status the strangers were answered with (0: closed without one).
inline std::string closingsText(const std::map<int, int>& closings) {
  std::string text;
  for (const auto& [status, count] : closings) {
    char item[32];
    std::snprintf(item, sizeof item, " %d:%d", status, count);
    text += item;
  }
  return text;
}

// What became of a number of honest requests.
struct HonestTally {
  int asked = 0;
  int answered = 0;  // whole and right within the time allowed
  double slowest = 0;  // seconds, of those answered
  std::vector<std::string> failures;
};

// The game's network test (a GET, as the wizard's own is a POST with parts), waited for at
// most `seconds`: its final status, and the reply or failure message.
inline std::pair<int, std::string> askNetTest(const std::string& webHost, double seconds) {
  auto upload = HttpUpload::create(webHost, "/qz5/nettest.php");
  upload->start();
  int status = HttpUpload::STATUS_RUNNING;
  for (const auto start = Clock::now(); secondsSince(start) < seconds;) {
    status = upload->poll();
    if (status == HttpUpload::STATUS_DONE || status == HttpUpload::STATUS_FAILED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling, as the game does each frame
  }
  if (status == HttpUpload::STATUS_RUNNING) upload->cancel();
  return {status, status == HttpUpload::STATUS_DONE ? upload->reply : upload->statusText};
}

// `count` honest requests, one every `paceSeconds`, each given `allowedSeconds` to be answered
// whole (the network test with `masterText`, an upload with the server's thanks).
inline HonestTally askHonestly(const std::string& webHost, const std::string& masterText, int count,
                               double paceSeconds, double allowedSeconds = 2.0) {
  struct Asked {
    std::shared_ptr<HttpUpload> upload;
    Clock::time_point start;
    bool bUpload;
    bool bOver = false;
  };
  static const char* const kinds[] = {"network test (GET)", "network test (POST)", "high-score upload"};
  const std::vector<uint8_t> record(HstRecord::STORED_SIZE, 0);
  std::vector<Asked> asked;
  HonestTally tally;
  const auto begin = Clock::now();
  int over = 0;
  while (over < count) {
    if (int(asked.size()) < count && secondsSince(begin) >= paceSeconds * double(asked.size())) {
      const int kind = int(asked.size()) % 3;
      auto upload = HttpUpload::create(webHost, kind == 2 ? "/qz5/highscoreupload.php" : "/qz5/nettest.php");
      if (kind == 1) {
        upload->addPart("gameName", "", "QZ5", 3);
        upload->addPart("gameVersion", "", "3.72", 4);
      } else if (kind == 2) {
        upload->addPart("HSTfile", "QZ5.hst", record.data(), uint32_t(record.size()));
      }
      asked.push_back({upload, Clock::now(), kind == 2});
      upload->start();
    }
    for (Asked& a : asked) {
      if (a.bOver) continue;
      const int status = a.upload->poll();
      const double seconds = secondsSince(a.start);
      if (status != HttpUpload::STATUS_DONE && status != HttpUpload::STATUS_FAILED && seconds < allowedSeconds) continue;
      a.bOver = true;
      ++over;
      const std::string what = kinds[(&a - asked.data()) % 3];
      const bool bRight = status == HttpUpload::STATUS_DONE &&
                          (a.bUpload ? a.upload->reply.starts_with("Thank you") : a.upload->reply == masterText);
      if (bRight && seconds <= allowedSeconds) {
        ++tally.answered;
        tally.slowest = std::max(tally.slowest, seconds);
      } else if (status == HttpUpload::STATUS_DONE || status == HttpUpload::STATUS_FAILED) {
        tally.failures.push_back(what + ": " + a.upload->statusText + a.upload->reply.substr(0, 80));
      } else {
        a.upload->cancel();
        tally.failures.push_back(what + ": no answer within the time allowed");
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling, as the game does each frame
  }
  tally.asked = count;
  return tally;
}

}  // namespace lobbycrowd
