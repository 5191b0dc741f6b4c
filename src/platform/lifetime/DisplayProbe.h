#pragma once
// Whether a display server answers, asked without its client library, for at most a given time
// and looking at a stop condition as it waits. Xlib's connect waits out the system's TCP time-out
// (about two minutes) where the packets are dropped, and a server that is stopped holds Xlib or
// libwayland for ever; no signal ends those waits.
// An X server is reached the way Xlib does ("[protocol/][host]:display[.screen]": the local
// socket for no host or "unix", else TCP port 6000 + display on each address of the host in
// turn) and sent the connection setup; a Wayland compositor is reached at its socket and sent a
// sync request. Any reply counts as an answer.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

class DisplayProbe {
public:
  // The connection that answered, kept open by the caller until the server's own library has
  // connected: an X server whose last client leaves resets itself, and hangs up on the
  // connections that come meanwhile.
  class Held {
  public:
    Held() = default;
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void keep(int newFd);

  private:
    int fd = -1;
  };

  enum class Answer {
    ANSWERED,  // the server replied (or closed the connection): its library will not hang
    SILENT,    // no reply within the time: its library would wait for it
    STOPPED,   // the stop condition came true first
    UNKNOWN,   // an address the probe does not read, or a connection refused at once: the library says so itself
  };

  struct Address {
    std::string protocol;  // "" (any), "unix", "tcp", "inet" or "inet6"
    std::string host;      // "" or "unix" for the local socket; brackets around IPv6 taken away
    int display = 0;
    bool local() const { return protocol == "unix" || host.empty() || host == "unix"; }
  };

  static std::optional<Address> parse(const std::string& display);
  // The X server at the DISPLAY address.
  static Answer ask(const std::string& display, std::chrono::milliseconds limit, const std::function<bool()>& stop,
                    Held& held);
  // The Wayland compositor at the socket's path.
  static Answer askWayland(const std::string& socketPath, std::chrono::milliseconds limit,
                           const std::function<bool()>& stop, Held& held);
};
