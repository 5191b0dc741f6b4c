#pragma once
// The common ground of the meanwhile scenes that cut away to the Zidi-Star: the starfield, the
// star of a given stage of construction and a sign that bobs in front of it, the camera gliding
// there, and the narrator lines of a scene read from a table and closed by a fade to black.
#include <cstddef>

#include "effects/ContextCutscene.h"

class IntroZidiStar;

class CutsceneStarSite : public ContextCutscene {
public:
  // Positions in halves of the display size: kx * (W/2), ky * (H/2).
  struct Layout {
    int variant;            // the star's stage of construction (0..3)
    float starX;            // the star at (starX, 0)
    const char* signSkin;   // the sign's picture
    bool bMirroredSign;     // the sign mirrored left to right
    float signX, signY;     // the sign's rest point; it bobs 4 units about it
  };
  // One narrator line (firstMessenger 0) at a time of the scene clock.
  struct Line {
    double time;
    int text;
    double duration;
  };
  // The scene closes two seconds after its fade to black.
  static constexpr double CLOSING = 2.0;

  // The starfield, then the star, then the sign, each appended to the stage.
  explicit CutsceneStarSite(const Layout& layout);

  // The sliding layer starts moving to (-30, 55) and the camera glides to the star in `seconds`.
  void glideToStar(double seconds);
  // Puts the sign at its rest point + (0, 4 cos t).
  void bobSign(double t);
  // One tick of a scene of narrator lines: the sign bobs, the lines due are spoken, CLOSING
  // seconds before `length` the screen goes black and the music fades out, at `length` the
  // scene is done; then the children tick.
  template <size_t N>
  void tickLines(const Line (&lines)[N], double length, double t, double dt) {
    bobSign(t);
    for (const Line& line : lines) speakIfDue(line);
    closeIfDue(length);
    ContextCutscene::tickContents(t, dt);
  }

  IntroZidiStar* star = nullptr;
  Renderable* sign = nullptr;
  Vec3 signRest;

private:
  void speakIfDue(const Line& line);
  void closeIfDue(double length);
};
