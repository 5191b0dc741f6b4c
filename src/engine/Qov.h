#pragma once
// The engine object: one instance, reached through the global pointer `qov`.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/BasicLink.h"
#include "engine/QovTimer.h"

class Logger;
class ErrorManager;
class QovInput;
class QovGraphics;
class QovAudio;
class QovNetwork;
class FileManager;
class ResourceManager;
class TimeKeeper;
class Console;
class FontGDI;
class PointerDispatcher;
class Language;
class MemoryIniFile;
class Context;
class QovBase;
class RuntimeClass;

class Qov {
public:
  enum { MODE_FROZEN = 1, MODE_PAUSED = 2, MODE_OK = 3 };
  enum {
    STAT_RENDERABLES_CONSIDERED, STAT_RENDERABLES_DRAWN, STAT_VERTICES, STAT_TEXTURES_USED,
    STAT_TEXTURE_PIXELS, STAT_COLLISION_TESTS, STAT_VB_WRITES, STAT_VISUAL_UPDATES,
    STAT_INVERSE_TRANSFORMS, STAT_COUNT
  };

  // Full start-up: creates every service in order (see Qov.cpp).
  Qov(void* appInstance, void* windowHandle);
  // Bare engine for tests and tools: sets `qov` and the initial field values, creates no service.
  // The caller creates the services it needs and deletes them before the engine.
  struct Bare {};
  explicit Qov(Bare);
  virtual ~Qov();
  Qov(const Qov&) = delete;
  Qov& operator=(const Qov&) = delete;

  virtual RuntimeClass* getClass();

  double getTime() const { return timer.last; }
  double getFrameDelta() const;
  bool frame(Context* root);
  void changeQOVmode(int newMode);
  void dumpSystemInfo();

  // The statistics overlay's lines that `debugLevel` asks for, with their y positions (x is 0).
  struct OverlayLine {
    int y;
    std::string text;
  };
  std::vector<OverlayLine> statisticsOverlay() const;

  void* hAppInstance = nullptr;
  void* hWindowHandle = nullptr;
  Logger* logger = nullptr;
  ErrorManager* errorManager = nullptr;
  QovInput* input = nullptr;
  QovGraphics* pQovGraphics = nullptr;
  QovAudio* audio = nullptr;
  QovNetwork* network = nullptr;
  FileManager* fileManager = nullptr;
  ResourceManager* resourceManager = nullptr;
  TimeKeeper* timeKeeper = nullptr;
  Console* console = nullptr;
  QovTimer timer;
  FontGDI* debugFont = nullptr;
  PointerDispatcher* pointerDispatcher = nullptr;
  Language* language = nullptr;
  MemoryIniFile* config = nullptr;
  bool bDebugLocked = true;
  int debugLevel = 0;
  std::string osName = "unknown";
  int defaultLanguage = -1;
  bool bTickWhilePaused = false;
  double maxFrameDuration = 0.0;
  double forcedFps = 0.0;
  double fps = 0.0;
  bool bShutdown = false;
  bool bMultilanguage = false;
  int singleLanguage = 0;
  bool bHoliday = false;
  int ditherDepth = 0;
  double hardwareMouseScaling = 1.0;
  bool bFocus = true;
  bool bPresentationChanged = false;
  int frameNumber = 0;
  int frameStats[STAT_COUNT] = {};
  BasicLink objectList;  // children: the ObjectListEntry of every live QovBase, in creation order
  double lastFrameEnd = 0.0;
  double busyTimeTotal = 0.0;
  Context* currentContext = nullptr;
  int qovMode = MODE_OK;

  // What the shutdown saves of the user configuration, now and without touching a device: the
  // keys of the audio and graphics services still present (outside the shutdown, which has them
  // write their own) and the language choice; false when there is no configuration or it could
  // not be written.
  bool saveUserConfiguration();

private:
  static void shutdownAllServices(Qov& engine);
  void shutdown();
  // Engine times of the last ticked frame's stages, for the statistics overlay.
  struct FrameTimes {
    double frameStart = 0, tickStart = 0, tickEnd = 0, consoleEnd = 0, renderEnd = 0;
    double presentStart = 0, presentEnd = 0, waitEnd = 0, hud = 0;
  };

  void startServices();
  void abandonStartUp(const char* reason) noexcept;
  // Unlinks the live objects' entries, closes the timer's event and clears `qov`.
  void tearDown();
  void readUserConfiguration();
  void readStaticConfiguration();
  void logLeakedObjects();
  void detachObjectList();
  bool testDevice(const char* modeName);
  void frameFrozen();
  void frameBody(Context* root, bool bTicks);
  void tickFrame(Context* root);
  void takeScreenshot(Context* root);
  void drawStatistics();
  void notifyModeChange(int oldMode, int newMode);

  void (*shutdownServices)(Qov& engine) = nullptr;  // set by the full constructor
  FrameTimes frameTimes;
};

extern Qov* qov;

// Names of the engine's files, built from the short name.
std::string getGameShortName();          // "QZ5"
std::string getStaticConfigFileName();   // "./QZ5.cfg.static"
std::string getUserConfigFileName();     // "QZ5.cfg"
std::string getUserConfigFilePath();     // data folder (created) + "QZ5.cfg"
