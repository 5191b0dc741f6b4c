#pragma once
// Processes a test's cases recorded as "pid start-time" lines (the start time is field 22 of
// /proc/<pid>/stat, so that a pid used again is not taken for the recorded process).
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// True while the recorded process runs (a zombie has ended).
inline bool recordedProcessRuns(const std::string& pid, const std::string& startTime) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return false;
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string state, field;
  fields >> state;
  for (int i = 4; i <= 22 && fields >> field; ++i) {
  }
  return state != "Z" && field == startTime;
}

// The pids of the record's processes that run still, waiting up to `patience` for them to end;
// they are killed afterwards, so that a failure leaves nothing behind.
inline std::string survivors(const std::filesystem::path& record,
                             std::chrono::seconds patience = std::chrono::seconds(10)) {
  std::vector<std::pair<std::string, std::string>> recorded;
  std::ifstream file(record);
  for (std::string pid, startTime; file >> pid >> startTime;) recorded.emplace_back(pid, startTime);
  std::vector<std::string> left;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  do {
    left.clear();
    for (const auto& [pid, startTime] : recorded)
      if (recordedProcessRuns(pid, startTime)) left.push_back(pid);
    if (!left.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (!left.empty() && std::chrono::steady_clock::now() < deadline);
  for (const auto& [pid, startTime] : recorded)
    if (recordedProcessRuns(pid, startTime)) kill(std::stoi(pid), SIGKILL);
  std::string pids;
  for (const std::string& pid : left) pids += " " + pid;
  return pids;
}
