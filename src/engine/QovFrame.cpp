// The frame driver and the engine modes of Qov.
#include <ctime>
#include <vector>

#include "audio/QovAudio.h"
#include "engine/BasicLinkIterator.h"
#include "engine/Console.h"
#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/ObjectListEntry.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "graphics/FontGDI.h"
#include "graphics/QovGraphics.h"
#include "input/PointerDispatcher.h"
#include "input/QovInput.h"
#include "platform/audiolib/AudioLibrary.h"
#include "platform/win32/Win32Time.h"

namespace {
// The floor of 0.00001 s avoids a division by zero and caps the result at 100000.
double clampedInverse(double seconds) { return 1.0 / (seconds > 0.00001 ? seconds : 0.00001); }
int wholeMilliseconds(double seconds) { return int(seconds * 1000.0); }
}  // namespace

// Returns true only when a frame was drawn. A pass that changes the mode on focus or device state
// returns false, and the next call acts in the new mode.
bool Qov::frame(Context* root) {
  switch (qovMode) {
    case MODE_OK:
      if (!testDevice("OK")) return false;
      if (!bFocus) {
        changeQOVmode(MODE_PAUSED);
        return false;
      }
      break;
    case MODE_PAUSED:
      if (!testDevice("PAUSED")) return false;
      if (bFocus) {
        changeQOVmode(MODE_OK);
        return false;
      }
      // A paused engine that does not tick still redraws, at about two frames a second at most.
      if (!bTickWhilePaused) Sleep(500);
      break;
    case MODE_FROZEN:
      frameFrozen();
      return false;
    default:
      break;
  }
  frameBody(root, qovMode == MODE_OK || (bTickWhilePaused && qovMode == MODE_PAUSED));
  if (bPresentationChanged) {
    // Here, and written without blanks, for the fatal message's function and statement.
    QOV_ASSERT(qovMode==MODE_OK);
    // Freezing leads the next calls through frameFrozen, which restores the presentation and comes
    // back by way of PAUSED.
    changeQOVmode(MODE_FROZEN);
    bPresentationChanged = false;
  }
  return true;
}

// False when the device failed the test; the engine is then frozen.
bool Qov::testDevice(const char* modeName) {
  HRESULT result = pQovGraphics->dxDevice->TestCooperativeLevel();
  if (result == D3D_OK) return true;
  qovLog("Qov::frame", "%s dxDevice->TestCooperativeLevel() returned %s.", modeName,
         ErrorManager::getDXErrorString(result).c_str());
  changeQOVmode(MODE_FROZEN);
  return false;
}

void Qov::frameFrozen() {
  // Restoring waits for focus; until then each call just sleeps.
  if (!bFocus) {
    Sleep(100);
    return;
  }
  HRESULT result = pQovGraphics->dxDevice->TestCooperativeLevel();
  // Only a usable device or one ready for a reset is worth restoring; a device still lost falls to
  // the other branch and is asked again after the sleep.
  if (result == D3D_OK || result == D3DERR_DEVICENOTRESET) {
    if (pQovGraphics->restorePresentation(true)) {
      // PAUSED is the next step up; the following frame goes on to OK if the focus is there.
      changeQOVmode(MODE_PAUSED);
      return;
    }
    qovLog("Qov::frame", "restorePresentation() failed. Aborting...");
  } else {
    qovLog("Qov::frame", "FROZEN dxDevice->TestCooperativeLevel() returned %s.",
           ErrorManager::getDXErrorString(result).c_str());
  }
  Sleep(1000);
}

void Qov::frameBody(Context* root, bool bTicks) {
  for (int& counter : frameStats) counter = 0;
  if (bTicks) tickFrame(root);
  IDirect3DDevice8* device = pQovGraphics->dxDevice;
  // Unlocked debugging clears to opaque red, so spots the scene does not cover stand out.
  if (!bDebugLocked) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  device->BeginScene();
  if (root) root->frameRender();
  device->EndScene();
  if (bTicks) {
    frameTimes.renderEnd = timeKeeper->getTime();
    if (QovInput::isKeyHit(QovInput::KEY_F9, input)) takeScreenshot(root);
    if (console) console->render();
    // busy covers this frame's ticks and scene, while period runs from the end of the previous
    // render and includes flip and wait. With 0.005 s busy in a 0.02 s period, fps is 200 and
    // forcedFps 50.
    double busy = frameTimes.renderEnd - frameTimes.tickStart;
    double period = frameTimes.renderEnd - lastFrameEnd;
    lastFrameEnd = frameTimes.renderEnd;
    busyTimeTotal += busy;
    forcedFps = clampedInverse(period);
    fps = clampedInverse(busy);
    // Drawn before the present and the wait, so the overlay shows those two and the hud time from
    // the previous ticked frame.
    drawStatistics();
    frameTimes.presentStart = timeKeeper->getTime();
    frameTimes.hud = frameTimes.presentStart - frameTimes.renderEnd;
  }
  pQovGraphics->flip();
  if (bTicks) {
    frameTimes.presentEnd = timeKeeper->getTime();
    timer.wait();
    frameTimes.waitEnd = timeKeeper->getTime();
  }
}

void Qov::tickFrame(Context* root) {
  ++frameNumber;
  input->update();
  BASS_Update(100);
  frameTimes.frameStart = timeKeeper->getTime();
  frameTimes.tickStart = frameTimes.frameStart;
  // Without this the first period would count from clock zero.
  if (lastFrameEnd == 0.0) lastFrameEnd = frameTimes.tickStart;
  if (root) {
    root->frameTick(0.0, 0.0);
    pointerDispatcher->tick(root);
    frameTimes.tickEnd = timeKeeper->getTime();
  }
  if (console) console->tick(0.0, 0.0);
  frameTimes.consoleEnd = timeKeeper->getTime();
}

void Qov::takeScreenshot(Context* root) {
  // The clock's milliseconds keep shots within one second apart; right shift chooses TGA over BMP.
  std::string name = stringFormat("%s%s %s %.3lf.%s", getAppDataFolder().c_str(), getGameShortName().c_str(),
                                  formatTimestamp(int64_t(std::time(nullptr))).c_str(), timeKeeper->getTime(),
                                  input->isKeyDown(QovInput::KEY_RSHIFT) ? "tga" : "bmp");
  pQovGraphics->saveScreenshot(name, root);
}

std::vector<Qov::OverlayLine> Qov::statisticsOverlay() const {
  std::vector<OverlayLine> lines;
  // The value 1 asks for the first line and 2 for the others, so 3 shows them all.
  if (debugLevel & 1)
    lines.push_back({0, stringFormat("frame: fps=%.1lf(forced=%.1lf), avg=%.1lfms, accuracy=%.1lfms, audio=%.2lf%%",
                                     fps, forcedFps, 1000.0 * busyTimeTotal / frameNumber, 1000.0 * timer.accuracy,
                                     double(BASS_GetCPU()))});
  if (!(debugLevel & 2)) return lines;
  // waitEnd still holds the previous ticked frame's value, so misc is the time between that wait
  // and this frame's start.
  const FrameTimes& t = frameTimes;
  lines.push_back({10, stringFormat("global clock: %.3lf , delta %.3lf", timer.last, getFrameDelta())});
  lines.push_back(
      {20, stringFormat("tick(%2dms), console(%2dms), render(%2dms), hud(%2dms), present(%2dms), timerwait(%2dms), "
                        "misc(%2dms)",
                        wholeMilliseconds(t.tickEnd - t.tickStart), wholeMilliseconds(t.consoleEnd - t.tickEnd),
                        wholeMilliseconds(t.renderEnd - t.consoleEnd), wholeMilliseconds(t.hud),
                        wholeMilliseconds(t.presentEnd - t.presentStart), wholeMilliseconds(t.waitEnd - t.presentEnd),
                        wholeMilliseconds(t.frameStart - t.waitEnd))});
  lines.push_back(
      {30, stringFormat("%d/%d renderables, %d vertices, %d vbuffer writes, %d update visuals, %d invXforms, "
                        "%d collisions",
                        frameStats[STAT_RENDERABLES_DRAWN], frameStats[STAT_RENDERABLES_CONSIDERED],
                        frameStats[STAT_VERTICES], frameStats[STAT_VB_WRITES], frameStats[STAT_VISUAL_UPDATES],
                        frameStats[STAT_INVERSE_TRANSFORMS], frameStats[STAT_COLLISION_TESTS])});
  lines.push_back({40, stringFormat("%d textures used (%dKpixels) ", frameStats[STAT_TEXTURES_USED],
                                    frameStats[STAT_TEXTURE_PIXELS] / 1024)});
  Vec3 mouse = input ? input->pointer : Vec3();
  lines.push_back({50, stringFormat("mouse: %lf,%lf,%lf", double(mouse.x), double(mouse.y), double(mouse.z))});
  return lines;
}

void Qov::drawStatistics() {
  if (!debugFont) return;
  // Passed through "%s" because the text is no format: the first line itself contains a percent
  // sign.
  for (const OverlayLine& line : statisticsOverlay()) debugFont->drawText(0, line.y, "%s", line.text.c_str());
}

// Walks one mode at a time so listeners see each transition: 3 to 1 is announced as 3 to 2, then 2
// to 1. A request for the current mode announces nothing.
void Qov::changeQOVmode(int newMode) {
  const char* method = "Qov::changeQOVmode";
  qovLog(method, "Change request from %d to %d (t=%.3lf).", qovMode, newMode, timeKeeper ? timeKeeper->getTime() : 0.0);
  // Services are being deleted one by one by now, so no one is notified.
  if (bShutdown) {
    qovLog(method, "Shutdown in progress -- ignoring.");
    return;
  }
  while (qovMode != newMode) {
    int oldMode = qovMode;
    // Set before the notice, so a listener that reads qovMode finds the new mode.
    qovMode = newMode > oldMode ? oldMode + 1 : oldMode - 1;
    qovLog(method, "Changing mode from %d to %d.", oldMode, qovMode);
    notifyModeChange(oldMode, qovMode);
  }
  qovLog(method, "Mode change complete.");
}

void Qov::notifyModeChange(int oldMode, int newMode) {
  if (audio) audio->onQOVmodeChange(oldMode, newMode);
  if (pQovGraphics) pQovGraphics->onQOVmodeChange(oldMode, newMode);
  qovLog("Qov::changeQOVmode", "Notifying %d objects.", int(objectList.countChildren()));
  for (BasicLinkIterator it(&objectList); !it.bEnd; it.next()) {
    QovBase* object = static_cast<ObjectListEntry*>(it.current)->owner;
    // Objects marked dead stay listed until destroyed and are passed over.
    if (!object->bDead) object->onQOVmodeChange(oldMode, newMode);
  }
}
