// The end of a game that ran out of memory: told on standard error and through the error manager,
// exit code 255, and no destructor runs (the game's other threads may still use what they free).
#include "engine/OutOfMemory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "support/TestEngine.h"

namespace {

std::string destructorMark;  // the file written when exit() runs what it registered

void markDestructorsRun() { std::ofstream(destructorMark) << "ran\n"; }

// The wait status of a child that runs out of memory with a bare engine (log, error manager) whose
// data folder, current folder and standard error file are in `folder`.
int runOutOfMemoryInChild(const TempFolder& folder, bool bErrorManagerThrows) {
  destructorMark = folder / "destructors";
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int errors = open((folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors < 0 || dup2(errors, STDERR_FILENO) < 0 || chdir(folder.path().c_str()) != 0) _exit(2);
    setenv("U3_APP_DATA_PATH", folder.path().c_str(), 1);
    ErrorManager::setThrowForTests(bErrorManagerThrows);
    auto* engine = new Qov(Qov::Bare{});
    engine->logger = new Logger;
    engine->errorManager = new ErrorManager;
    std::atexit(markDestructorsRun);  // registered before the end, as the program's destructors are
    endOutOfMemory("qz5", "Test::run", "OutOfMemoryTest", 7);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return status;
}

}  // namespace

TEST(OutOfMemoryTest, EndsWith255AfterTellingAndRunsNoDestructor) {
  for (const bool bErrorManagerThrows : {false, true}) {
    SCOPED_TRACE(bErrorManagerThrows ? "the error manager throws" : "the error manager shows its box and exits");
    TempFolder folder;
    const int status = runOutOfMemoryInChild(folder, bErrorManagerThrows);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << "wait status " << status;
    EXPECT_FALSE(std::filesystem::exists(destructorMark)) << "the end ran what exit() runs";
    const std::string errors = readWholeFile(folder / "stderr");
    EXPECT_EQ(errors.rfind("qz5: out of memory; the game cannot go on. Close other programs or raise the memory "
                           "limit, then start it again.\n",
                           0),
              0u)
        << errors;
    const std::string told = "ErrorManager::error(): Error: Out of memory.\n Function: Test::run()\n File: "
                             "OutOfMemoryTest\n Line: 7";
    EXPECT_NE(readWholeFile(folder / "QZ5.log").find(told), std::string::npos) << readWholeFile(folder / "QZ5.log");
    if (!bErrorManagerThrows) {
      EXPECT_NE(readWholeFile(folder / "3.72/crash.QZ5.log").find(told), std::string::npos) << "the crash log";
    }
  }
}
