#pragma once
// A step that may crash or hang the process (a library's start on a display it was never tried
// on) run first in a forked child: the caller learns how it went and goes on unharmed, whatever it
// did with SIGCHLD. The child runs only the step, with the close signals at their defaults and its
// output going nowhere, and ends without running the process's exit handlers; a crash there
// leaves no core file and reaches no crash reporter. It is killed when it outlasts the limit, when
// the stop condition comes true, or when the thread that started it ends.
#include <chrono>
#include <functional>
#include <string>

class ChildTrial {
public:
  enum class Outcome {
    PASSED,   // the step said it went well
    FAILED,   // the step said why it failed
    ENDED,    // the child ended before the step said anything: a crash, a signal, an exit
    SILENT,   // the step did not finish within the limit
    STOPPED,  // the stop condition came true first
  };

  struct Result {
    Outcome outcome = Outcome::FAILED;
    // FAILED: the step's reason; ENDED: how the child ended ("signal 11, Segmentation fault",
    // "exit code 3").
    std::string detail;
  };

  // step: runs in the child; "" when it went well, else why not. stop: looked at while the
  // child runs.
  static Result run(const std::function<std::string()>& step, std::chrono::milliseconds limit,
                    const std::function<bool()>& stop);
};
