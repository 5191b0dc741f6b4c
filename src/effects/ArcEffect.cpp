/*
 * Builds and animates a textured strip of vertex pairs for a bolt. A subclass calls makeStrip
 * first, then layBase and finishShape when the shape changes, and writhe to move the pairs around
 * their resting places. The ArcPair array belongs to the caller and must hold n entries, the same
 * n the strip was made with.
 */
#include "effects/ArcEffect.h"

#include <cmath>
#include <numbers>

#include "graphics/Quad.h"
#include "graphics/Texture.h"

namespace {
constexpr float PI = std::numbers::pi_v<float>;

const Quad& firstFrame(const Quad& strip) { return *static_cast<const Quad*>(strip.texture->frames.front()); }
}  // namespace

// A single pair would divide by zero, so it is placed at 0. With n = 5, pair 1 lies at 0.25.
float ArcEffect::along(int i, int n) { return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f; }

Quad* ArcEffect::strip() const { return static_cast<Quad*>(pSkin); }

void ArcEffect::makeStrip(Texture* texture, int n) {
  auto* quad = new Quad(texture, 2 * n);
  const Quad& frame = *static_cast<const Quad*>(texture->frames.front());
  for (int i = 0; i < n; i++) {
    float u = frame.u0 + along(i, n) * (frame.u1 - frame.u0);
    // Even vertices take the v0 edge and odd ones the v1 edge; layBase and writhe depend on this
    // pairing.
    quad->vertexBuffer.pVertexArray[2 * i] = Vertex{0.0f, 0.0f, 0.0f, 0xFFFFFFFF, u, frame.v0};
    quad->vertexBuffer.pVertexArray[2 * i + 1] = Vertex{0.0f, 0.0f, 0.0f, 0xFFFFFFFF, u, frame.v1};
  }
  quad->vertexBuffer.update();
  bOwnsSkin = 1;
  bSkipVisibility = 1;
  setSkin(quad);
}

bool ArcEffect::layBase(ArcPair* pairs, int n, float length, float& thicknessFactor, bool bForce) {
  Quad* quad = strip();
  // The quad's width doubles as the record of the last length laid, so an unchanged bolt skips the
  // work and thicknessFactor keeps its old value.
  if (length == quad->width && !bForce) return false;
  const Quad& frame = firstFrame(*quad);
  quad->height = frame.height;
  quad->width = length;
  // Thickness grows half as fast as length: twice the frame width gives 1.5, half of it gives
  // 0.75.
  thicknessFactor = (length / frame.width - 1.0f) * 0.5f + 1.0f;
  for (int i = 0; i < n; i++) {
    float t = along(i, n);
    // Pair 0 is at the right end, x = length / 2. The u range is scaled by length over frame
    // width, so the texture repeats along a long bolt instead of stretching.
    pairs[i].baseX = length / 2 - t * length;
    pairs[i].baseU = frame.u0 + t * (frame.u1 - frame.u0) * length / frame.width;
    Vertex* pair = quad->vertexBuffer.pVertexArray + 2 * i;
    pair[0].x = pair[1].x = pairs[i].baseX;
    pair[0].u = pair[1].u = pairs[i].baseU;
  }
  return true;
}

void ArcEffect::finishShape() {
  strip()->vertexBuffer.update();
  strip()->setOrigin(4);
  updateVisual();
}

void ArcEffect::writhe(ArcPair* pairs, int n, float thicknessFactor, double dt, float shift, bool bMoveX) {
  Quad* quad = strip();
  float frameHeight = firstFrame(*quad).height;
  for (int i = 0; i < n; i++) {
    ArcPair& p = pairs[i];
    // Half the thickness at this pair. The ends are always half the frame height thick; with a
    // factor of 1 the middle reaches the full height, with 1.5 it reaches 1.25 times that.
    float h = (0.5f * thicknessFactor * std::sin(PI * along(i, n)) + 0.5f) * frameHeight / 2;
    p.phase += p.frequency * static_cast<float>(dt);
    float y = std::sin(p.phase) * p.amplitude + p.baseY;
    Vertex* pair = quad->vertexBuffer.pVertexArray + 2 * i;
    pair[0].y = y + h;
    pair[1].y = y - h;
    // Cosine and sine of the same phase carry the pair round a circle of radius amplitude; without
    // bMoveX it just swings up and down.
    if (bMoveX) pair[0].x = pair[1].x = std::cos(p.phase) * p.amplitude + p.baseX;
    pair[0].u = pair[1].u = p.baseU + shift;
  }
  quad->vertexBuffer.update();
}
