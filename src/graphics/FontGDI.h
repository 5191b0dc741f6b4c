#pragma once
// The debug font of the statistics overlay and the console.
// Stand-in: follows the device's loss and return but draws nothing yet.
#include <string>

#include "engine/QovBase.h"

class FontGDI : public QovBase {
  QOV_DECLARE_CLASS(FontGDI)
public:
  FontGDI();
  ~FontGDI() override;

  void createDXobject();
  void onQOVmodeChange(int oldMode, int newMode) override;
  void drawText(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));

  bool bDeviceObject = false;  // stands for the device font: false while the device is lost
  int32_t height = 12;
};
