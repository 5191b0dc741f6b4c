// The lobby's web server, as qz5-lobby runs it with its default limits, while strangers hold
// connections: how many honest requests (the game's network test and high-score upload) get a
// whole answer within 2 s. Three loads: 128 addresses each trickling 4 connections (a byte a
// second, never finishing, opened again when closed), 80 such addresses, and 500 idle
// connections opened at once just before the honest requests. Runs in a network namespace of
// its own (needs root), where the strangers' addresses are 127.G.x.y.
// The game's headers first: httplib's socket headers define macros that its names share.
#include "support/LobbyCrowd.h"

#include "LobbyHttpServer.h"
#include "WebSite.h"

#include <sched.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr char kMaster[] = "127.0.0.1:27900";
constexpr int kHonest = 60;
constexpr double kPace = 0.1;  // seconds between honest requests

struct Load {
  const char* name;  // in the result lines
  const char* what;
  int addresses, perAddress;
  lobbycrowd::StrangerCrowd::Kind kind;
  double settleSeconds;
};

// The web server on 127.0.0.1 with the default limits, serving from a folder of its own.
class LobbyWeb {
public:
  explicit LobbyWeb(const std::string& folder)
      : site(folder, kMaster), http(LobbyHttpLimits(), [this](const httplib::Request& r) { return site.bodyLimit(r); }, log) {
    site.install(http);
    port = http.bind_to_any_port("127.0.0.1");
    http.widenBacklog(SOMAXCONN);
    serving = std::thread([this] { http.listen_after_bind(); });
  }
  ~LobbyWeb() {
    http.stop();
    serving.join();
  }

  LobbyLog log{[](const std::string&) {}};  // the refusals are summed up after each load instead
  WebSite site;
  LobbyHttpServer http;
  int port = -1;
  std::thread serving;
};

bool enterOwnNetwork() {
  if (unshare(CLONE_NEWNET) != 0) {
    std::fprintf(stderr, "bench_lobbyweb: no network namespace of its own (needs root): %s\n", std::strerror(errno));
    return false;
  }
  return std::system("ip link set lo up") == 0;
}

// The strangers' connections and the server's ends of them each take a descriptor.
void raiseFileLimit() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace

int main() {
  if (!enterOwnNetwork()) return 1;
  raiseFileLimit();
  const Load loads[] = {
      {"trickle128", "128 addresses x 4 trickling connections", 128, 4, lobbycrowd::StrangerCrowd::TRICKLING, 2.0},
      {"trickle80", "80 addresses x 4 trickling connections", 80, 4, lobbycrowd::StrangerCrowd::TRICKLING, 2.0},
      {"burst500", "500 idle connections opened at once (125 addresses x 4)", 125, 4, lobbycrowd::StrangerCrowd::IDLE, 0.0},
  };
  const std::string folder = std::filesystem::temp_directory_path() / ("bench_lobbyweb." + std::to_string(getpid()));
  for (int group = 20; const Load& load : loads) {
    std::filesystem::remove_all(folder);
    LobbyWeb server(folder);
    lobbycrowd::StrangerCrowd strangers(server.port, group++, load.addresses, load.perAddress, load.kind);
    std::this_thread::sleep_for(std::chrono::duration<double>(load.settleSeconds));  // strangers settle in
    const lobbycrowd::HonestTally tally = lobbycrowd::askHonestly("127.0.0.1:" + std::to_string(server.port), kMaster, kHonest, kPace);
    const std::string closings = lobbycrowd::closingsText(strangers.closings());
    std::printf("%s: %d of %d honest requests answered whole within 2 s (slowest %.3f s); strangers' connections "
                "closed, by the status they were answered with:%s\n",
                load.what, tally.answered, tally.asked, tally.slowest, closings.c_str());
    for (const std::string& failure : tally.failures) std::printf("  %s\n", failure.c_str());
    std::printf("  %s\n", server.http.takeCounts().summary().c_str());
    std::printf("result: lobbyweb.%s.answered.percent = %.1f\n", load.name, 100.0 * tally.answered / tally.asked);
    std::printf("result: lobbyweb.%s.slowest.s = %.3f\n", load.name, tally.slowest);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
