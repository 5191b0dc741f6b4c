// Program entry: the main window, its window procedure and the message loop that runs one
// engine frame whenever no message waits.
#include <cxxabi.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/OutOfMemory.h"
#include "engine/Qov.h"
#include "engine/SaveFailures.h"
#include "engine/StringHelpers.h"
#include "frontend/ContextManager.h"
#include "frontend/DataFolderNotice.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemWebLink.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "graphics/MemoryImageFile.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "platform/shell/ShellExecute.h"
#include "platform/lifetime/CloseSaver.h"
#include "platform/lifetime/CloseWatchdog.h"
#include "platform/lifetime/InstanceLock.h"
#include "platform/lifetime/StateLock.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Window.h"

namespace {
const char* const kWindowClassName = "Glorbix Tamu.WindowClass";
const char* const kWindowTitle = "Glorbix Tamu";

HINSTANCE hInstanceGlobal = nullptr;
HWND mainWindow = nullptr;
std::string programFileName;
std::vector<std::string>& commandLineArgs = keptCommandLineArguments();
InstanceLock instanceLock;
// Why places for the user's files were passed over, for the log ("" when none was).
std::string dataFolderNote;
// The close has begun deleting the application.
bool bClosing = false;
// What a close saves is saved (saveForClose): the records are gone, nothing saves them again.
bool bSavedForClose = false;
// The data folder and its parents that this start made, deepest first (none when they were there).
std::vector<std::string> newDataFolders;

// The lock file that marks this user's running copy, in its data folder (ending in "/").
std::string instanceLockPath(const std::string& dataFolder) { return dataFolder + "QZ5.lock"; }

// Where -U3stop looks for the running copy's lock, in the order a start takes a data folder: the
// place taken (its folder may be missing: nobody runs there), and each existing folder of a place
// passed over, which a copy may have taken before its disk turned read-only; reading is enough.
std::vector<std::string> lockFilesToLookAt(const DataFolder& dataFolder) {
  std::vector<std::string> paths;
  for (const DataFolder::Place& place : dataFolder.places) {
    std::error_code error;
    if (!place.folder.empty() && (place.problem.empty() || std::filesystem::is_directory(place.folder, error)))
      paths.push_back(instanceLockPath(place.folder));
  }
  return paths;
}
}  // namespace

namespace WMhooks {
LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void onMouseDown(int x, int y);
void windowFocusLost();
void windowFocusGained();
bool doFrame(HINSTANCE instance, HWND window);
void onClose();
void onCloseRequest();
void onDisplayLost();
void onDisplayError(const char* problem);
}  // namespace WMhooks

// Another copy of this user's holds the lock in the data folder. A lock file that cannot be used
// is reported here and, once the log exists, in the log.
bool isAnotherInstanceRunning() {
  const InstanceLock::Result result = instanceLock.acquire(instanceLockPath(getAppDataPath(true)));
  if (!instanceLock.problem().empty())
    std::fprintf(stderr, "%s: %s\n", programFileName.c_str(), instanceLock.problem().c_str());
  if (result == InstanceLock::Result::HELD_ELSEWHERE) return true;
  // A data folder that takes no file (full, read-only): the session goes on, and is told it is not kept.
  const std::vector<std::string> closeFiles = {ProfileData::getProfileFileName(), HstRecord::getFileName(),
                                                getUserConfigFileName()};
  if (const std::string unsaved = DataFolder::cannotSaveNote(getAppDataPath(true), closeFiles); !unsaved.empty()) {
    std::fprintf(stderr, "%s: %s\n", programFileName.c_str(), unsaved.c_str());
    dataFolderNote += (dataFolderNote.empty() ? "" : " ") + unsaved;
  }
  return false;
}

namespace {
bool registerAndCreateWindow() {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(WNDCLASSEXA);
  windowClass.style = 0;
  windowClass.lpfnWndProc = WMhooks::windowProc;
  windowClass.hInstance = hInstanceGlobal;
  windowClass.hIcon = nullptr;    // no icon resource in this build
  windowClass.hCursor = nullptr;  // the system arrow
  windowClass.hbrBackground = reinterpret_cast<void*>(intptr_t(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kWindowClassName;
  RegisterClassExA(&windowClass);
  mainWindow = CreateWindowExA(0, kWindowClassName, kWindowTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 50,
                               50, 100, 100, nullptr, nullptr, hInstanceGlobal, nullptr);
  return mainWindow != nullptr;
}

// No folder can keep the user's files: the player is told where the game looked, on standard
// error and, on a desktop, in a message box; nothing is made and the game does not start (a game
// that cannot save would lose the player's progress without a word).
int refuseWithoutDataFolder(const DataFolder& dataFolder) {
  const std::string edition = getExecutableFolder() + "/" + extractFileName(getStaticConfigFileName());
  const auto [title, text] = DataFolderNotice::compose(dataFolder, DataFolderNotice::editionLanguage(edition));
  std::fprintf(stderr, "%s: %s\n%s\n%s", programFileName.c_str(), title.c_str(), text.c_str(),
               dataFolder.whereLooked().c_str());
  // A hidden window first: the window layer tells by it whether a desktop can show the box.
  if (registerAndCreateWindow()) {
    endProcessOnCloseSignals();  // nothing to save: a close signal ends the box and the game
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_ICONERROR | MB_SETFOREGROUND);
    DestroyWindow(mainWindow);
    mainWindow = nullptr;
  }
  return 1;
}

// A start that showed nothing leaves no data folder it made: the lock file goes while it is still
// held (a start that opened it meanwhile is refused, a later one makes a new one), then the
// folders, deepest first, each only when empty.
void removeNewDataFolder() {
  if (newDataFolders.empty()) return;
  std::remove(instanceLockPath(newDataFolders.front() + "/").c_str());
  instanceLock.release();
  for (const std::string& folder : newDataFolders)
    if (rmdir(folder.c_str()) != 0) break;
}

// The player's ship, the first 64 x 64 frame of its sprite sheet in the data archive.
void setWindowIconFromArchive(HWND window) {
  const char* const kIconFile = "gfx/spaceship.tga";
  if (!qov->fileManager || !qov->fileManager->exists(kIconFile)) return;
  MemoryImageFile image(kIconFile);
  const int size = std::min({64, image.width, image.height});
  setWindowIcon(window, size, size, image.width, &image.pixel(0, 0).argb);
}

// A close asked for and not taken yet: a close signal or a WM_CLOSE from the window system. The
// peek pumps the events, which turns a signal into a WM_CLOSE waiting for the window.
bool isCloseWaiting() {
  MSG msg;
  return PeekMessageA(&msg, mainWindow, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != FALSE;
}

// Tests: a frame's step is "screen:" + the class of the top screen + ":" + the number of frames
// that screen has been on top in a row ("screen:Loader:20").
void stopAtTestScreen() {
  if (!isTestStopPending()) return;
  static std::string lastScreen;
  static int frames = 0;
  const Context* top = application->contextManager->getTopContext();
  std::string screen;
  if (top) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*top).name(), nullptr, nullptr, &status);
    screen = status == 0 && name ? name : typeid(*top).name();
    std::free(name);
  }
  frames = screen == lastScreen ? frames + 1 : 1;
  lastScreen = screen;
  stopAtTestStep("screen:" + screen + ":" + std::to_string(frames));
}

// The engine, then the application, each only while no close waits; false when one does (the
// message loop then takes it, and the close deletes whatever was made).
bool startUp(HINSTANCE instance, HWND window) {
  if (!qov) {
    stopAtTestStep("engine");
    if (isCloseWaiting()) return false;
    setCurrentDirectory(getExecutableFolder());
    qov = new Qov(instance, window);
    if (!dataFolderNote.empty()) qovLog("WMhooks::doFrame", "WARNING: %s", dataFolderNote.c_str());
    if (!instanceLock.problem().empty()) qovLog("WMhooks::doFrame", "WARNING: %s", instanceLock.problem().c_str());
  }
  stopAtTestStep("application");
  if (isCloseWaiting()) return false;
  CloseWatchdog::setSaveOutstanding(true);  // the session's records, from here until the close saves them
  application = new GameApplication;
  application->initPreLoader();
  setWindowIconFromArchive(window);
  qovLog("WMhooks::doFrame", "Entering game loop.");
  stopAtTestStep("first-frame");
  return !isCloseWaiting();
}

int messageLoop() {
  for (;;) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageA(&msg, nullptr, 0, 0)) return int(msg.wParam);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (!WMhooks::doFrame(hInstanceGlobal, mainWindow)) {
      PostMessageA(mainWindow, WM_CLOSE, 0, 0);
    }
  }
}
}  // namespace

namespace {
bool saveWhileTheDisplayWaits();
[[noreturn]] void endAfterTheSave();
}  // namespace

int WinMain(HINSTANCE instance, int argc, char** argv) {
  CloseSaver::install(saveWhileTheDisplayWaits, endAfterTheSave);
  installCloseRequestSignals();
  setCloseRequestHandler(WMhooks::onCloseRequest);
  setDisplayLostHandler(WMhooks::onDisplayLost);
  setDisplayErrorHandler(WMhooks::onDisplayError);
  hInstanceGlobal = instance;
  programFileName = argc > 0 ? extractFileName(argv[0]) : "";
  for (int i = 1; i < argc; ++i) commandLineArgs.push_back(argv[i]);
  if (hasCommandLineSwitch("-U3stop")) {
    // Only a running copy is looked for: a user who never played gets no data folder.
    const DataFolder dataFolder = DataFolder::lookWithoutMaking();
    const StopReport report = stopRunningCopy(lockFilesToLookAt(dataFolder), dataFolder.whereLooked());
    std::fprintf(stderr, "%s: %s\n", programFileName.c_str(), report.message.c_str());
    return report.exitCode;
  }
  newDataFolders = DataFolder::lookWithoutMaking().missingFolders();
  const DataFolder dataFolder = DataFolder::find();
  if (!dataFolder.found()) return refuseWithoutDataFolder(dataFolder);
  if (!newDataFolders.empty() && newDataFolders.front() + "/" != dataFolder.folder()) newDataFolders.clear();
  dataFolderNote = dataFolder.passedOverNote();
  if (!dataFolderNote.empty()) std::fprintf(stderr, "%s: %s\n", programFileName.c_str(), dataFolderNote.c_str());
  if (isAnotherInstanceRunning()) {
    std::fprintf(stderr, "%s: a copy of the game is already running for this user; not starting another.\n",
                 programFileName.c_str());
    return 1;
  }
  stopAtTestStep("window");
  if (isCloseRequestPending()) return 0;  // nothing made yet, nothing to save
  if (!registerAndCreateWindow()) {
    removeNewDataFolder();
    if (isCloseRequestPending()) return 0;  // asked to close while the display was awaited
    std::fprintf(stderr, "%s: cannot start: %s\n", programFileName.c_str(), displayProblem().c_str());
    return 1;
  }
  // Shown normally and raised: an X11 or Wayland desktop never hands the foreground to a window
  // that starts iconified, so a minimised start would wait for ever.
  ShowWindow(mainWindow, SW_SHOWNORMAL);
  return messageLoop();
}

LRESULT WMhooks::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 1;
      break;
    case WM_LBUTTONDOWN:
      onMouseDown(int(uint32_t(lParam) & 0xFFFF), int((uint32_t(lParam) >> 16) & 0xFFFF));
      break;
    case WM_ACTIVATE:
      if (wParam == 0)
        windowFocusLost();
      else
        windowFocusGained();
      break;
    case WM_CLOSE:
      onClose();
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void WMhooks::onMouseDown(int x, int y) {
  if (qov && qov->input) qov->input->setMouseAcquired(true, float(x), float(y), 0.0f);
}

void WMhooks::windowFocusLost() {
  if (!qov) return;
  qovLog("WMhooks::windowFocusLost", "Window focus lost.");
  qov->bFocus = false;
}

void WMhooks::windowFocusGained() {
  if (!qov) return;
  qovLog("WMhooks::windowFocusGained", "Window focus gained.");
  qov->bFocus = true;
}

namespace {
// Out of memory: the lock is given back before anything waits (the box), then the player is told
// and the process ends with 255.
[[noreturn]] void outOfMemory() {
  instanceLock.release();
  endOutOfMemory(programFileName.c_str(), "WMhooks::doFrame", "WMhooks", __LINE__);
}
}  // namespace

bool WMhooks::doFrame(HINSTANCE instance, HWND window) {
  try {
    // No wait for the foreground: a desktop may never give it. The engine starts focused and
    // the window's focus changes pause and resume it from then on.
    if (!application && !startUp(instance, window)) return true;
    stopAtTestScreen();
    qov->frame(application->contextManager);
    return !application->contextManager->quitRequested;
  } catch (const std::bad_alloc&) {
    outOfMemory();
  } catch (const std::exception& e) {
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d",
                        stringFormat("Unhandled exception: %s", e.what()).c_str(), "WMhooks::doFrame", "WMhooks",
                        __LINE__);
  } catch (...) {
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Unhandled exception.",
                        "WMhooks::doFrame", "WMhooks", __LINE__);
  }
}

namespace {
// What the close's save came to, in the log and for -U3stop (the lock's verdict); a file that
// could not be written is told on standard error, one line each, and the exit status says so.
void tellTheSave(const char* caller) {
  if (SaveFailures::tell(stderr, programFileName) == 0) {
    instanceLock.markSaved();
    qovLog(caller, "Saved.");
    return;
  }
  const std::string why = SaveFailures::summary();
  instanceLock.markNotSaved(why);
  qovLog(caller, "WARNING: Not everything could be saved: %s.", why.c_str());
}

// What a close saves, before anything that can wait on the display, OpenGL, audio or the network:
// the profiles and the settings record (which adds the session's play time as it saves), then the
// user configuration, each through a temporary file, synced and renamed. Once: the records go
// with it, so the rest of the close cannot save them again with less. The close watch may end
// the process from here on. `caller` names the log line.
void saveForClose(const char* caller) {
  if (bSavedForClose) return;
  bSavedForClose = true;
  if (application) {
    if (application->hstRecord && CloseSaver::signalTime() > 0)
      application->hstRecord->endSessionAt(HstRecord::playTimeAt(double(CloseSaver::signalTime())));
    application->profileManager.reset();  // each record saves itself as it goes
    application->hstRecord.reset();
  }
  if (qov) {
    qov->saveUserConfiguration();
    // Tried once: the shutdown, which would save it again, keeps the file as it is now.
    if (qov->config) qov->config->bKeepFile = true;
  }
  tellTheSave(caller);
  CloseWatchdog::setSaveOutstanding(false);
}

// The close's save on CloseSaver's thread, while the main thread waits on the display: the lock is
// given back at once, as this process writes nothing more. False when the close was saved already.
bool saveWhileTheDisplayWaits() {
  if (bSavedForClose) return false;
  saveForClose("WMhooks::saveWhileTheDisplayWaits");
  instanceLock.release();
  return true;
}

// The end of every run: the lock, what stdio still holds, then the process, without the
// libraries' exit handlers (see main).
[[noreturn]] void endProcess(int code) {
  instanceLock.release();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  std::fflush(nullptr);
  _exit(SaveFailures::exitStatus(code));
}

// The main thread back from the display after CloseSaver's thread saved the close: the records
// are gone, so no game code runs again.
void endAfterTheSave() { endProcess(0); }

// What a close saves, without a frame, a window or a device; then the lock is given back.
void saveWithoutTheDisplay() {
  saveForClose("WMhooks::onDisplayLost");
  instanceLock.release();
}

// What the desktop is told when the opener fails after the engine is gone: title, then message.
std::pair<std::string, std::string> openerFailureNotice(const std::string& url) {
  if (!qov || !qov->language) return {};
  return MenuItemWebLink::desktopNotice(url);
}
}  // namespace

// A close signal seen by the event pump, before it reads the display: saved at once, wherever the
// game was, as the frame that was running has ended; the WM_CLOSE that follows takes down the rest.
void WMhooks::onCloseRequest() { saveForClose("WMhooks::onCloseRequest"); }

// Saved first, then whatever start-up has made so far is taken down: a close is never refused.
void WMhooks::onClose() {
  if (!application && !qov) return;
  saveForClose("WMhooks::onClose");
  std::string url = application ? application->exitUrl : std::string();
  if (!url.empty() && !isShellOpenerAvailable())
    qovLog("WMhooks::onClose", "WARNING: No xdg-open to open '%s' with; install xdg-utils.", url.c_str());
  const auto [title, notice] = url.empty() ? std::pair<std::string, std::string>() : openerFailureNotice(url);
  bClosing = true;
  delete application;
  application = nullptr;
  if (qov) {
    delete qov;
    qov = nullptr;
  }
  if (url.empty()) return;
  // The desktop, not a still picture of the game, stands behind the browser or the notice.
  DestroyWindow(mainWindow);
  mainWindow = nullptr;
  // All is saved: the lock goes, and the opener runs in a process of its own, which tells its
  // failure; this one ends at once, whatever the opener does. A close signal that came during the
  // shutdown ends the session: nothing opens.
  instanceLock.release();
  if (endProcessOnCloseSignals()) return;
  openOrTellWhereApart(url, title, notice);
}

// The display went away under the game (the session ended, the X server died): what a close saves
// is saved now, without a frame, a window or a device, from wherever the game was (start-up, play
// or the close itself, which saved first), and the lock is given back; the process then ends.
void WMhooks::onDisplayLost() {
  StateLock::take();  // a wait on the display found the loss: the state is the main thread's again
  if (!CloseSaver::isSavedElsewhere()) {
    qovLog("WMhooks::onDisplayLost", "WARNING: The display is gone; saving and leaving.");
    saveWithoutTheDisplay();
  }
  endProcess(0);  // its status tells of a save that failed
}

// The X server refused a request the game cannot do without: the player is told on standard
// error and in the log, and what a close saves is saved the same way.
void WMhooks::onDisplayError(const char* problem) {
  StateLock::take();
  std::fprintf(stderr, "%s: cannot go on: %s\n", programFileName.c_str(), problem);
  qovLog("WMhooks::onDisplayError", "ERROR: %s", problem);
  if (!qov && !bClosing) removeNewDataFolder();  // refused before the engine: nothing was made
  saveWithoutTheDisplay();
}

// Once WinMain returns the engine is down and every file is saved: the process ends here, without
// the libraries' exit handlers, which join threads of their own (the GL driver's shader cache
// writer, the audio driver's device watch) and on a loaded machine wait for those to be scheduled.
int main(int argc, char** argv) {
  const int code = WinMain(nullptr, argc, argv);
  endProcess(code);
}
