// stringFormat (growing buffer) against formatting into a fixed 64 KB buffer then copying out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/StringHelpers.h"

namespace {

// Times two ways of building a string, for short results and for ones of about 20,000 characters,
// and prints the ratio of the median times; above 1 means stringFormat is slower. Each workload
// adds its result lengths to one sum, and printing that sum keeps the formatting from being
// optimised away.
constexpr int kRepetitions = 7;
constexpr int kCalls = 200000;

template <class Work>
double medianSeconds(Work work) {
  std::vector<double> times;
  for (int r = 0; r < kRepetitions; ++r) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With seven sorted timings this is index 3, so a few interrupted runs do not move the result.
  return times[times.size() / 2];
}

std::string fixedBufferFormat(const char* method, const char* message, int value) {
  // Being static, the buffer costs no allocation or stack space per call, but calls share it and
  // must not overlap.
  static char buffer[65536];
  std::snprintf(buffer, sizeof buffer, "%s(): %s %d", method, message, value);
  return std::string(buffer);
}

}  // namespace

int main() {
  size_t sink = 0;
  double ours = medianSeconds([&] {
    for (int i = 0; i < kCalls; ++i) sink += stringFormat("%s(): %s %d", "Packet::doInt", "value", i).size();
  });
  double baseline = medianSeconds([&] {
    for (int i = 0; i < kCalls; ++i) sink += fixedBufferFormat("Packet::doInt", "value", i).size();
  });
  std::string big(20000, 'x');
  double oursBig = medianSeconds([&] {
    // The long case makes 2,000 calls instead of 200,000, as each handles far more text.
    for (int i = 0; i < kCalls / 100; ++i) sink += stringFormat("%s %d", big.c_str(), i).size();
  });
  double baselineBig = medianSeconds([&] {
    for (int i = 0; i < kCalls / 100; ++i) sink += fixedBufferFormat(big.c_str(), "", i).size();
  });
  std::printf("checksum %zu\n", sink);
  std::printf("result: stringformat.short.ratio = %.3f\n", ours / baseline);
  std::printf("result: stringformat.long.ratio = %.3f\n", oursBig / baselineBig);
  return 0;
}
