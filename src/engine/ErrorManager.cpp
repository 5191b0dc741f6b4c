#include "engine/ErrorManager.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/RuntimeClass.h"
#include "graphics/QovGraphics.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Window.h"

namespace {

bool throwForTests = false;
bool inFatalPath = false;

struct ErrorName {
  uint32_t code;
  const char* name;
};

// Names of the result codes the graphics, input and audio layers report.
const ErrorName kErrorNames[] = {
    {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
    {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG"},
    {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG"},
    {0x8876081Du, "D3DERR_TOOMANYOPERATIONS"},
    {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {0x88760822u, "D3DERR_CONFLICTINGRENDERSTATE"},
    {0x88760823u, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {0x88760827u, "D3DERR_DRIVERINTERNALERROR"},
    {0x88760866u, "D3DERR_NOTFOUND"},
    {0x88760867u, "D3DERR_MOREDATA"},
    {0x88760868u, "D3DERR_DEVICELOST"},
    {0x88760869u, "D3DERR_DEVICENOTRESET"},
    {0x8876086Au, "D3DERR_NOTAVAILABLE"},
    {0x8876086Bu, "D3DERR_INVALIDDEVICE"},
    {0x8876086Cu, "D3DERR_INVALIDCALL"},
    {0x8876086Du, "D3DERR_DRIVERINVALIDCALL"},
    {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY"},
    {0x88760B54u, "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {0x88760B55u, "D3DXERR_INVALIDMESH"},
    {0x88760B56u, "D3DXERR_CANNOTATTRSORT"},
    {0x88760B57u, "D3DXERR_SKINNINGNOTSUPPORTED"},
    {0x88760B58u, "D3DXERR_TOOMANYINFLUENCES"},
    {0x88760B59u, "D3DXERR_INVALIDDATA"},
    {0x88760B5Au, "D3DXERR_LOADEDMESHASNODATA"},
    {0x8007000Cu, "DIERR_NOTACQUIRED"},
    {0x8007001Eu, "DIERR_INPUTLOST"},
    {0x80040154u, "REGDB_E_CLASSNOTREG"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004004u, "E_ABORT"},
    {0x80004005u, "E_FAIL"},
    {0x8000FFFFu, "E_UNEXPECTED"},
    {0x80070005u, "E_ACCESSDENIED"},
    {0x80070006u, "E_HANDLE"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
};

const char* errorName(uint32_t code) {
  for (const ErrorName& entry : kErrorNames)
    if (entry.code == code) return entry.name;
  return "Unknown";
}

// Saves the crash screenshot, gets the display back to the desktop and releases the device.
void releaseDisplay() {
  if (!qov || !qov->pQovGraphics) return;
  QovGraphics* graphics = qov->pQovGraphics;
  graphics->saveScreenshot(getCrashScreenshotPath(), nullptr);
  if (graphics->bFullScreen && graphics->dxDevice) {
    graphics->bFullScreen = false;
    graphics->restorePresentation(true);
  }
  if (graphics->dxDevice) graphics->dxDevice->Release();
  graphics->dxDevice = nullptr;
  if (graphics->dxD3D) graphics->dxD3D->Release();
  graphics->dxD3D = nullptr;
}

// The message box never blocks a headless run; the standard error stream keeps the text there.
void showMessageBox(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  MessageBoxA(GetForegroundWindow(), message.c_str(), "Error", MB_ICONHAND | MB_SETFOREGROUND);
}

}  // namespace

ErrorManager::ErrorManager() { qovLog("ErrorManager::ErrorManager", "Starting..."); }

ErrorManager::~ErrorManager() = default;

QOV_IMPLEMENT_GETCLASS(ErrorManager, void, "ErrorManager");

// A bare failed check names the archive entry read last: a damaged data file is then found by
// its name (the check itself may lie in whatever took the entry's bytes).
namespace {
void nameLastArchiveEntry(std::string& message) {
  static const std::string bare = "Error: Assertion failed.\n";
  if (!qov || !qov->fileManager || qov->fileManager->lastArchiveEntry.empty() || message.rfind(bare, 0) != 0) return;
  message.replace(0, bare.size(), "Error: Assertion failed (the last archive entry read was " +
                                      qov->fileManager->lastArchiveEntry + ").\n");
}
}  // namespace

void ErrorManager::error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string message = stringFormatV(format, args);
  va_end(args);
  nameLastArchiveEntry(message);

  if (inFatalPath) {
    // A check failed while a fatal error was being handled: stop here instead of recursing.
    // The log may be closed by now: the line goes to the standard error stream too.
    std::string line = "Error while handling a fatal error: " + message;
    qovLog("ErrorManager::error", "%s", line.c_str());
    std::fprintf(stderr, "ErrorManager::error(): %s\n", line.c_str());
    std::_Exit(255);
  }
  if (throwForTests) {
    qovLog("ErrorManager::error", "%s", message.c_str());
    throw FatalError(message);
  }
  inFatalPath = true;
  if (qov) qov->bShutdown = true;
  releaseDisplay();
  qovLog("ErrorManager::error", "%s", message.c_str());
  qovLog("ErrorManager::error", "Forced exit.");
  if (qov && qov->logger) qov->logger->copyToCrashLog();
  // All is told and kept before the box waits for the player: a close signal ends it and the game.
  endProcessOnCloseSignals();
  showMessageBox(message);
  std::exit(-1);
}

std::string ErrorManager::getDXErrorString(long result) {
  int32_t code = static_cast<int32_t>(result);
  if (code >= 0) return "S_OK";
  uint32_t bits = static_cast<uint32_t>(code);
  return stringFormat("%s (0x%08x)", errorName(bits), bits);
}

void ErrorManager::setThrowForTests(bool enable) { throwForTests = enable; }

namespace {

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string trimPointerMarks(std::string name) {
  size_t start = name.find_first_not_of("*& ");
  return start == std::string::npos ? std::string() : name.substr(start);
}

}  // namespace

std::string qualifiedFunctionName(const char* prettyFunction) {
  std::string text = prettyFunction ? prettyFunction : "";
  size_t nameStart = 0;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (depth == 0 && text.compare(i, 8, "operator") == 0 &&
        (i == 0 || !isIdentifierChar(text[i - 1])) &&
        (i + 8 >= text.size() || !isIdentifierChar(text[i + 8]))) {
      // The operator's own symbol may hold brackets: its parameters start after it.
      size_t j = i + 8;
      if (text.compare(j, 2, "()") == 0) j += 2;
      while (j < text.size() && text[j] != '(') ++j;
      return trimPointerMarks(text.substr(nameStart, j - nameStart));
    }
    char c = text[i];
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (depth > 0) --depth;
    } else if (c == '(' && depth == 0) {
      return trimPointerMarks(text.substr(nameStart, i - nameStart));
    } else if (c == ' ' && depth == 0) {
      nameStart = i + 1;
    }
  }
  return trimPointerMarks(text.substr(nameStart));
}
