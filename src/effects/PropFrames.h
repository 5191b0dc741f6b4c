#pragma once
// Frame picks and random draws shared by the cut-scene props.
class Skin;
class Texture;

class PropFrames {
public:
  // Index floor(p * (n - 1)) for a looping phase p in [0, 1): the last frame is never reached.
  static int loopIndex(float p, int n);
  // Index floor(2x * (n - 1)), x = p below 0.5 else 1 - p: the last frame shows at p = 0.5.
  static int pingPongIndex(float p, int n);
  static Skin* loopFrame(Texture* texture, float p);
  static Skin* pingPongFrame(Texture* texture, float p);
  // One engine random draw mapped to [0, 1).
  static float randomFraction();
  // fmod(p + step, 1) as a float.
  static float advancePhase(float p, double step);
};
