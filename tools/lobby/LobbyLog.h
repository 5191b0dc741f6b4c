#pragma once
// The lobby's log, bounded: in each window of `window` seconds at most `linesPerKind` lines of
// each kind (registrations, matches, refusals, summaries, ...) are written; the lines left out
// are counted and, when the next window opens, one line per kind says how many. Kinds are the
// program's own words, never text from the wire, so they are few. Every line goes through
// `write`, which builds it only when it is written. Safe to use from several threads; the sink
// is called with the lock held, in the order of the lines.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

class LobbyLog {
public:
  static constexpr int LINES_PER_KIND = 20;
  static constexpr double WINDOW = 60.0;
  using Sink = std::function<void(const std::string&)>;

  explicit LobbyLog(Sink sink, int linesPerKind = LINES_PER_KIND, double window = WINDOW);

  // Writes the line `build()` returns when its kind may have another line in this window at
  // `now` (seconds, never going back); `build` is called only then.
  template <class Build>
    requires std::is_invocable_r_v<std::string, Build&>
  void write(const std::string& kind, double now, Build&& build) {
    std::lock_guard<std::mutex> guard(lock);
    if (admitLocked(kind, now)) sink(build());
  }
  void write(const std::string& kind, const std::string& line, double now) {
    write(kind, now, [&line] { return line; });
  }
  // Opens a new window when this one is over, saying what was left out (for a timer, so that
  // a quiet minute does not keep the count back).
  void roll(double now);

  // Steady seconds, for `now`.
  static double clock();

private:
  struct Count {
    int written = 0;
    uint64_t leftOut = 0;
  };
  bool admitLocked(const std::string& kind, double now);
  void rollLocked(double now);

  Sink sink;
  int linesPerKind;
  double window;
  double windowStart = -1.0;
  std::map<std::string, Count> kinds;
  std::mutex lock;
};
