#include "platform/audiolib/AudioDriverStart.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

std::vector<std::string> threadsOfProcess() {
  std::vector<std::string> threads;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
    threads.push_back(entry.path().filename().string());
  return threads;
}

std::string firstLine(const std::string& path) {
  std::string line;
  std::getline(std::ifstream(path), line);
  return line;
}

// A thread has made its priority request once it has its own name (SDL names a thread before it
// runs its function, which asks first) and sleeps; one that is gone asks nothing.
bool hasSettled(const std::string& tid, const std::string& creatorName) {
  const std::string folder = "/proc/self/task/" + tid + "/";
  const std::string stat = firstLine(folder + "stat");
  const size_t nameEnd = stat.rfind(") ");
  if (nameEnd == std::string::npos) return true;
  return stat[nameEnd + 2] == 'S' && firstLine(folder + "comm") != creatorName;
}

// Until each thread the start made has settled, for at most the bound.
void awaitNewThreads(const std::vector<std::string>& before) {
  const std::string creatorName = firstLine("/proc/thread-self/comm");
  std::vector<std::string> made;
  for (const std::string& tid : threadsOfProcess())
    if (std::find(before.begin(), before.end(), tid) == before.end()) made.push_back(tid);
  const auto deadline = Clock::now() + std::chrono::duration<double>(AudioDriverStart::SETTLE_SECONDS);
  for (const std::string& tid : made)
    while (!hasSettled(tid, creatorName) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

bool AudioDriverStart::start() {
  const std::vector<std::string> before = threadsOfProcess();
  SDL_SetHint(SDL_HINT_THREAD_PRIORITY_POLICY, "rr");  // a setting of the player's own stays
  const bool bStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (bStarted) awaitNewThreads(before);
  SDL_ResetHint(SDL_HINT_THREAD_PRIORITY_POLICY);
  return bStarted;
}
