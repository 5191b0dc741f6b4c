#pragma once
// The timing loop of the benchmarks that compare a path with a plain baseline: one frame of each
// in turn, so both see the same machine load, each timed on the steady clock; medians in
// milliseconds.
#include <algorithm>
#include <chrono>
#include <vector>

class InterleavedTiming {
public:
  using Clock = std::chrono::steady_clock;

  // One subject frame, then one baseline frame.
  template <class Subject, class Baseline>
  void pair(Subject&& subject, Baseline&& baseline) {
    subjectMs.push_back(timed(subject));
    baselineMs.push_back(timed(baseline));
  }
  template <class Subject, class Baseline>
  void run(int frames, Subject&& subject, Baseline&& baseline) {
    for (int i = 0; i < frames; ++i) pair(subject, baseline);
  }
  void clear() {
    subjectMs.clear();
    baselineMs.clear();
  }

  double subjectMedian() const { return median(subjectMs); }
  double baselineMedian() const { return median(baselineMs); }
  double subjectWorst() const { return subjectMs.empty() ? 0.0 : *std::max_element(subjectMs.begin(), subjectMs.end()); }
  // subject / baseline of the medians.
  double ratio() const { return subjectMedian() / baselineMedian(); }

  static double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }
  static double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  std::vector<double> subjectMs, baselineMs;

private:
  template <class Frame>
  static double timed(Frame& frame) {
    const Clock::time_point start = Clock::now();
    frame();
    return millisecondsSince(start);
  }
};
