/*
 * Checks the text log: its opening lines, the time prefix, the copy kept for a crash, and what
 * happens when the file or memory cannot be had. Tests either start a TestEngine and read its log
 * back, or build a Logger directly in a temporary folder after setting the environment it looks
 * at. Text read back goes through logLines, which checks the line ends, and messageOf, which takes
 * off the time. The clocks and the command-line arguments are process-wide state, so they are set
 * before the step that reads them.
 */
#include "engine/Logger.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/DiskFile.h"
#include "engine/RuntimeClass.h"
#include "support/AnotherUser.h"
#include "support/TestEngine.h"

namespace {

uint32_t fakeNow = 0;
// Stands in for the logger's clock; fakeNow is shared, so a test sets it before the line it wants
// to time.
uint32_t fakeClock() { return fakeNow; }

// A clock that finds no memory the first time it is read after being armed.
bool bNoMemoryArmed = false;
uint32_t clockOutOfMemoryOnce() {
  if (bNoMemoryArmed) {
    // Disarmed before the throw, so the next read succeeds and later lines can be logged.
    bNoMemoryArmed = false;
    throw std::bad_alloc();
  }
  return 1000;
}

// The log's lines without their CR LF; fails the test when a line lacks the CR.
std::vector<std::string> logLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    EXPECT_TRUE(lf > start && text[lf - 1] == '\r') << "line without CR LF at byte " << lf;
    // For a bare LF, lf equals start; the length is then given as 0, because lf - start - 1 would
    // wrap around to a huge size_t.
    lines.push_back(text.substr(start, lf > start ? lf - start - 1 : 0));
    start = lf + 1;
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

// The message of a line: what follows the time prefix ("+N\t" or "\t").
std::string messageOf(const std::string& line) {
  static const std::regex prefix(R"(^(\+[0-9]+)?\t)");
  std::smatch match;
  // "+1234\tlater" gives "later". A line without a prefix comes back marked, so it cannot pass for
  // an expected message.
  return std::regex_search(line, match, prefix) ? match.suffix().str() : "<no prefix>" + line;
}

// Another user that opened the file while it was open to all and keeps it open: what it reads
// through that descriptor later, when asked.
class EarlierReader {
public:
  // Forks the other user's process and returns once it has opened the file or failed to, so
  // whatever the caller does next happens after the open. One pipe carries the request, the other
  // the answers: first a byte telling whether the open worked, later the contents. If the pipes or
  // the fork fail, bOpened stays false.
  explicit EarlierReader(const std::string& path) {
    int ask[2], answer[2];
    if (pipe(ask) != 0 || pipe(answer) != 0) return;
    pid = fork();
    if (pid == 0) {
      // Kills the child should its parent die, since it could otherwise wait on the pipe for good.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int fd = becomeAnotherUser() ? open(path.c_str(), O_RDONLY) : -1;
      char byte = fd >= 0 ? 1 : 0;
      // After reporting, the child blocks here with the file still open until readNow sends its
      // byte.
      if (write(answer[1], &byte, 1) != 1 || read(ask[0], &byte, 1) != 1) _exit(1);
      char buffer[4096];
      // Nothing has been read through this descriptor yet, so reading starts at byte 0 of the file
      // that was opened, even if its name leads to another file by now.
      for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        if (write(answer[1], buffer, size_t(got)) != got) _exit(1);
      // _exit skips the exit handlers and the stdio buffers the child inherited from the test
      // process.
      _exit(0);
    }
    close(ask[0]);
    // The parent has to give up its write end: readNow reads until end of file, which comes when
    // no writer is left.
    close(answer[1]);
    askFd = ask[1];
    answerFd = answer[0];
    char opened = 0;
    bOpened = read(answerFd, &opened, 1) == 1 && opened == 1;
  }
  ~EarlierReader() {
    close(askFd);
    close(answerFd);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  // The object owns two descriptors and a child process; a copy would close the descriptors and
  // wait for the child a second time.
  EarlierReader(const EarlierReader&) = delete;
  EarlierReader& operator=(const EarlierReader&) = delete;

  // Works once per object: the child exits after answering, and that exit is what ends the reading
  // loop.
  std::string readNow() {
    std::string text;
    if (write(askFd, "r", 1) != 1) return text;
    char buffer[4096];
    for (ssize_t got; (got = read(answerFd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    return text;
  }

  bool bOpened = false;

private:
  pid_t pid = -1;
  int askFd = -1;
  int answerFd = -1;
};

// Replaces the process-wide command-line arguments for one scope and then puts the old ones back.
// Declare it before the TestEngine, because the parameters are logged while the engine starts.
class KeptArguments {
public:
  explicit KeptArguments(std::vector<std::string> arguments) : saved_(keptCommandLineArguments()) {
    keptCommandLineArguments() = std::move(arguments);
  }
  ~KeptArguments() { keptCommandLineArguments() = saved_; }

private:
  std::vector<std::string> saved_;
};

}  // namespace

TEST(LoggerTest, BannerLinesInOrder) {
  KeptArguments arguments({"-windowed", "two words"});
  TestEngine test;
  std::vector<std::string> lines = logLines(test.logText());
  ASSERT_GE(lines.size(), 7u);
  // Compared whole: the first line has no earlier one to measure from, so it starts with a bare
  // tab. The later lines go through messageOf because their times vary.
  EXPECT_EQ(lines[0], "\tApplication: QZ5 version 3.72");
  EXPECT_TRUE(std::regex_match(messageOf(lines[1]), std::regex("Executing .+->.+->.+")))
      << lines[1];
  EXPECT_NE(messageOf(lines[1]).find("->" + getExecutablePath()), std::string::npos) << lines[1];
  EXPECT_EQ(messageOf(lines[2]), "Current directory: " + getCurrentDirectory());
  EXPECT_EQ(messageOf(lines[3]), "Command-line parameter: [-windowed]");
  EXPECT_EQ(messageOf(lines[4]), "Command-line parameter: [two words]");
  EXPECT_EQ(messageOf(lines[5]), "Log file: ./QZ5.log");
  EXPECT_TRUE(std::regex_match(messageOf(lines[6]),
                               std::regex(R"(Log date: \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d UTC)")))
      << lines[6];
  EXPECT_EQ(messageOf(lines[7]), "ErrorManager::ErrorManager(): Starting...");
}

TEST(LoggerTest, RegisteredUnderItsPlainName) {
  TestEngine test;
  ASSERT_NE(test.engine->logger->getClass(), nullptr);
  EXPECT_EQ(test.engine->logger->getClass()->getName(), "Logger");
  EXPECT_EQ(test.engine->logger->getClass()->parentClass, nullptr);
  EXPECT_EQ(test.engine->errorManager->getClass()->getName(), "ErrorManager");
}

TEST(LoggerTest, NoArgumentsNoParameterLine) {
  KeptArguments arguments({});
  TestEngine test;
  std::vector<std::string> lines = logLines(test.logText());
  ASSERT_GE(lines.size(), 5u);
  // With two parameters this line stood at index 5; without any it moves up to 3. Calling rfind
  // with position 0 tests for a prefix.
  EXPECT_EQ(messageOf(lines[3]).rfind("Log file: ", 0), 0u);
  EXPECT_EQ(test.logText().find("Command-line parameter"), std::string::npos);
}

TEST(LoggerTest, TimePrefixes) {
  TestEngine test;
  Logger& logger = *test.engine->logger;
  logger.clock = fakeClock;
  struct Step {
    uint32_t now;
    const char* message;
    const char* line;
  };
  logger.lastLineTime = 0;
  fakeNow = 1000;
  const Step steps[] = {
      {1000, "first", "\tfirst"},            // after lastLineTime 0: a bare tab
      {1000, "same ms", "\tsame ms"},        // no time passed
      {2234, "later", "+1234\tlater"},
      {2235, "next", "+1\tnext"},
  };
  // Starts from what the engine has logged so far, so that the final comparison covers the whole
  // file.
  std::string expected = test.logText();
  for (const Step& step : steps) {
    fakeNow = step.now;
    logger.log("%s", step.message);
    expected += std::string(step.line) + "\r\n";
  }
  // The difference is taken modulo 2^32 across the clock's wrap.
  logger.lastLineTime = 0xFFFFFFF0u;
  // 0x10 - 0xFFFFFFF0 is 0x20 in 32 bits, hence +32.
  fakeNow = 0x10;
  logger.log("wrapped");
  expected += "+32\twrapped\r\n";
  EXPECT_EQ(test.logText(), expected);
  EXPECT_EQ(logger.lastLineTime, 0x10u);
}

TEST(LoggerTest, EveryLineIsOnDiskAtOnce) {
  TestEngine test;
  qovLog("Packet::doInt", "value %d", 5);
  // The file is read while the logger still has it open, so a line left waiting in a buffer would
  // be absent.
  std::vector<std::string> lines = logLines(test.logText());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(messageOf(lines.back()), "Packet::doInt(): value 5");
}

TEST(LoggerTest, LongMessageIsWrittenWhole) {
  TestEngine test;
  std::string big(100000, 'q');
  qovLog("Big::line", "%s", big.c_str());
  EXPECT_EQ(messageOf(logLines(test.logText()).back()), "Big::line(): " + big);
}

TEST(LoggerTest, QovLogWithoutEngineOrLoggerDoesNothing) {
  // An engine left behind by another test would turn the first call into a real log line, so its
  // absence is checked first.
  ASSERT_EQ(qov, nullptr);
  qovLog("Nobody::home", "%s", "no engine");
  Qov engine{Qov::Bare{}};
  qovLog("Nobody::home", "%s", "no logger");
}

TEST(LoggerTest, CopyToCrashLog) {
  TestEngine test;
  Logger& logger = *test.engine->logger;
  qovLog("Test::run", "before the copy");
  std::string before = test.logText();
  // This also closes the log: file is null afterwards, which is why the next line is dropped and
  // the second call has nothing to copy.
  logger.copyToCrashLog();
  EXPECT_EQ(logger.file, nullptr);
  std::string crash = readWholeFile(test.dataFolder() + "crash.QZ5.log");
  EXPECT_EQ(crash, before);
  qovLog("Test::run", "after the copy");
  EXPECT_EQ(test.logText(), before);
  logger.copyToCrashLog();  // a second call copies nothing and does not fail
  EXPECT_EQ(readWholeFile(test.dataFolder() + "crash.QZ5.log"), before);
}

TEST(LoggerTest, UnwritableLogMeansNoLogAndNoCrashCopy) {
  TempFolder temp;
  ScopedEnvironment dataPath("U3_APP_DATA_PATH", temp.path());
  ScopedCurrentDirectory here(temp.path());
  std::filesystem::create_directory("QZ5.log");  // the log's name is taken by a folder
  // Construction must succeed without a file; the null pointer then makes both logging and copying
  // do nothing.
  Logger logger;
  EXPECT_EQ(logger.file, nullptr);
  logger.log("%s", "dropped");
  logger.copyToCrashLog();
  EXPECT_FALSE(std::filesystem::exists(temp / "3.72/crash.QZ5.log"));
}

TEST(LoggerTest, LogFileNameFollowsDataFolder) {
  TempFolder temp;
  {
    // With this variable set the log goes to the current directory, without it to a folder below
    // XDG_DATA_HOME. The inner scope ends before the second half sets its own values.
    ScopedEnvironment dataPath("U3_APP_DATA_PATH", temp.path());
    EXPECT_EQ(Logger::makeLogFileName(), "./QZ5.log");
  }
  ScopedEnvironment dataPath("U3_APP_DATA_PATH", std::nullopt);
  ScopedEnvironment dataHome("XDG_DATA_HOME", temp.path());
  EXPECT_EQ(Logger::makeLogFileName(), temp.path() + "/Vantreel/QZ5/3.72/QZ5.log");
}

// The log and its crash copy list the machine's processes and the player's paths: they are the
// player's alone whatever the umask, a log left by an earlier run with wider rights too.
TEST(LoggerTest, AnotherUserCanReadNeitherTheLogNorItsCrashCopy) {
  const auto rightsOf = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits and leaves the permissions to compare.
    return info.st_mode & 07777;
  };
  const auto anotherUserReads = [](const std::string& path) {
    return asAnotherUser([&] { return std::ifstream(path).is_open(); });
  };
  // 022 is a common umask, and 0 takes nothing away, so a file made with default rights would be
  // open to others. 0277 also removes the owner's write bit: creating with 0600 would yield 0400,
  // so the expected 0600 has to be set explicitly.
  for (const mode_t mask : {mode_t(022), mode_t(0), mode_t(0277)}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
    TempFolder temp;
    // The folders are open to all, so that a refusal further down comes from the file's own rights
    // and not from a folder on the way.
    std::filesystem::permissions(temp.path(), std::filesystem::perms(0755));
    ScopedEnvironment dataPath("U3_APP_DATA_PATH", temp.path());
    ScopedCurrentDirectory here(temp.path());
    std::ofstream("QZ5.log") << "an earlier run\n";
    std::filesystem::permissions("QZ5.log", std::filesystem::perms(0644));
    // A control file: reading it proves that the other user can get this far at all.
    std::ofstream("readable") << "by all\n";
    std::filesystem::permissions("readable", std::filesystem::perms(0644));
    std::filesystem::create_directory(temp / "3.72");
    std::filesystem::permissions(temp / "3.72", std::filesystem::perms(0755));
    std::optional<EarlierReader> earlier;
    // Must happen before the Logger starts, while the old log can still be read by everyone.
    if (canActAsAnotherUser()) earlier.emplace(temp / "QZ5.log");
    // Set after the preparations, so that it acts on what the Logger creates.
    ScopedUmask umask(mask);
    Logger logger;
    ASSERT_NE(logger.file, nullptr);
    logger.copyToCrashLog();
    if (earlier) {
      EXPECT_TRUE(earlier->bOpened);
      // Seeing just the old text means that the logger started a new file under the name; had it
      // emptied and reused the old one, this descriptor would show the new log.
      EXPECT_EQ(earlier->readNow(), "an earlier run\n") << "what another user opened before shows this run's log";
    }
    const std::string crashLog = temp / "3.72/crash.QZ5.log";
    EXPECT_EQ(rightsOf(temp / "QZ5.log"), mode_t(0600));
    EXPECT_EQ(rightsOf(crashLog), mode_t(0600));
    EXPECT_NE(readWholeFile(crashLog).find("Log file: ./QZ5.log"), std::string::npos);
    // Where the test cannot switch users, the permission bits checked above have to do.
    if (!canActAsAnotherUser()) continue;
    EXPECT_EQ(anotherUserReads(temp / "readable"), std::optional<bool>(true)) << "another user reads what is open to all";
    EXPECT_EQ(anotherUserReads(temp / "QZ5.log"), std::optional<bool>(false));
    EXPECT_EQ(anotherUserReads(crashLog), std::optional<bool>(false));
  }
}

// A line that finds no memory is lost, and the caller goes on: a shutdown that logs each of its
// steps, as a start-up that ran out of memory is taken down, runs to its end.
TEST(LoggerTest, LineThatFindsNoMemoryIsLostAndTheCallerGoesOn) {
  TestEngine test;
  Logger& logger = *test.engine->logger;
  logger.clock = clockOutOfMemoryOnce;
  // Armed anew before each call, because the clock disarms itself; for the third line it simply
  // returns 1000.
  bNoMemoryArmed = true;
  EXPECT_NO_THROW(logger.log("%s", "lost"));
  bNoMemoryArmed = true;
  EXPECT_NO_THROW(qovLog("Qov::Qov", "%s", "lost too"));
  EXPECT_FALSE(bNoMemoryArmed) << "the clock was read";
  qovLog("Qov::~Qov", "%s", "kept");
  const std::vector<std::string> lines = logLines(test.logText());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(messageOf(lines.back()), "Qov::~Qov(): kept");
  EXPECT_EQ(test.logText().find("lost"), std::string::npos);
}
