// ./test.sh stopped by a close signal while its Release tests run: a copy of it in a tree of its
// own, where cmake, ctest and the set-up are stubs that record every process they start. The
// sanitizer build (beside the tests) and ctest run until they are ended; ctest's "tests" are one in
// its process group, one in a session of its own and one that ignores SIGTERM.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

const char* const ctestStub = R"(record $$
sleep 1000 &
record $!
setsid sleep 1000 &
record $!
(trap '' TERM; exec sleep 1000) &
record $!
: >"$QZ5_SCRIPT_TESTING"
wait
)";

class TestScriptSignalTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "qz5_test_script_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    tree = name;
    std::filesystem::create_directories(tree / "scripts");
    std::filesystem::create_directories(tree / "stubs");
    std::filesystem::copy_file(QZ5_SOURCE_DIR "/test.sh", tree / "test.sh");
    std::filesystem::copy_file(QZ5_SOURCE_DIR "/scripts/failure-excerpts.awk", tree / "scripts/failure-excerpts.awk");
    writeScript(tree / "scripts/install-deps.sh", "");
    writeScript(tree / "stubs/cmake", std::string(recordFunction) + cmakeStub);
    writeScript(tree / "stubs/ctest", std::string(recordFunction) + ctestStub);
  }
  void TearDown() override { std::filesystem::remove_all(tree); }

  static void writeScript(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/bash\n" << body << "exit 0\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }

  // Starts the copy with the stubs first on the path, the close signals at their defaults.
  pid_t startScript() const {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal, SIG_DFL);
      const std::string path = (tree / "stubs").string() + ":" + getenv("PATH");
      const std::string output = (tree / "output").string();
      if (dieWithTheTest(parent) && setenv("PATH", path.c_str(), 1) == 0 &&
          setenv("QZ5_SCRIPT_RECORD", record().c_str(), 1) == 0 &&
          setenv("QZ5_SCRIPT_TESTING", testing().c_str(), 1) == 0 && freopen("/dev/null", "r", stdin) &&
          freopen(output.c_str(), "w", stdout) && dup2(fileno(stdout), 2) == 2)
        execl((tree / "test.sh").c_str(), "test.sh", nullptr);
      _exit(127);
    }
    return pid;
  }

  // Waits up to a minute for the stubs' six processes to be recorded and ctest's tests to run.
  bool testsRun() const {
    for (int i = 0; i < 6000; ++i) {
      if (std::filesystem::exists(testing()) && recorded() == 6) return true;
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
    std::ifstream file(tree / "output");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::filesystem::path record() const { return tree / "record"; }
  std::filesystem::path testing() const { return tree / "testing"; }

  std::filesystem::path tree;
};

TEST_F(TestScriptSignalTest, ACloseSignalDuringTheTestsEndsEverythingItStartedAndFails) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    std::filesystem::remove(record());
    std::filesystem::remove(testing());
    const pid_t script = startScript();
    ASSERT_GT(script, 0);
    const bool running = testsRun();
    EXPECT_TRUE(running) << strsignal(signal) << ": the stubs did not all start within a minute:\n" << output();
    kill(script, signal);
    const int status = endOf(script);
    EXPECT_NE(status, -1) << strsignal(signal) << ": test.sh did not end within two minutes:\n" << output();
    EXPECT_FALSE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << strsignal(signal) << ": test.sh succeeded:\n" << output();
    EXPECT_EQ(survivors(record()), "") << strsignal(signal) << ": processes test.sh started ran on:\n" << output();
  }
}

}  // namespace
