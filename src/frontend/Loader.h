#pragma once
// The loading screen: one step of a fixed list of 240 per tick (music streams, sounds, textures,
// font texture sets, fonts, then the closing steps: settings, language, initPostLoader), with a
// progress bar in the middle of a black screen.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Context.h"

class ProgressBar;
class QovBase;
class Texture;

class Loader : public Context {
public:
  enum { STEP_COUNT = 240 };

  Loader();
  ~Loader() override;

  void tickContents(double time, double dt) override;
  // Counting: returns the number of steps. Working: performs the step after the last one done
  // and returns its number (STEP_COUNT once all are done).
  int32_t loadStuff(bool bCounting);

  // One named resource of the step list.
  struct Resource {
    std::string kind;  // "music", "sound", "texture", "fontset" or "font"
    std::string name;
    std::string path;
    int32_t a;  // music and sound: looping; texture: flags
    int32_t b;  // sound: maximum simultaneous playbacks
  };
  // Every named resource the steps create, in step order.
  static std::vector<Resource> listResources();

  // The number of the last step performed; program-wide, never reset.
  static int32_t stepCounter;

  ProgressBar* progressBar = nullptr;
  int32_t stepCount = 0;

private:
  void performStep(int32_t step);
  void chooseLanguageMode();
};

// Appends the resource to the application's resource holder and names it.
void registerResource(QovBase* resource, const std::string& name);
// registerResource, then every frame i as "name:i".
void registerTexture(const std::string& name, Texture* texture);
// The glyph pages "<base>1", "<base>2", ... of a font (code-page archive first in single-language
// mode), registered without frame names.
void loadFontTextures(const std::string& baseName, const std::string& folder);
