#pragma once
// Sets $PATH for the life of the object, so a test decides which programs the game finds.

#include <cstdlib>
#include <string>

class ScopedPath {
public:
  explicit ScopedPath(const std::string& path) : old(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", old.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

private:
  std::string old;
};
