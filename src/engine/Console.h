#pragma once
// The developers' on-screen console: printed lines and a command line.
// Stand-in: keeps and logs printed lines; it is never drawn and takes no keys or commands yet.
#include <string>
#include <vector>

#include "engine/QovBase.h"

class Console : public QovBase {
  QOV_DECLARE_CLASS(Console)
public:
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
};
