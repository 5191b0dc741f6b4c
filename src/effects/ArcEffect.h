#pragma once
// Base of the drawn bolts of the lightning and plasma weapons: a textured strip of vertex pairs
// from the arc's position along its x axis (origin at the middle of the left edge) that writhes
// in place. Subclasses keep one ArcPair per vertex pair and decide how it moves.
#include <cstdint>

#include "graphics/Renderable.h"

class Quad;
class Texture;

// The resting shape and motion of one vertex pair of a bolt.
struct ArcPair {
  float baseY = 0.0f;
  float baseX = 0.0f;
  float baseU = 0.0f;
  float amplitude = 0.0f;
  float phase = 0.0f;
  float frequency = 0.0f;
};

class ArcEffect : public Renderable {
public:
  // Lays the strip for a bolt of that length; bow bends it sideways, flag picks a look.
  virtual void setShape(float length, float bow, uint8_t flag) = 0;

protected:
  ArcEffect() = default;

  Quad* strip() const;
  // An owned strip of n pairs over the first frame of the texture, white, z 0.
  void makeStrip(Texture* texture, int n);
  // Size, thickness factor and the pairs' base x and u for a bolt of that length; false (and
  // nothing changed) when the strip already has that length, unless bForce.
  bool layBase(ArcPair* pairs, int n, float length, float& thicknessFactor, bool bForce = false);
  // Origin at the left edge's middle and the transform.
  void finishShape();
  // Advances every pair's phase and lays its vertices: y always, x too when bMoveX, u from
  // the base plus the shift. Nothing while hidden.
  void writhe(ArcPair* pairs, int n, float thicknessFactor, double dt, float shift, bool bMoveX);

  // Position of pair i along the strip, 0 to 1.
  static float along(int i, int n);
};
