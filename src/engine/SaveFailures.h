#pragma once
// The user files whose newest write in this run failed, and why, for the close to tell the player:
// a later write of the same file that succeeds takes its failure away. Safe from any thread.
#include <cstdio>
#include <string>
#include <vector>

class SaveFailures {
public:
  struct Failure {
    std::string path;
    std::string reason;  // the system's words ("No space left on device")
  };

  static void noteWritten(const std::string& path);
  static void noteFailed(const std::string& path, const std::string& reason);
  static std::vector<Failure> outstanding();

  // One line per outstanding failure to `stream`, each after "program: "; the number of lines.
  // The exit status then tells of them (exitStatus).
  static size_t tell(std::FILE* stream, const std::string& program);
  // The process's exit status: `code`, or 1 when `code` is 0 and tell told of a failure.
  static int exitStatus(int code);

  // The line tell writes for one failure, without the program's name.
  static std::string describe(const Failure& failure);
  // The outstanding failures in a few words, with each reason once ("3 files could not be written
  // (Read-only file system)"); "" when there are none.
  static std::string summary();

  // Tests: forgets every failure and every line told.
  static void clearForTests();
};
