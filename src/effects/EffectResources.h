#pragma once
// Typed look-ups of the named resources the effects draw and play; a missing name is fatal.
#include <string>

class Quad;
class Skin;
class Sound;
class Texture;
class FontQuad;

class EffectResources {
public:
  static Texture* texture(const std::string& name);
  // A frame skin, "name:N".
  static Skin* skin(const std::string& name);
  static Quad* quad(const std::string& name);
  static Sound* sound(const std::string& name);
  static FontQuad* font(const std::string& name);
  // Frame `index` of a texture; an index outside its frame list is fatal.
  static Skin* frame(Texture* texture, int index);
};
