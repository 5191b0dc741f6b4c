#pragma once
// Past the start-up screens the way a player goes: the fire key (left Shift in the default
// bindings) held a moment, again and again, while the intro, the maker's logo and the display
// check run, until the main menu shows. Each of those screens ends at a fire press.
#include <string>

#include "e2e/XDesktop.h"
#include "support/GameFolder.h"

namespace startupSkip {
constexpr const char* kMainMenu = "ContextMain::onEnter(): Main menu.";

// True once the log shows the main menu; false when the seconds passed or the game ended first.
inline bool pressFireToTheMainMenu(const XDesktop& desktop, const GameFolder& game, int seconds, pid_t running) {
  return XDesktop::poll(
      seconds,
      [&] {
        const std::string log = game.log();
        if (log.find(kMainMenu) != std::string::npos) return true;
        // Held across a few frames: the game sees a press as a change between two frames.
        if (log.find("Global initialization complete") != std::string::npos)
          desktop.run("xdotool keydown Shift_L sleep 0.2 keyup Shift_L");
        return false;
      },
      running);
}
}  // namespace startupSkip
