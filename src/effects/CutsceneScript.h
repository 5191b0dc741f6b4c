#pragma once
// The timed script of a story scene: a table of one-off events and spans tested in table order
// on the scene clock, and the small actions the scripts share (texts, music, the fade to black,
// figures on a path or between two points).
#include <cstddef>
#include <string>

#include "effects/ContextCutscene.h"
#include "engine/Vec3.h"

class BezierPath;
class IntroSpaceship;
class Renderable;
class SoundStream;

class CutsceneScript {
public:
  // A one-off event at `from` when `to` is 0, else a span [from, to). `run` reads the scene's
  // clock (time, dt) itself.
  template <class Scene>
  struct Event {
    double from;
    double to;
    void (*run)(Scene& scene);
  };

  // Runs every event of the table that is due on this tick, in table order.
  template <class Scene, size_t N>
  static void play(Scene& scene, const Event<Scene> (&events)[N]) {
    for (const Event<Scene>& event : events)
      if (isDue(event.from, event.to, scene.time, scene.dt)) event.run(scene);
  }
  static bool isDue(double from, double to, double t, double dt);

  // The text of a text id in the current language.
  static std::string text(int id);
  // The music resource of that name; fatal when missing.
  static SoundStream* music(const char* name);
  // The ContextManager's screen fade goes black within one second.
  static void fadeToBlack();
  // fadeToBlack, and the current music fades to silence over one second.
  static void fadeToBlackAndSilence();
  // (kx * (W/2), ky * (H/2), 0) with the whole-number halves of the display size.
  static Vec3 halves(float kx, float ky);
  // The figure at Vec3::interpolate(from, to, s, curve), visual updated.
  static void moveBetween(Renderable* figure, const Vec3& from, const Vec3& to, float s, int curve);
  // The ship at fraction u of the path, facing along it.
  static void followPath(IntroSpaceship* ship, const BezierPath& path, float u);
  // The figure at (x, 4 cos t, 0): bobbing 4 units, one cycle in 2 pi seconds.
  static void bob(Renderable* figure, float x, double t);
};
