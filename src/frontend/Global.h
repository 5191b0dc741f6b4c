#pragma once
// The front end's application object: the settings and high-score record, the profile list, the
// five bitmap fonts, the GUI themes, the starfield backdrop, the root context, the holder of every
// loaded resource and the exit URL; the two start-up phases around the Loader; and the helpers
// the front end and the game share.
#include <memory>
#include <string>

#include "engine/Vec3.h"

class QovBase;
class Context;
class ContextManager;
class ContextMenuScreen;
class FontQuad;
class GUIthemeStandard;
class GUIthemeMinimal;
class HstRecord;
class ProfileManager;
struct Rect;

class Global {
public:
  // The settings record (loaded from "QZ5.hst"), then the profile list ("QZ5.pro").
  Global();
  // Backdrop, menu foreground, themes, root context, resource holder; then the profile list and
  // last the settings record, each saving its file.
  virtual ~Global();
  Global(const Global&) = delete;
  Global& operator=(const Global&) = delete;

  // Adds the game's first menu to the root context.
  virtual void createMainContext() = 0;

  // Class numbering, the data archive, the two start-up textures, the root context and the
  // Loader; then the game's hooks (GameWiring::install).
  void initPreLoader();
  // Called by the Loader's last step: themes, backdrop, menu foreground, the main menu and the
  // start-up screens above it (intro, maker logo, crash report, display auto-configuration).
  void initPostLoader();
  // Fatal when the font lacks a glyph for a character of a text of languages 0 to 3.
  void verifyFontCompleteness(FontQuad* font);

  std::unique_ptr<HstRecord> hstRecord;
  std::unique_ptr<ProfileManager> profileManager;
  FontQuad* fontTiny = nullptr;
  FontQuad* fontSmall = nullptr;
  FontQuad* fontSmallOutline = nullptr;
  FontQuad* fontMedium = nullptr;
  FontQuad* fontLarge = nullptr;
  ContextManager* contextManager = nullptr;
  Context* backdrop = nullptr;
  ContextMenuScreen* menuForeground = nullptr;
  GUIthemeStandard* themeStandard = nullptr;
  GUIthemeMinimal* themeMinimal = nullptr;
  QovBase* resourceHolder = nullptr;
  std::string exitUrl;
};

// Writes the profile list and the settings and high-score record now (each through a temporary
// file); false when either could not be written. Nothing without an application object.
bool saveUserRecords();
// Writes the language choice (the engine's defaultLanguage) into the user configuration now.
bool saveLanguageChoice();
// The message box that tells the player, in their language, which files could not be saved;
// made once per run, the first time there are any (null otherwise).
Context* createFailedSaveNotice();
// The settings record's detail option (1, high, while there is no application object).
int getDetailSetting();
// "./QZ5.dat", relative to the program's folder.
std::string getDataArchiveName();
// Pushes the settings record's options into the engine: frame rate, sample rate, volumes,
// display mode, text shadows, mouse speed; then the session and control settings
// (GameWiring::applySessionSettings).
void applySettings();
// n with the current language's thousands separator before every group of three digits.
std::string formatThousands(int n);
// value with `decimals` digits after the current language's decimal separator ("22,92" in French).
std::string formatDecimal(double value, int decimals);
// An opaque colour with one to three channels at 255, never black or white.
uint32_t randomSaturatedColor();
// (0, 0, -1) turned by yaw -yaw and pitch pitch.
Vec3 yawPitchToDirection(float yaw, float pitch);
void directionToYawPitch(float x, float y, float z, float& yaw, float& pitch);
// b - a, both wrapped first, brought into (-pi, pi] the way the game does (see the source).
float angleDifference(float a, float b);
// The vector from the origin along the angle to where the ray leaves the rectangle.
Vec3 rayToRectEdge(const Vec3& origin, float angle, const Rect& rect);
