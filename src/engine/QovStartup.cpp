// Start-up and shutdown of the full engine: every service in its order.
#include "engine/Qov.h"

#include <ctime>
#include <exception>
#include <memory>

#include "audio/QovAudio.h"
#include "engine/BasicLinkIterator.h"
#include "engine/Console.h"
#include "engine/Context.h"
#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/MemoryFile.h"
#include "engine/MemoryIniFile.h"
#include "engine/ObjectListEntry.h"
#include "engine/QovBase.h"
#include "engine/RuntimeClass.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "graphics/FontGDI.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "input/PointerDispatcher.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "net/QovNetwork.h"
#include "platform/audiolib/AudioLibrary.h"
#include "platform/win32/CRandom.h"
#include "platform/lifetime/CloseWatchdog.h"
#include "platform/win32/Win32Event.h"
#include "platform/win32/Win32Time.h"

namespace {
const char* const kSection = "Qov";
constexpr int kUnlockCode = 31847;
// The ranges of the numbers read from the configuration that feed arithmetic: the longest step a
// frame may take (seconds), and the static configuration's factor on the mouse's steps.
constexpr double MIN_FRAME_DURATION_LIMIT = 0.01, MAX_FRAME_DURATION_LIMIT = 1.0;
constexpr double MIN_MOUSE_SCALING = 0.1, MAX_MOUSE_SCALING = 10.0;
// The user configuration's first line, as the README says it.
constexpr const char* kConfigWarning =
    "You may edit [Online] webHost and masterServer and [Qov] defaultLanguage (see the README); "
    "leave the other keys as they are. Lines starting with ; or # are comments and are not kept.";

template <class T>
void deleteAndClear(T*& service) {
  delete service;
  service = nullptr;
}

// The user configuration's rule: write the default when the key is missing, then read it.
int32_t configInt(MemoryIniFile& ini, const char* key, int32_t value) {
  if (!ini.hasKey(kSection, key)) ini.setInt(kSection, key, value);
  return ini.getInt(kSection, key);
}
double configDouble(MemoryIniFile& ini, const char* key, double value, double low, double high) {
  if (!ini.hasKey(kSection, key)) ini.setDouble(kSection, key, value);
  return ini.getDoubleInRange(kSection, key, low, high, value);
}
bool configBool(MemoryIniFile& ini, const char* key, bool value) {
  if (!ini.hasKey(kSection, key)) ini.setBool(kSection, key, value);
  return ini.getBool(kSection, key);
}

// The user configuration, or an empty one when the file is missing; a file that cannot be read
// or is not text is set aside, or left alone and never written when it cannot be.
MemoryIniFile* loadUserConfiguration(FileManager& files) {
  const std::string path = getUserConfigFilePath();
  auto config = std::make_unique<MemoryIniFile>(std::string());
  config->fileName = path;
  if (DiskFile::kindOf(path) == DiskFile::MISSING) return config.release();
  FileManager::UserFileReason reason = FileManager::REASON_DAMAGED;
  std::string problem = FileManager::userFileProblem(path, MemoryIniFile::MAX_USER_FILE_SIZE, &reason);
  if (problem.empty()) {
    MemoryFile file(path);
    const char* text = reinterpret_cast<const char*>(file.pData);
    if (file.missingBytes == 0 && MemoryIniFile::isText(text, file.size)) {
      config->parse(text, file.size);
    } else {
      problem = "not text";
      reason = FileManager::REASON_DAMAGED;
    }
  }
  if (!problem.empty())
    config->bKeepFile = files.setAsideUserFile(path, problem, reason) == FileManager::USER_FILE_LEFT;
  return config.release();
}

}  // namespace

Qov::Qov(void* appInstance, void* windowHandle) : hAppInstance(appInstance), hWindowHandle(windowHandle) {
  shutdownServices = &Qov::shutdownAllServices;
  timer.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  qov = this;
  try {
    startServices();
  } catch (const std::exception& e) {
    abandonStartUp(e.what());
    throw;
  } catch (...) {
    abandonStartUp("an unknown exception");
    throw;
  }
}

// A service failed to start: the log says why, the services made so far are shut down in their
// order and `qov` no longer points here, so the error that follows reaches nothing freed. The
// shutdown runs whatever the log line met (a start that ran out of memory).
void Qov::abandonStartUp(const char* reason) noexcept {
  try {
    qovLog("Qov::Qov", "ERROR: Start-up failed: %s", reason);
  } catch (...) {
  }
  try {
    shutdown();
  } catch (...) {
  }
  tearDown();
}

void Qov::startServices() {
  crtSrand(timeGetTime());
  logger = new Logger;
  logger->log("%s", "Ostrel engine -- 2D arcade engine core");
  logger->log("Version: QovXX build %s %s", __TIME__, __DATE__);
  dumpSystemInfo();
  errorManager = new ErrorManager;
  timeKeeper = new TimeKeeper;
  fileManager = new FileManager;
  FileManager::removeStrayTemporaries(getAppDataFolder());
  fileManager->bForceDisk = true;
  config = loadUserConfiguration(*fileManager);
  fileManager->bForceDisk = false;
  readUserConfiguration();
  resourceManager = new ResourceManager;
  pointerDispatcher = new PointerDispatcher;
  input = new QovInput;
  pQovGraphics = new QovGraphics;
  input->resetMouse();
  audio = new QovAudio;
  debugFont = new FontGDI;
  console = new Console;
  network = new QovNetwork;
  language = new Language;
  timer.last = timer.prev = timeKeeper->getTime();
  timer.period = 0.001;
  readStaticConfiguration();
  qovLog("Qov::Qov", "Started.");
}

void Qov::readUserConfiguration() {
  MemoryIniFile& ini = *config;
  ini.setString(kSection, "warning", kConfigWarning);
  debugLevel = configInt(ini, "debugLevel", 0);
  bDebugLocked = configInt(ini, "debugCode", 1) != kUnlockCode;
  if (bDebugLocked) debugLevel = 0;
  maxFrameDuration = configDouble(ini, "maxFrameDuration", 0.5, MIN_FRAME_DURATION_LIMIT, MAX_FRAME_DURATION_LIMIT);
  defaultLanguage = configInt(ini, "defaultLanguage", -1);
  bTickWhilePaused = configBool(ini, "bTickWhilePaused", false);
}

void Qov::readStaticConfiguration() {
  fileManager->bForceDisk = true;
  fileManager->verifyFile(getStaticConfigFileName());
  {
    MemoryIniFile staticConfig(getStaticConfigFileName());
    bMultilanguage = staticConfig.getBool("Language", "bMultilanguage");
    singleLanguage = staticConfig.getInt("Language", "singleLanguage");
    bHoliday = staticConfig.getBool("Edition", "bHoliday");
    ditherDepth = staticConfig.getInt("Graphics", "ditherDepth");
    hardwareMouseScaling = staticConfig.getDoubleInRange("Input", "hardwareMouseScaling", MIN_MOUSE_SCALING,
                                                         MAX_MOUSE_SCALING, 1.0);
  }
  if (singleLanguage < 0 || singleLanguage > 7) singleLanguage = 0;
  fileManager->bForceDisk = false;
}

// Shutdown steps 1 to 14; the logger goes last. The full constructor installs it, so a bare
// engine neither runs nor links the services' teardown.
void Qov::shutdownAllServices(Qov& engine) {
  engine.shutdown();
}

void Qov::shutdown() {
  const char* method = "Qov::~Qov";
  qovLog(method, "Initiating shutdown...");
  bShutdown = true;
  if (frameNumber > 0)
    qovLog(method, "Rendered %d frames, avg=%.1lfms.", frameNumber,
           double(float(1000.0 * busyTimeTotal / frameNumber)));
  qovLog(method, "1...");
  deleteAndClear(language);
  qovLog(method, "2...");
  deleteAndClear(network);
  qovLog(method, "3...");
  deleteAndClear(console);
  qovLog(method, "4...");
  deleteAndClear(debugFont);
  qovLog(method, "5...");
  deleteAndClear(audio);
  qovLog(method, "6...");
  deleteAndClear(pQovGraphics);
  qovLog(method, "7...");
  deleteAndClear(input);
  qovLog(method, "8...");
  deleteAndClear(pointerDispatcher);
  qovLog(method, "9...");
  deleteAndClear(resourceManager);
  qovLog(method, "10...");
  saveUserConfiguration();
  deleteAndClear(config);
  qovLog(method, "11...");
  deleteAndClear(fileManager);
  qovLog(method, "12...");
  deleteAndClear(timeKeeper);
  qovLog(method, "13...");
  deleteAndClear(errorManager);
  qovLog(method, "14...");
  if (!bDebugLocked) logLeakedObjects();
  CloseWatchdog::standDown();  // what is left is the runtime's exit, however long it takes
  qovLog(method, "Done. Clean exit.");
  deleteAndClear(logger);
}

bool Qov::saveUserConfiguration() {
  if (!config) return false;
  // In the shutdown each service writes its keys as it goes and may be half gone.
  if (audio && !bShutdown) audio->writeConfiguration();
  if (pQovGraphics && !bShutdown) pQovGraphics->writeConfiguration();
  config->setInt(kSection, "defaultLanguage", defaultLanguage);
  return config->save();
}

void Qov::logLeakedObjects() {
  qovLog("Qov::~Qov", "Objects still allocated (memory leaks?):");
  for (BasicLink* node = objectList.firstChild; node; node = node->next) {
    RuntimeClass* runtimeClass = static_cast<ObjectListEntry*>(node)->owner->getClass();
    qovLog("Qov::~Qov", "%s", runtimeClass ? runtimeClass->name.c_str() : "?");
  }
}

