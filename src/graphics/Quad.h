#pragma once
// A skin showing a rectangle of a Texture: four vertices, a triangle strip.
#include "graphics/PixelRect.h"
#include "graphics/Skin.h"

class Texture;

class Quad : public Skin {
  QOV_DECLARE_CLASS(Quad)
public:
  // vertexCount: 4 for a Quad; the strip and ring quads ask for their own count.
  explicit Quad(Texture* texture = nullptr, int32_t vertexCount = 4);
  ~Quad() override;

  void draw(Renderable* owner) override;
  // Size from the texture rectangle, then setSize.
  virtual void rebuild();
  // The four corner vertices (as many as the buffer holds), colour white, then upload.
  void setSize(float w, float h);
  // Texture coordinates from pixel positions on the texture, then rebuild.
  void setTextureRect(int32_t left, int32_t top, int32_t bottom, int32_t right);
  // Takes another quad's texture and rectangle and rebuilds.
  void copyTextureRect(const Quad& source);
  // u for a vertex position under bPixelUV, and v likewise.
  float pixelU(float x) const;
  float pixelV(float y) const;

  uint8_t bPixelUV = 0;
  Vec3 pixelUVOffset;
  Texture* texture = nullptr;
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  PixelRect pixelRect;

protected:
  void setVertex(int32_t i, float x, float y, float u, float v);
};
