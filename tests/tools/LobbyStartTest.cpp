// qz5-lobby started with what it cannot work with: it says so in one line on stderr, naming
// what it refused and why, and exits 1 before it opens a port (no abort, no usage text).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestEngine.h"

#include <sys/wait.h>

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the lobby on free ports with `options` to its end.
Outcome runLobby(const TempFolder& folder, const std::string& options) {
  const std::string out = folder.path() + "/out.txt", err = folder.path() + "/err.txt";
  // Bounded: a lobby that does not refuse would serve until stopped.
  const std::string command = "timeout -s KILL 20 " + std::string(QZ5_BINARY_DIR) + "/bin/qz5-lobby --bind 127.0.0.1 --udp-port 0 --http-port 0 " +
                              options + " >" + out + " 2>" + err + " </dev/null";
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = fileText(out);
  outcome.err = fileText(err);
  return outcome;
}

TEST(LobbyStartTest, UnusableDataFolderOrPublicAddressIsRefusedInOneLine) {
  TempFolder folder;
  const std::string file = folder.path() + "/file";
  std::ofstream(file) << "not a folder";
  struct Case {
    std::string options;
    std::vector<std::string> named;  // in the line
  };
  const Case cases[] = {
      {"--data " + file, {"data folder " + file + ":", "Not a directory"}},
      {"--data " + file + "/sub", {"data folder " + file + "/sub:", "Not a directory"}},
      {"--data /proc/qz5-lobby-data", {"data folder /proc/qz5-lobby-data:"}},
      {"--public-address ::1", {"--public-address ::1 is not an IPv4 address"}},
      {"--public-address 2001:db8::7", {"--public-address 2001:db8::7 is not an IPv4 address"}},
      {"--public-address lobby.example", {"--public-address lobby.example is not an IPv4 address"}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runLobby(folder, c.options);
    EXPECT_EQ(outcome.exitCode, 1) << c.options << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.options << ": nothing was started";
    ASSERT_FALSE(outcome.err.empty()) << c.options;
    EXPECT_TRUE(outcome.err.starts_with("qz5-lobby: ")) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
    for (const std::string& named : c.named) EXPECT_NE(outcome.err.find(named), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(fileText(file), "not a folder");
}

}  // namespace
