// ./test.sh stopped by a close signal while its Release tests run: a copy of it in a tree of its
// own, where cmake, ctest and the set-up are stubs that record every process they start. The
// sanitizer build (beside the tests) and ctest run until they are ended; ctest's "tests" are one in
// its process group, one in a session of its own and one that ignores SIGTERM. With
// QZ5_SCRIPT_SERVERS set, ctest also starts two stand-in servers that die at a signal without
// cleaning up, as X servers killed with their test program do: a desktop's X server on :141 and a
// Weston whose Xwayland's lock on :0 names it, each with its display lock and socket in /tmp and
// its home or runtime folder.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/PrivateMounts.h"
#include "e2e/SmallDisk.h"
#include "support/DieWithTheTest.h"
#include "support/RecordedProcesses.h"

namespace {

// Appends "pid start-time" of a process to the record.
const char* const recordFunction = R"(record() {
  local line
  read -r line <"/proc/$1/stat"
  set -- "$1" ${line##*) }
  echo "$1 ${21}" >>"$QZ5_SCRIPT_RECORD"
}
)";

// Configures an empty build folder and builds nothing, but the sanitizer build, which lasts until
// it is ended.
const char* const cmakeStub = R"(for (( i = 1; i < $#; ++i )); do
  [[ ${!i} == -B ]] && { next=$((i + 1)); mkdir -p "${!next}"; }
done
case " $* " in
  *" --build build/test "*)
    record $$
    sleep 1000 &
    record $!
    wait ;;
esac
)";

// Asked for its list, it names a unit test program and the end-to-end one; asked to run, it starts
// its "tests" and waits.
const char* const ctestStub = R"(if [[ " $* " == *" --show-only=json-v1 "* ]]; then
  echo '{ "tests" : [ { "command" : [ "/stub/bin/test_engine" ] }, { "command" : [ "/stub/bin/test_e2e" ] } ] }'
  exit 0
fi
record $$
sleep 1000 &
record $!
setsid sleep 1000 &
record $!
(trap '' TERM; exec sleep 1000) &
record $!
if [[ -n ${QZ5_SCRIPT_SERVERS:-} ]]; then
  mkdir -p /tmp/.X11-unix /tmp/qz5desk.Ab12Cd /tmp/qz5weston.Ef34Gh
  HOME=/tmp/qz5desk.Ab12Cd sleep 1000 &
  record $!
  printf '%10d\n' $! >/tmp/.X141-lock
  : >/tmp/.X11-unix/X141
  HOME=/tmp/qz5weston.Ef34Gh XDG_RUNTIME_DIR=/tmp/qz5weston.Ef34Gh sleep 1000 &
  record $!
  printf '%10d\n' $! >/tmp/.X0-lock
  : >/tmp/.X11-unix/X0
fi
: >"$QZ5_SCRIPT_TESTING"
wait
)";

class TestScriptSignalTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "qz5_test_script_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    tree = seenTree = name;
    std::filesystem::create_directories(tree / "scripts");
    std::filesystem::create_directories(tree / "stubs");
    std::filesystem::copy_file(QZ5_SOURCE_DIR "/test.sh", tree / "test.sh");
    std::filesystem::copy_file(QZ5_SOURCE_DIR "/scripts/failure-excerpts.awk", tree / "scripts/failure-excerpts.awk");
    writeScript(tree / "scripts/install-deps.sh", "");
    writeScript(tree / "stubs/cmake", std::string(recordFunction) + cmakeStub);
    writeScript(tree / "stubs/ctest", std::string(recordFunction) + ctestStub);
  }
  void TearDown() override { std::filesystem::remove_all(seenTree); }

  static void writeScript(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/bash\n" << body << "exit 0\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }

  // Starts the copy with the stubs first on the path, the close signals at their defaults, after
  // `prepare` (in the new process; false ends it) and with the extra environment entries.
  pid_t startScript(const std::function<bool()>& prepare = [] { return true; },
                    const std::vector<std::string>& environment = {}) const {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal, SIG_DFL);
      const std::string path = (tree / "stubs").string() + ":" + getenv("PATH");
      const std::string output = (tree / "output").string();
      bool bSet = dieWithTheTest(parent) && prepare() && setenv("PATH", path.c_str(), 1) == 0 &&
                  setenv("QZ5_SCRIPT_RECORD", (tree / "record").c_str(), 1) == 0 &&
                  setenv("QZ5_SCRIPT_TESTING", (tree / "testing").c_str(), 1) == 0;
      for (const std::string& entry : environment) bSet = bSet && putenv(strdup(entry.c_str())) == 0;
      if (bSet && freopen("/dev/null", "r", stdin) && freopen(output.c_str(), "w", stdout) &&
          dup2(fileno(stdout), 2) == 2)
        execl((tree / "test.sh").c_str(), "test.sh", nullptr);
      _exit(127);
    }
    return pid;
  }

  // Waits up to a minute for the stubs' processes (their number) to be recorded and ctest's tests
  // to run.
  bool testsRun(size_t processes) const {
    for (int i = 0; i < 6000; ++i) {
      if (std::filesystem::exists(testing()) && recorded() == processes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  size_t recorded() const {
    std::ifstream file(record());
    size_t count = 0;
    for (std::string pid, startTime; file >> pid >> startTime;) ++count;
    return count;
  }

  // The script's wait status, once it ended within two minutes; else it is killed and -1.
  static int endOf(pid_t script) {
    int status = 0;
    for (int i = 0; i < 12000; ++i) {
      if (waitpid(script, &status, WNOHANG) == script) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(script, SIGKILL);
    waitpid(script, &status, 0);
    return -1;
  }

  std::string output() const {
    std::ifstream file(seenTree / "output");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The record and the mark of the tests' start, as the test sees them.
  std::filesystem::path record() const { return seenTree / "record"; }
  std::filesystem::path testing() const { return seenTree / "testing"; }

  // The tree as the script sees it, and as the test does (the same, unless the script runs with
  // mounts of its own).
  std::filesystem::path tree;
  std::filesystem::path seenTree;
};

// Each close signal ends everything the script started, and the script exits as a shell ended by
// that signal reports it (128 + its number).
TEST_F(TestScriptSignalTest, ACloseSignalDuringTheTestsEndsEverythingItStartedAndFails) {
  const struct {
    int signal;
    int code;
  } rows[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}};
  for (const auto& row : rows) {
    SCOPED_TRACE(strsignal(row.signal));
    std::filesystem::remove(record());
    std::filesystem::remove(testing());
    const pid_t script = startScript();
    ASSERT_GT(script, 0);
    EXPECT_TRUE(testsRun(6)) << "the stubs did not all start within a minute:\n" << output();
    kill(script, row.signal);
    const int status = endOf(script);
    ASSERT_NE(status, -1) << "test.sh did not end within two minutes:\n" << output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.code)
        << "wait status " << status << " (exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "):\n"
        << output();
    EXPECT_EQ(survivors(record()), "") << "processes test.sh started ran on:\n" << output();
  }
}

// What the servers of its own tests left in /tmp goes with them: their X display locks and
// sockets, their home and runtime folders. What others left stays: a lock naming a process that
// runs, a stale lock, and a desktop folder of another run. In a /tmp of the script's own.
TEST_F(TestScriptSignalTest, ACloseSignalRemovesOnlyWhatItsOwnServersLeft) {
  if (const std::string problem = PrivateMounts::problem(); !problem.empty()) GTEST_SKIP() << problem;
  SmallDisk privateTmp("/tmp", "16m");
  ASSERT_TRUE(privateTmp.ready());
  const std::filesystem::path inside = "/tmp/qz5_test_script";
  std::filesystem::copy(seenTree, privateTmp.seen(inside.string()), std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(seenTree);
  tree = inside;
  seenTree = privateTmp.seen(inside.string());
  const auto seen = [&](const std::string& path) { return std::filesystem::path(privateTmp.seen(path)); };
  // Left by others: a live process's display (this test's own pid), a killed server's, a folder.
  std::filesystem::create_directories(seen("/tmp/.X11-unix"));
  std::filesystem::create_directories(seen("/tmp/qz5desk.Zz99Zz"));
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  for (const auto& [display, holder] : {std::pair{142, getpid()}, std::pair{143, gone}}) {
    std::ofstream(seen("/tmp/.X" + std::to_string(display) + "-lock")) << std::setw(10) << holder << "\n";
    std::ofstream(seen("/tmp/.X11-unix/X" + std::to_string(display))).flush();
  }

  const pid_t script = startScript([&] { return privateTmp.join(); }, {"QZ5_SCRIPT_SERVERS=1"});
  ASSERT_GT(script, 0);
  EXPECT_TRUE(testsRun(8)) << "the stubs did not all start within a minute:\n" << output();
  for (const char* left : {"/tmp/.X141-lock", "/tmp/.X11-unix/X141", "/tmp/.X0-lock", "/tmp/qz5desk.Ab12Cd"})
    EXPECT_TRUE(std::filesystem::exists(seen(left))) << left << " was not made:\n" << output();
  kill(script, SIGTERM);
  ASSERT_NE(endOf(script), -1) << "test.sh did not end within two minutes:\n" << output();
  EXPECT_EQ(survivors(record()), "") << "processes test.sh started ran on:\n" << output();
  for (const char* path : {"/tmp/.X141-lock", "/tmp/.X11-unix/X141", "/tmp/.X0-lock", "/tmp/.X11-unix/X0",
                           "/tmp/qz5desk.Ab12Cd", "/tmp/qz5weston.Ef34Gh"})
    EXPECT_FALSE(std::filesystem::exists(seen(path))) << path << " was left:\n" << output();
  for (const char* kept : {"/tmp/.X142-lock", "/tmp/.X11-unix/X142", "/tmp/.X143-lock", "/tmp/.X11-unix/X143",
                           "/tmp/qz5desk.Zz99Zz"})
    EXPECT_TRUE(std::filesystem::exists(seen(kept))) << kept << " was not the script's own:\n" << output();
}

}  // namespace
