#pragma once
// A fontconfig system of the test's own while the object lives (FONTCONFIG_FILE): a folder with
// the named families' faces (taken from the machine's fonts by family name) and, when given, the
// family fontconfig's "monospace" prefers. No family gives a system without any face.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/TrueTypeFace.h"
#include "support/TestEngine.h"

class ScopedFontSystem {
public:
  struct Face {
    const char* family;
    int weight;
  };

  explicit ScopedFontSystem(const std::vector<Face>& faces = {}, const std::string& monospace = "") {
    const std::filesystem::path folder(folder_.path());
    std::filesystem::create_directories(folder / "faces");
    for (const Face& face : faces) linkFace(face, folder / "faces");
    std::ofstream config(folder / "fonts.conf");
    config << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << (folder / "faces").string() << "</dir>\n"
           << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n";
    if (!monospace.empty())
      config << "  <alias><family>monospace</family><prefer><family>" << monospace
             << "</family></prefer></alias>\n";
    config << "</fontconfig>\n";
    config.close();
    environment_.emplace("FONTCONFIG_FILE", (folder / "fonts.conf").string());
  }
  ScopedFontSystem(const ScopedFontSystem&) = delete;
  ScopedFontSystem& operator=(const ScopedFontSystem&) = delete;

  // False when the machine lacks one of the families asked for.
  bool complete() const { return bComplete_; }

private:
  void linkFace(const Face& face, const std::filesystem::path& into) {
    LOGFONTA logfont = {};
    logfont.lfWeight = face.weight;
    std::strncpy(logfont.lfFaceName, face.family, LF_FACESIZE - 1);
    const TrueTypeFace::FaceFile file = TrueTypeFace::findFaceFile(logfont);
    if (file.path.empty() || file.bStandIn) {
      bComplete_ = false;
      return;
    }
    const std::filesystem::path link = into / std::filesystem::path(file.path).filename();
    if (std::filesystem::exists(link)) return;  // one file serving two weights
    std::error_code error;
    std::filesystem::create_symlink(file.path, link, error);
    if (error) bComplete_ = false;
  }

  TempFolder folder_;
  std::optional<ScopedEnvironment> environment_;
  bool bComplete_ = true;
};
