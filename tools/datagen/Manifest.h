#pragma once
// The content manifest: one row per named resource, with the routine that makes its file and the
// parameters of that routine.
#include <map>
#include <string>
#include <vector>

struct FrameSize {
  int width = 0;
  int height = 0;
};

struct ManifestRow {
  std::string name;
  std::string kind;   // texture, fontset, font, sound, music
  std::string file;   // archive file name (fontset: the folder name)
  std::string maker;  // drawing or synthesis routine
  int frames = 1;
  FrameSize size;
  std::map<std::string, std::string> args;
  int line = 0;

  std::string arg(const std::string& key, const std::string& fallback = "") const;
  double number(const std::string& key, double fallback) const;
  // Frame sizes: "sizes=WxH,WxH,..." when present (one per frame), else `size` for every frame.
  std::vector<FrameSize> frameSizes() const;
};

class Manifest {
public:
  // Parses tab-separated rows: name, kind, file, maker, frames, WxH, key=value list.
  // Throws std::runtime_error naming the line on a malformed row.
  static Manifest parse(const std::string& text);
  static Manifest load(const std::string& path);

  const ManifestRow* find(const std::string& name) const;
  std::vector<ManifestRow> rows;
};

FrameSize parseFrameSize(const std::string& text);
