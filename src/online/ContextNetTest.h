#pragma once
// The network wizard's first page: opens the game's UDP port once (so that a firewall asks
// now), sends a small request to "/qz5/nettest.php" and learns the master server's address
// from the reply. Full-screen players may run the test in a window (the display mode comes
// back whenever the page closes). Next then leads on to the speed test.
#include <cstdint>
#include <string>

#include "online/ContextUploadScreen.h"

class MenuItemCheckbox;
class NetAddress;

class ContextNetTest : public ContextUploadScreen {
  QOV_DECLARE_CLASS(ContextNetTest)
public:
  static constexpr uint16_t PROBE_PORT = 23006;

  ContextNetTest();
  // Restores the full-screen setting the page found and applies the settings.
  ~ContextNetTest() override;

  // The master server's address when the whole reply (surrounding white space aside) is
  // "a.b.c.d:port" with each number 0 to 255 and the port 1 to 65535.
  static bool parseServerAddress(const std::string& reply, NetAddress& address);

  // The registered screen class of the page that follows this one (the speed test); while no
  // such class exists, Next after the test only closes this page.
  static std::string nextPageClass;

  MenuItemButton* helpButton = nullptr;
  MenuItemCheckbox* desktopCheckbox = nullptr;
  uint8_t bSavedFullScreen = 0;
  bool bRunOnDesktop = false;

protected:
  void startUpload() override;
  void onUploadDone() override;
  void onUploadFailed() override;
  void onFinish() override;
  void tickButtons() override;

private:
  void restoreDisplayMode();
  void clearServerAddress();
  // Binds the UDP port on every local address and closes it again; failures do not matter.
  static void probeUdpPort();
};
