#pragma once
// Standard error held back in a memory file while libraries that write their own lines there run
// (Mesa's "libGL error" while OpenGL starts): what they wrote is then written out as it came, or
// taken by the caller, who tells the player in a line of its own.
#include <string>

class StandardErrorHold {
public:
  StandardErrorHold() = default;
  ~StandardErrorHold() { release(); }
  StandardErrorHold(const StandardErrorHold&) = delete;
  StandardErrorHold& operator=(const StandardErrorHold&) = delete;

  // From here on standard error goes to the hold; false (and nothing held) where it cannot.
  bool hold();
  bool held() const { return saved >= 0; }
  // Standard error is given back, and what was held is written to it.
  void release();
  // Standard error is given back; what was held is returned instead of written.
  std::string take();

private:
  std::string giveBack();
  int saved = -1;   // the real standard error while held
  int memory = -1;  // the hold
};
