// qz5-lobby: a stand-in for the online services of QZ5 that a person can run: the UDP master
// server that matches internet games and the web server behind the network test, the uploads
// and the high-score and career tables. See docs/hosting.md.
// The game's headers first: the socket headers below define macros that its names share.
#include "MasterServer.h"
#include "engine/StringHelpers.h"

#include "LobbyHttpServer.h"
#include "MasterServerSocket.h"
#include "WebSite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Turns the command line into limits and addresses, opens a UDP and an HTTP socket, then runs both
// servers until a signal sets this flag. The main thread runs the UDP loop and the timed work,
// while a second thread runs the web server. They share the log and the HTTP server object, whose
// counts the UDP loop takes for its summaries; the master server's state is touched by the main
// thread alone. The order of the start matters: folders come before sockets, and the UDP port must
// be known before the web pages can name it.
std::atomic<bool> bStop{false};

// Does nothing but set the flag, since printing or locking is not allowed in a signal handler;
// serveUdp tests it once per round.
void onSignal(int) { bStop.store(true); }

// The initial values hold for options not given. The three limit structs bring their own defaults,
// and parseOption overwrites single fields of them.
struct Options {
  std::string bind = "0.0.0.0";
  std::string publicAddress;  // what nettest.php answers; default: bind, or 127.0.0.1 for 0.0.0.0
  int udpPort = 27900;
  int httpPort = 8080;
  std::string folder = "qz5-lobby-data";
  double interval = 20.0;
  MasterServer::Limits master;
  LobbyHttpServer::Limits http;
  WebSite::Limits site;
};

void usage() {
  std::fprintf(stderr,
               "usage: qz5-lobby [--bind ADDRESS] [--public-address ADDRESS] [--udp-port N] [--http-port N]\n"
               "                 [--data FOLDER] [--interval SECONDS]\n"
               "  limits: [--games-per-address N] [--max-games N] [--requests-per-second N]\n"
               "          [--connections-per-address N] [--max-connections N] [--idle-seconds S]\n"
               "          [--request-seconds S] [--crash-report-kb N] [--disk-quota-mb N] [--table-uploads N]\n"
               "Port 0 picks a free port; the ports in use are printed on the first line.\n");
}

// A number within [low, high].
bool number(const std::string& text, double low, double high, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= low && v <= high)) return false;
  out = v;
  return true;
}

// A whole number within [low, high], times `unit`.
template <class T>
bool whole(const std::string& text, double low, double high, T& out, T unit = 1) {
  double v = 0;
  if (!number(text, low, high, v) || v != std::floor(v)) return false;
  out = T(v) * unit;
  return true;
}

// False means an unknown name or a bad number. Text values are taken as they are; the addresses
// are checked later, in parse and main.
bool parseOption(const std::string& arg, const std::string& value, Options& o) {
  if (arg == "--bind") o.bind = value;
  else if (arg == "--public-address") o.publicAddress = value;
  else if (arg == "--data") o.folder = value;
  else if (arg == "--udp-port") return whole(value, 0, 65535, o.udpPort);
  else if (arg == "--http-port") return whole(value, 0, 65535, o.httpPort);
  else if (arg == "--interval") return number(value, 1, 3600, o.interval);
  else if (arg == "--games-per-address") return whole(value, 1, 1e4, o.master.gamesPerAddress);
  else if (arg == "--max-games") return whole(value, 1, 1e6, o.master.games);
  else if (arg == "--requests-per-second") {
    if (!number(value, 0.1, 1e4, o.master.requestsPerSecond)) return false;
    // The burst follows the rate: 5 requests per second give a burst of 20. Without this option
    // the burst keeps its own default.
    o.master.requestBurst = 4 * o.master.requestsPerSecond;
  } else if (arg == "--connections-per-address") return whole(value, 1, 1e3, o.http.connectionsPerAddress);
  else if (arg == "--max-connections") return whole(value, 1, 1e3, o.http.connections);
  else if (arg == "--idle-seconds") return number(value, 0.1, 600, o.http.idleSeconds);
  else if (arg == "--request-seconds") return number(value, 0.1, 600, o.http.requestSeconds);
  else if (arg == "--crash-report-kb") return whole(value, 1, 1 << 20, o.site.crashReportLimit, size_t(1024));
  else if (arg == "--disk-quota-mb") return whole(value, 1, 1 << 24, o.site.diskQuota, uint64_t(1) << 20);
  else if (arg == "--table-uploads") return whole(value, 1, 1e6, o.site.tableUploads);
  else return false;
  return true;
}

// inet_pton takes dotted decimal only, so host names and IPv6 addresses give false.
bool isIpv4(const std::string& text) {
  in_addr probe{};
  return inet_pton(AF_INET, text.c_str(), &probe) == 1;
}

bool parse(int argc, char** argv, Options& o) {
  // Arguments are read as name and value pairs, so a last name without a value fails, and so does
  // a lone "--help". A repeated option overrides the earlier one.
  for (int i = 1; i < argc; i += 2)
    if (i + 1 >= argc || !parseOption(argv[i], argv[i + 1], o)) return false;
  // Checked after the loop so that it sees the final value, whether given or default.
  return isIpv4(o.bind);
}

double seconds() { return LobbyLog::clock(); }

void sendAll(MasterServerSocket& s, const std::vector<MasterServer::Outgoing>& out) {
  for (const auto& o : out) s.send(o);
}

void printLog(MasterServer& master) {
  for (const std::string& line : master.takeLog()) std::printf("master: %s\n", line.c_str());
}

// The web server's and the UDP socket's summary lines, beside the master server's.
void summarize(LobbyHttpServer& http, MasterServerSocket& udp, LobbyLog& log, double now) {
  log.write("summary", http.takeCounts().summary(), now);
  log.write("summary", udp.takeCounts().summary(), now);
}

// Each round answers the datagrams received, then does the timed work, which runs even when none
// came.
void serveUdp(MasterServerSocket& s, MasterServer& master, LobbyHttpServer& http, LobbyLog& log) {
  double nextTick = 0.0;
  double nextSummary = -1.0;  // after the master server's, which counts from its first tick
  while (!bStop.load()) {
    const size_t count = s.receive(250);
    for (size_t i = 0; i < count; ++i) {
      const MasterServerSocket::Received& d = s.datagram(i);
      sendAll(s, master.receive(d.bytes, d.length, d.from, seconds(), d.to));
    }
    if (seconds() >= nextTick) {
      sendAll(s, master.tick(seconds()));
      // Counted from now and not from the missed time, so a long delay is followed by one tick and
      // not a burst of them.
      nextTick = seconds() + 0.5;
      // Must stay ahead of the summary test below: the negative start value would otherwise make a
      // summary due in the first round.
      if (nextSummary < 0.0) nextSummary = seconds() + MasterServer::SUMMARY_INTERVAL;
    }
    // Placed after both receive and tick, so the lines of either come out in the same round.
    printLog(master);
    log.roll(seconds());
    if (seconds() >= nextSummary) {
      summarize(http, s, log, seconds());
      nextSummary = seconds() + MasterServer::SUMMARY_INTERVAL;
    }
  }
}

// One line at start when the open-file limit holds fewer connections than were asked for.
void sayFileLimit(const LobbyHttpServer::FileLimit& limit, LobbyLog& log) {
  if (limit.connections >= limit.asked) return;
  log.write("start", seconds(), [&limit] {
    return stringFormat("qz5-lobby: WARNING: the open-file limit (%llu) holds %d web connections, not the %d asked for "
                        "(--max-connections); each takes up to %d descriptors and the lobby %d more: raise the limit "
                        "(ulimit -n) to take more",
                        (unsigned long long)limit.files, limit.connections, limit.asked,
                        LobbyHttpServer::FILES_PER_CONNECTION, LobbyHttpServer::RESERVED_FILES);
  });
}

// A line at start when the kernel gave the UDP socket less room than was asked for, and one
// when it cannot tell what it drops.
void sayReceiveBuffer(const MasterServerSocket& udp, LobbyLog& log) {
  if (const int granted = udp.receiveBuffer(); granted < MasterServerSocket::RECEIVE_BUFFER)
    log.write("start", seconds(), [granted] {
      return stringFormat("qz5-lobby: WARNING: the UDP receive buffer holds %d KB, not the %d KB asked for: a burst of "
                          "datagrams beyond it is dropped by the kernel; raise net.core.rmem_max (sysctl) to %d",
                          granted >> 10, MasterServerSocket::RECEIVE_BUFFER >> 10, MasterServerSocket::RECEIVE_BUFFER);
    });
  if (const int error = udp.dropCounterError(); error != 0)
    log.write("start", seconds(), [error] {
      return stringFormat("qz5-lobby: datagrams the kernel drops cannot be counted here (SO_RXQ_OVFL: %s)",
                          std::strerror(error));
    });
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    usage();
    return 2;
  }
  if (!o.publicAddress.empty() && !isIpv4(o.publicAddress)) {
    std::fprintf(stderr, "qz5-lobby: --public-address %s is not an IPv4 address (a.b.c.d): the game reaches the master "
                 "server at an IPv4 address only\n", o.publicAddress.c_str());
    return 1;
  }
  std::string error;
  if (!WebSite::makeFolders(o.folder, error)) {
    std::fprintf(stderr, "qz5-lobby: cannot keep uploads in the data folder %s: %s\n", o.folder.c_str(), error.c_str());
    return 1;
  }
  // Line buffering makes each log line appear at once even when stdout is a pipe or a file, where
  // it would otherwise wait for a full buffer.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  LobbyLog log([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  MasterServerSocket udp(log);
  if (!udp.open(o.bind, o.udpPort, error)) {
    std::fprintf(stderr, "qz5-lobby: cannot open UDP %s:%d: %s\n", o.bind.c_str(), o.udpPort, error.c_str());
    return 1;
  }
  // Asked from the socket because option 0 lets the system choose; the text below needs the real
  // port.
  const uint16_t udpPort = udp.port();
  if (o.publicAddress.empty()) o.publicAddress = o.bind == "0.0.0.0" ? "127.0.0.1" : o.bind;
  const std::string masterText = o.publicAddress + ":" + std::to_string(udpPort);
  WebSite site(o.folder, masterText, o.site);
  // The callback holds a reference to `site`, so `site` must be declared first and thus destroyed
  // last.
  LobbyHttpServer http(o.http, [&site](const httplib::Request& request) { return site.bodyLimit(request); }, log);
  site.install(http);
  const int httpPort =
      o.httpPort == 0 ? http.bind_to_any_port(o.bind) : (http.bind_to_port(o.bind, o.httpPort) ? o.httpPort : -1);
  if (httpPort < 0) {
    std::fprintf(stderr, "qz5-lobby: cannot open HTTP %s:%d: %s\n", o.bind.c_str(), o.httpPort, http.error().c_str());
    return 1;
  }
  http.widenBacklog(SOMAXCONN);
  log.write("start", seconds(), [&] {
    return stringFormat("qz5-lobby: master server on %s:%u (UDP), web server on http://%s:%d/, nettest.php answers %s, "
                        "data in %s, UDP receive buffer %d KB",
                        o.bind.c_str(), udpPort, o.bind.c_str(), httpPort, masterText.c_str(), o.folder.c_str(),
                        udp.receiveBuffer() >> 10);
  });
  sayFileLimit(http.fileLimit(), log);
  sayReceiveBuffer(udp, log);
  // listen_after_bind blocks until the server is stopped, hence a thread of its own.
  std::thread web([&http] { http.listen_after_bind(); });
  // The second time grows with the interval: 20 seconds give 45, so it always exceeds two
  // intervals.
  MasterServer master(o.interval, 2 * o.interval + 5.0, o.master);
  serveUdp(udp, master, http, log);
  http.stop();
  // The thread uses `http`, `site` and `log`, so it must end before they are destroyed; destroying
  // a thread not yet joined would terminate the program.
  web.join();
  log.write("start", "qz5-lobby: stopped", seconds());
  return 0;
}
