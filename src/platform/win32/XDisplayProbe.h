#pragma once
// Whether an X server answers at a DISPLAY address, asked without Xlib. Xlib's connect waits out
// the system's TCP time-out (about two minutes) where the packets are dropped, and no signal ends
// that wait. The probe reaches the server the way Xlib does ("[protocol/][host]:display[.screen]":
// the local socket for no host or "unix", else TCP port 6000 + display on each address of the
// host in turn), sends the connection setup and waits for the server's first reply, for at most
// a given time, looking at a stop condition as it waits.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

class XDisplayProbe {
public:
  enum class Answer {
    ANSWERED,  // the server replied (or closed the connection): Xlib will not hang
    SILENT,    // no reply within the time: Xlib would wait for it
    STOPPED,   // the stop condition came true first
    UNKNOWN,   // an address the probe does not read, or a connection refused at once: Xlib says so itself
  };

  struct Address {
    std::string protocol;  // "" (any), "unix", "tcp", "inet" or "inet6"
    std::string host;      // "" or "unix" for the local socket; brackets around IPv6 taken away
    int display = 0;
    bool local() const { return protocol == "unix" || host.empty() || host == "unix"; }
  };

  static std::optional<Address> parse(const std::string& display);
  static Answer ask(const std::string& display, std::chrono::milliseconds limit, const std::function<bool()>& stop);
};
