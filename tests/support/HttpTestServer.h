/*
 * The constructor has the socket listening before it starts the thread, so a client can connect as
 * soon as the object exists. That thread runs accept, read, reply and close once, and the test
 * meets it through two promises: one publishes the request text, the other lets a held reply go.
 * Destruction releases the reply and joins the thread before the listener is closed.
 */
#pragma once
// A one-request HTTP server on 127.0.0.1 for the uploader tests: a thread accepts one
// connection (bounded in time), records the raw request (headers and a Content-Length body),
// optionally waits until the test releases it, sends the scripted reply and closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

class HttpTestServer {
public:
  explicit HttpTestServer(std::string reply, bool holdReply = false)
      : reply_(std::move(reply)), holdReply_(holdReply) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back for host().
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  ~HttpTestServer() {
    release();
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }

  static std::string replyOf(int code, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(code) + " Status\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
  // A port on which nothing listens.
  static uint16_t closedPort() {
    HttpTestServer probe("", false);
    uint16_t port = probe.port_;
    // Ends the accept loop at its next 50 ms check, so the probe's destructor need not wait out
    // the 10 s.
    probe.stop_ = true;
    return port;
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // The raw request, once the server has read it (waits at most 10 s).
  std::string request() {
    if (requestReady_.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "";
    // request_ is written only before the promise is set, so reading it here needs no lock.
    return request_;
  }
  void release() {
    // A promise can be set only once; the exchange lets a test call this before the destructor
    // does.
    if (!released_.exchange(true)) releasePromise_.set_value();
  }
  bool finished() const { return finished_; }

private:
  void serve() {
    int client = acceptWithin(10000);
    if (client >= 0) {
      readRequest(client);
      requestPromise_.set_value();
      if (holdReply_) releaseFuture_.wait_for(std::chrono::seconds(10));
      send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      close(client);
    } else {
      // With no client, request() returns an empty string at once instead of waiting.
      requestPromise_.set_value();
    }
    finished_ = true;
  }
  int acceptWithin(int milliseconds) {
    for (int waited = 0; waited < milliseconds && !stop_; waited += 50) {
      pollfd p = {listener_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) return accept(listener_, nullptr, nullptr);
    }
    return -1;
  }
  void readRequest(int client) {
    char buffer[4096];
    // Stays at the maximum until the blank line is found. With that line at offset 60 and a
    // Content-Length of 5, it becomes 60 + 4 + 5 = 69 bytes.
    size_t expected = std::string::npos;
    while (request_.size() < expected) {
      pollfd p = {client, POLLIN, 0};
      // Silence for 5 s or a closed connection ends the reading, and what has arrived is still
      // published.
      if (poll(&p, 1, 5000) <= 0) return;
      ssize_t n = recv(client, buffer, sizeof(buffer), 0);
      if (n <= 0) return;
      request_.append(buffer, size_t(n));
      size_t end = request_.find("\r\n\r\n");
      if (end != std::string::npos && expected == std::string::npos) {
        size_t at = request_.find("Content-Length: ");
        size_t bodyLength = at != std::string::npos && at < end ? std::strtoul(&request_[at + 16], nullptr, 10) : 0;
        expected = end + 4 + bodyLength;
      }
    }
  }

  std::string reply_;
  bool holdReply_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::string request_;
  std::promise<void> requestPromise_;
  std::shared_future<void> requestReady_ = requestPromise_.get_future().share();
  std::promise<void> releasePromise_;
  std::shared_future<void> releaseFuture_ = releasePromise_.get_future().share();
  std::atomic<bool> released_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
