#pragma once
// The lines a LobbyLog writes, kept for a test to look at; any thread may write them.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "LobbyLog.h"

class LobbyLogLines {
public:
  explicit LobbyLogLines(int linesPerKind = 3, double window = 60.0)
      : log([this](const std::string& line) { keep(line); }, linesPerKind, window) {}

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> hold(lock);
    return written;
  }
  // Lines that begin with `prefix`.
  size_t count(const std::string& prefix) const {
    std::lock_guard<std::mutex> hold(lock);
    return size_t(std::count_if(written.begin(), written.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
  }

private:
  void keep(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    written.push_back(line);
  }
  mutable std::mutex lock;
  std::vector<std::string> written;

public:
  LobbyLog log;  // after what it writes to
};
