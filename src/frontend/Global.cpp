/*
 * Builds the front end in two stages, takes it down again and holds helpers the screens share.
 * initPreLoader opens the data archive, creates the root context manager and puts the Loader on
 * it; initPostLoader stacks the start-up screens and must wait until the fonts for the themes
 * exist. applySettings carries the settings record into the timer, audio, graphics, input and the
 * game's sessions. The functions after it format numbers, pick colours and do the geometry of
 * angles and rays.
 */
#include "frontend/Global.h"

#include <algorithm>
#include <cmath>

#include "audio/QovAudio.h"
#include "engine/Console.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "engine/Rect.h"
#include "engine/RuntimeClass.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "frontend/ContextIntro.h"
#include "frontend/ContextManager.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/ContextMenuScreen.h"
#include "frontend/GameApplication.h"
#include "frontend/GameWiring.h"
#include "frontend/GUIthemeMinimal.h"
#include "frontend/GUIthemeStandard.h"
#include "frontend/HstRecord.h"
#include "frontend/Loader.h"
#include "frontend/MakerLogo.h"
#include "frontend/ProfileManager.h"
#include "frontend/StarfieldBackdrop.h"
#include "graphics/ContextAutoConfigure.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/TextLine.h"
#include "graphics/Texture.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "online/ContextCrashReport.h"
#include "platform/audiolib/AudioLibrary.h"
#include "platform/d3dx/d3dx8.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/Win32Process.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

template <class T>
void deleteAndClear(T*& pointer) {
  delete pointer;
  pointer = nullptr;
}

// The screens still stacked at exit, top first (the root itself only unlinks them).
void deleteScreens(ContextManager* root) {
  while (root->lastChild) delete static_cast<Context*>(QovBase::fromLink(root->lastChild));
}

void appendScreen(ContextManager* root, Context* screen) {
  screen->bDone = 0;
  root->appendChild(screen);
}

// trunc(float(option / 24.0) * 10000): a volume option 0..24 as a library volume 0..10000.
DWORD libraryVolume(int option) { return DWORD(int(float(option / 24.0) * 10000.0f)); }

// Why a user file could not be used, in the player's words (by FileManager::UserFileReason).
constexpr int kUserFileReasonTexts[FileManager::REASON_COUNT] = {
    TextId::FILEREASONDAMAGED, TextId::FILEREASONNOTREGULAR, TextId::FILEREASONTOOLARGE,
    TextId::FILEREASONNOPERMISSION, TextId::FILEREASONUNREADABLE};

// Tells the player, once, which of their files could not be read and what became of them.
Context* createSetAsideNotice() {
  auto* box = new ContextMessageBox;
  box->title = qov->language->get(TextId::FILESSETASIDE);
  box->text = qov->language->get(TextId::FILESSETASIDETEXT);
  for (const FileManager::SetAsideNotice& notice : qov->fileManager->setAsideNotices) {
    const char* reason = qov->language->get(kUserFileReasonTexts[notice.reason]);
    box->text.push_back(' ');
    // An empty keptAs means that the file was left where it was; that text takes two arguments,
    // the other one also the new name.
    box->text.append(notice.keptAs.empty()
                         ? stringFormat(qov->language->get(TextId::FILELEFTALONE), notice.fileName.c_str(), reason)
                         : stringFormat(qov->language->get(TextId::FILEKEPTAS), notice.fileName.c_str(), reason,
                                        notice.keptAs.c_str()));
    box->text.push_back('.');
  }
  // The box is built last, when its title and whole text are known.
  box->build();
  return box;
}

// Brings an angle into 0 <= a < 2 pi by adding or taking away whole turns: -pi/2 becomes 3 pi/2.
float wrapAngle(float a) {
  while (a < 0.0f) a += kTwoPi;
  while (a >= kTwoPi) a -= kTwoPi;
  return a;
}
}  // namespace

Global::Global()
    : hstRecord(std::make_unique<HstRecord>()), profileManager(std::make_unique<ProfileManager>()) {}

// The order matters: the screens are deleted while their root still exists, and the profiles and
// settings outlive them, so a screen's destructor can still reach both. The global pointer is
// cleared last, and only if it still names this object.
Global::~Global() {
  deleteAndClear(backdrop);
  deleteAndClear(menuForeground);
  deleteAndClear(themeStandard);
  deleteAndClear(themeMinimal);
  if (contextManager) deleteScreens(contextManager);
  deleteAndClear(contextManager);
  deleteAndClear(resourceHolder);
  exitUrl.clear();
  profileManager.reset();
  hstRecord.reset();
  if (application == this) application = nullptr;
}

void Global::initPreLoader() {
  RuntimeClassManager* m = RuntimeClassManager::getInstance();
  m->assignClassIDs();
  if (m->bBadClasses)
    ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d", "Assertion failed.",
                        "!m->bBadClasses", "Global::initPreLoader", "Global", 98);
  if (!qov->bDebugLocked && qov->console)
    for (RuntimeClass* c : m->classArray) qov->console->print("%d (%08x): %s", c->classID, c->hash, c->name.c_str());
  resourceHolder = new QovBase;
  // The archive is opened before the first textures are created, and both textures are registered
  // before the Loader screen is.
  qov->fileManager->useWad(getDataArchiveName());
  registerTexture("gui-game-progressBar", new Texture("gfx/gui/game/progressbar.tga", 2));
  registerTexture("mousePointer", new Texture("gfx/gui/game/mousepointer.tga", 0));
  contextManager = new ContextManager;
  appendScreen(contextManager, new Loader);
  // The game's hook tables and the settings its sessions read; nothing of them runs before a game.
  GameWiring::install();
}

void Global::initPostLoader() {
  // The themes keep the font pointers they are given here, so fontSmall and fontTiny must be set
  // before this call.
  themeStandard = new GUIthemeStandard({20, 3, 1, 5, 5, 5, 5}, fontSmall);
  themeMinimal = new GUIthemeMinimal({10, 1, 0, 3, 3, 3, 3}, fontTiny);
  backdrop = new StarfieldBackdrop;
  menuForeground = new ContextMenuScreen;
  // A screen added later lies on top, so the player meets them in reverse: first the notice about
  // set-aside files, if there is one, then the automatic configuration, the crash report, the
  // maker's logo and the intro, with the main menu at the bottom.
  createMainContext();
  appendScreen(contextManager, new ContextIntro(backdrop));
  appendScreen(contextManager, createMakerLogoScreen());
  if (qov->fileManager->diskFileExists(getCrashLogPath())) appendScreen(contextManager, new ContextCrashReport);
  appendScreen(contextManager, new ContextAutoConfigure);
  if (!qov->fileManager->setAsideNotices.empty()) appendScreen(contextManager, createSetAsideNotice());
  qovLog("Global::initPostLoader", "Global initialization complete at t=%.3lf sec.",
         qov->timeKeeper->getPhysicalTime());
}

void Global::verifyFontCompleteness(FontQuad* font) {
  for (int language = 0; language < 4; ++language)
    for (int id = 0; id < Language::STRING_MAX; ++id) {
      const std::string text = qov->language->get(language, id);
      size_t at = 0;
      // nextSymbol moves `at` past the symbol it returns and ends the loop with a negative code.
      // Spaces and markup codes are passed over, as they need no glyph.
      for (int32_t code = FontQuad::nextSymbol(text, at); code >= 0; code = FontQuad::nextSymbol(text, at)) {
        if (code == 0x20 || code == TextLine::MARKUP) continue;
        if (font->draws(code)) continue;
        std::string message = stringFormat("Font is missing character %c (0x%02x), needed for string %d-%d (%s).",
                                           char(code), unsigned(code), language, id, text.c_str());
        ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", message.c_str(),
                            "Global::verifyFontCompleteness", "Global", 452);
      }
    }
}

// Returns null when no failed save is waiting to be told, so the caller must test the result
// before adding it as a screen.
Context* createFailedSaveNotice() {
  const std::vector<std::string> files = qov->fileManager ? qov->fileManager->takeFailedSavesToTell()
                                                          : std::vector<std::string>();
  if (files.empty()) return nullptr;
  auto* box = new ContextMessageBox;
  box->title = qov->language->get(TextId::SAVEFAILED);
  box->text = qov->language->get(TextId::SAVEFAILEDTEXT);
  for (size_t i = 0; i < files.size(); ++i) {
    // Two files a and b are appended to the text as " a, b".
    box->text.append(i == 0 ? " " : ", ");
    box->text.append(files[i]);
  }
  box->build();
  return box;
}

bool saveLanguageChoice() {
  if (!qov->config) return false;
  qov->config->setInt("Qov", "defaultLanguage", qov->defaultLanguage);
  return qov->config->save();
}

bool saveUserRecords() {
  if (!application) return false;
  // The profiles' result is tested last: with it in front of the &&, a failed profile save would
  // keep the settings record from being saved. A missing object counts as saved.
  bool saved = !application->profileManager || application->profileManager->saveFile();
  return (!application->hstRecord || application->hstRecord->save()) && saved;
}

int getDetailSetting() { return application ? application->hstRecord->detail : 1; }

std::string getDataArchiveName() { return "./" + getGameShortName() + ".dat"; }

// Needs the application, the timer and the time keeper; audio, graphics and input may be null and
// are then skipped.
void applySettings() {
  const HstRecord& record = *application->hstRecord;
  // A limit of 50 frames per second gives 0.02 seconds, unless the minimum period is longer. The
  // timer then restarts from the present time.
  qov->timer.period = std::max(1.0 / record.maxFps, testMinimumFramePeriod());
  qov->timer.last = qov->timeKeeper->getTime();
  static const int kSampleRates[] = {11025, 22050, 44100};
  // A quality outside 0 to 2 leaves the frequency unchanged.
  if (qov->audio && record.soundQuality >= 0 && record.soundQuality < 3)
    qov->audio->frequency = kSampleRates[record.soundQuality];
  // Option 12 of 24 becomes volume 5000. The music option sets two volumes, since music modules
  // and streams have separate ones in the library.
  BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, libraryVolume(record.soundVolume));
  DWORD music = libraryVolume(record.musicVolume);
  BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, music);
  BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, music);
  if (QovGraphics* graphics = qov->pQovGraphics) {
    static const int kModes[][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    int mode = record.videoMode;
    // Modes 0 to 3 are fixed sizes; any other value takes the size of the desktop.
    int width = mode >= 0 && mode < 4 ? kModes[mode][0] : graphics->desktopWidth;
    int height = mode >= 0 && mode < 4 ? kModes[mode][1] : graphics->desktopHeight;
    graphics->changePresentationParameters(width, height, record.bFullScreen, record.bBilinearFilter,
                                           record.bVSync);
    graphics->bTextShadows = !graphics->bBrokenAlphaOp && record.detail >= 1;
  }
  // Sensitivity 0 gives a speed of 0.5, 2 gives 1.0 and 4 gives 1.5, so the pointer still moves at
  // the lowest setting.
  if (qov->input) qov->input->mouseSpeed = float(record.controlSensitivity / 4.0) + 0.5;
  GameWiring::applySessionSettings();
}

std::string formatThousands(int n) {
  std::string digits = stringFormat("%d", n);
  if (n < 0) return digits;
  // No language chosen yet (the language choice): the digits without a separator.
  const std::string separator = qov->language->getChecked(TextId::THOUSANDSEPARATOR);
  // Works from the right, so an insertion doesn't shift the places still to come: 1234567 gets its
  // separators at 4 and then at 1. Three digits or fewer start at 0 or below and stay as they are.
  // Negative numbers have already been returned without separators.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), separator);
  return digits;
}

std::string formatDecimal(double value, int decimals) {
  std::string text = stringFormat("%.*f", decimals, value);
  const size_t point = text.find('.');
  const char* separator = qov->language->getChecked(TextId::DECIMALSEPARATOR);
  // With a comma as separator, 3.14159 to two decimals becomes "3,14". With no decimals there is
  // no point to replace, and an empty separator keeps the point.
  if (point != std::string::npos && *separator) text.replace(point, 1, separator);
  return text;
}

uint32_t randomSaturatedColor() {
  // k runs from 1 to 6 and its bits pick the full channels. As 0 and 7 can't occur, at least one
  // channel is 255 and at least one is at most 128. With k = 5 red and blue are full and green is
  // 0, 32, 64, 96 or 128.
  int k = crtRand() % 6 + 1;
  uint32_t red = (k & 1) ? 255 : uint32_t(crtRand() % 5 * 32);
  uint32_t green = (k & 2) ? 255 : uint32_t(crtRand() % 5 * 32);
  uint32_t blue = k >= 4 ? 255 : uint32_t(crtRand() % 5 * 32);
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

// Yaw 0 and pitch 0 look along -z. The yaw is negated so that a positive one turns towards +x:
// pi/2 gives (1, 0, 0). A positive pitch raises y.
Vec3 yawPitchToDirection(float yaw, float pitch) {
  D3DXMATRIX rotation;
  D3DXMatrixRotationYawPitchRoll(&rotation, -yaw, pitch, 0.0f);
  D3DXVECTOR3 forward(0.0f, 0.0f, -1.0f), out;
  D3DXVec3TransformCoord(&out, &forward, &rotation);
  return Vec3(out.x, out.y, out.z);
}

// The inverse of yawPitchToDirection: (1, 0, 0) gives yaw pi/2 and pitch 0. The direction must
// have length 1, because the pitch is the arcsine of y alone. The yaw is brought back into -pi to
// pi.
void directionToYawPitch(float x, float y, float z, float& yaw, float& pitch) {
  yaw = std::atan2(z, x) + kPi / 2.0f;
  if (yaw > kPi) yaw -= kTwoPi;
  if (yaw < -kPi) yaw += kTwoPi;
  pitch = std::asin(y);
}

// The shorter signed turn that leads from a to b. For a = 0.1 and b = 6.2 the plain difference of
// 6.1 becomes about -0.18. An exact half turn can come out with either sign.
float angleDifference(float a, float b) {
  float d = wrapAngle(b) - wrapAngle(a);
  if (d >= kPi) return d - kTwoPi;
  if (d <= -kPi) return d + kTwoPi;
  return d;
}

// Returns the offset from the origin to the edge, not the point on the edge. t is the smallest
// distance to a side the ray heads for, with top above bottom in y. From (0, 0) at 45 degrees,
// with right = 100 and top = 50, the top is nearer and the result is (50, 50).
Vec3 rayToRectEdge(const Vec3& origin, float angle, const Rect& rect) {
  float dx = std::cos(angle), dy = std::sin(angle);
  float t = INFINITY;
  if (dx > 0.0f) t = std::fmin(t, (rect.right - origin.x) / dx);
  if (dx < 0.0f) t = std::fmin(t, (rect.left - origin.x) / dx);
  if (dy > 0.0f) t = std::fmin(t, (rect.top - origin.y) / dy);
  if (dy < 0.0f) t = std::fmin(t, (rect.bottom - origin.y) / dy);
  // t is negative when the origin already lies beyond a side the ray heads for; the offset is then
  // zero.
  if (!std::isfinite(t) || t < 0.0f) t = 0.0f;
  return Vec3(dx * t, dy * t, 0.0f);
}
