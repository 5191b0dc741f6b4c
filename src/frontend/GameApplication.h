#pragma once
// The application object: owns the root context; a web-link menu item sets exitUrl with bQuit.
#include <string>

#include "frontend/Global.h"

class GameApplication : public Global {
public:
  GameApplication();
  // Deletes the root context; the Global part then drops the resources.
  ~GameApplication() override;

  std::string exitUrl;
};
