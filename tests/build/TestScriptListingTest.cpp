// What ./test.sh checks of each build's tests: a copy of it in a tree of its own, where cmake and
// ctest are stubs. The cmake stub notes which test programs each build was configured to list
// (QZ5_TEST_PROGRAMS); the ctest stub lists a unit test program and the end-to-end one as a build
// so configured would, and its run writes a log whose output the test chooses.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const listingCmakeStub = R"(for (( i = 1; i < $#; ++i )); do
  next=$((i + 1))
  [[ ${!i} == -B ]] && build=${!next}
done
for word; do [[ $word == -DQZ5_TEST_PROGRAMS=* ]] && programs=${word#*=}; done
if [[ -n ${build:-} && -n ${programs:-} ]]; then mkdir -p "$build" && echo "$programs" >"$build/programs"; fi
)";

// As ctest --show-only=json-v1 lists, one test of each program the build lists.
const char* const listingCtestStub = R"(for (( i = 1; i < $#; ++i )); do
  next=$((i + 1))
  [[ ${!i} == --test-dir ]] && dir=${!next}
done
programs=$(cat "$dir/programs")
if [[ " $* " == *" --show-only=json-v1 "* ]]; then
  echo '{ "kind" : "ctestInfo", "tests" : ['
  case $programs in ALL | UNITS | UNITS_AND_SMOKE)
    printf '{ "command" : [ "%s", "1", "%s" ], "name" : "Unit" },\n' "$PWD/$dir/bin/qz5-test-runner" "$PWD/$dir/bin/test_engine" ;;
  esac
  case $programs in ALL | GAME | UNITS_AND_SMOKE)
    printf '{ "command" : [ "%s", "1", "%s" ], "name" : "Game.Starts" },\n' "$PWD/$dir/bin/qz5-test-runner" "$PWD/$dir/bin/test_e2e" ;;
  esac
  echo '{ "name" : "end" } ] }'
  exit 0
fi
mkdir -p "$dir/Testing/Temporary"
{ echo "1/1 Test: Unit"; echo "Output:"; echo "----"; cat "$QZ5_STUB_TEST_OUTPUT"; echo "<end of output>"; echo "Test Passed."; } \
  >"$dir/Testing/Temporary/LastTest.log"
)";

// GoogleTest's output of a run in which one test was skipped.
const char* const listingSkippedRun = R"([ RUN      ] Stage.Passes
[       OK ] Stage.Passes (0 ms)
[ RUN      ] Stage.NeedsAServer
tests/e2e/Stage.cpp:12: Skipped
no server can start here

[  SKIPPED ] Stage.NeedsAServer (0 ms)
[  PASSED  ] 1 test.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Stage.NeedsAServer
)";

class TestScriptListingTest : public ::testing::Test {
protected:
  // A new tree with the copy of test.sh and the stubs.
  void makeTree() {
    if (!tree.empty()) std::filesystem::remove_all(tree);
    std::string name = (std::filesystem::temp_directory_path() / "qz5_test_listing_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    tree = name;
    std::filesystem::create_directories(tree / "scripts");
    std::filesystem::create_directories(tree / "tests");
    std::filesystem::create_directories(tree / "stubs");
    std::filesystem::copy_file(QZ5_SOURCE_DIR "/test.sh", tree / "test.sh");
    for (const char* file : {"scripts/failure-excerpts.awk", "scripts/skipped-tests.awk", "tests/expected-skips.txt"})
      std::filesystem::copy_file(std::filesystem::path(QZ5_SOURCE_DIR) / file, tree / file);
    writeScript(tree / "scripts/install-deps.sh", "");
    writeScript(tree / "stubs/cmake", listingCmakeStub);
    writeScript(tree / "stubs/ctest", listingCtestStub);
    write(tree / "test-output", "[ RUN      ] Unit.Passes\n[       OK ] Unit.Passes (0 ms)\n");
  }
  void TearDown() override {
    if (!tree.empty()) std::filesystem::remove_all(tree);
  }

  static void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }
  static void writeScript(const std::filesystem::path& path, const std::string& body) {
    write(path, "#!/bin/bash\n" + body + "exit 0\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }

  // Replaces `from` with `to` in the copy of test.sh; false when it does not hold `from`.
  bool editScript(const std::string& from, const std::string& to) const {
    std::stringstream text;
    text << std::ifstream(tree / "test.sh").rdbuf();
    std::string script = text.str();
    const size_t at = script.find(from);
    if (at == std::string::npos) return false;
    write(tree / "test.sh", script.replace(at, from.size(), to));
    return true;
  }

  // Runs the copy to its end (bounded), with the environment words given; its exit code.
  int runScript(const std::string& environment = "") {
    const std::string command = "cd '" + tree.string() + "' && env PATH='" + (tree / "stubs").string() + ":" +
                                std::getenv("PATH") + "' QZ5_STUB_TEST_OUTPUT='" + (tree / "test-output").string() +
                                "' " + environment + " timeout 120 ./test.sh >output 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(tree / "output").rdbuf();
    output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path tree;
  std::string output;
};

// Each build must list the tests of the kinds it runs: the Release build the end-to-end tests, the
// sanitizer build the unit tests and the end-to-end smoke set. A build configured to list other
// programs fails the run with a line naming the build and the kind it lacks.
TEST_F(TestScriptListingTest, ABuildThatListsNoTestsOfItsKindFailsTheRun) {
  const struct {
    const char* from;
    const char* to;
    const char* said;
  } rows[] = {
      {"", "", ""},
      {"sanitizer_programs=UNITS_AND_SMOKE", "sanitizer_programs=GAME", "build/test lists no units tests"},
      {"sanitizer_programs=UNITS_AND_SMOKE", "sanitizer_programs=UNITS", "build/test lists no game tests"},
      {"release_programs=GAME", "release_programs=UNITS", "build/release-tests lists no game tests"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.to);
    ASSERT_NO_FATAL_FAILURE(makeTree());
    ASSERT_TRUE(editScript(row.from, row.to)) << "test.sh no longer holds " << row.from;
    const int code = runScript();
    if (*row.said) {
      EXPECT_EQ(code, 1) << output;
      EXPECT_NE(output.find(row.said), std::string::npos) << output;
    } else {
      EXPECT_EQ(code, 0) << output;
      EXPECT_EQ(output.find("lists no"), std::string::npos) << output;
    }
  }
}

// Every skipped test is printed with the reason its skip gave; one that tests/expected-skips.txt
// does not name fails the run, unless QZ5_ALLOW_SKIPS=1.
TEST_F(TestScriptListingTest, EverySkipIsToldAndAnUnexpectedOneFailsTheRun) {
  const struct {
    const char* expected;
    const char* environment;
    int code;
  } rows[] = {
      {"", "", 1},
      {"Stage.NeedsAServer  # needs a server\n", "", 0},
      {"Stage.NeedsAServerToo\n", "", 1},
      {"", "QZ5_ALLOW_SKIPS=1", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.expected) + row.environment);
    ASSERT_NO_FATAL_FAILURE(makeTree());
    write(tree / "test-output", listingSkippedRun);
    std::ofstream(tree / "tests/expected-skips.txt", std::ios::app) << row.expected;
    EXPECT_EQ(runScript(row.environment), row.code) << output;
    EXPECT_NE(output.find("build/test: skipped: Stage.NeedsAServer: no server can start here"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("skipped: Stage.Passes"), std::string::npos) << output;
    EXPECT_EQ(output.find("was skipped, and tests/expected-skips.txt does not expect it") != std::string::npos,
              row.code == 1)
        << output;
  }
}

}  // namespace
