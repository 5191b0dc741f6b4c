#pragma once
// The developers' on-screen console: a scrolling list of printed lines and a command line,
// opened with Left Shift + the grave-accent key when the engine was not debug-locked at start.
#include <string>
#include <vector>

#include "engine/QovBase.h"

class Console : public QovBase {
  QOV_DECLARE_CLASS(Console)
public:
  enum { KEY_GRAVE = 0x29, KEY_LSHIFT = 0x2A, KEY_PAGEUP = 0xC9, KEY_PAGEDOWN = 0xD1 };

  Console();
  ~Console() override;

  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void tick(double time, double dt) override;
  void render() override;
  virtual void executeCommand(const std::string& command);

  std::vector<std::string> lines;
  int32_t scrollLine = -1;
  std::string inputLine;
  bool bOpen = false;
  int32_t visibleLines = 40;
  bool bEnabled = false;

private:
  void typeKey();
  void scroll();
};
