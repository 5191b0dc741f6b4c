// datagen: makes the game's data archives from data/manifest.tsv.
//   datagen MANIFEST OUTPUT_FOLDER [--threads N]   writes QZ5.dat and QZ5.dat.1250
//   datagen MANIFEST --contact-sheet FILE.png        every texture on one picture
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "ContactSheet.h"
#include "Generator.h"
#include "engine/Qov.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: datagen MANIFEST OUTPUT_FOLDER [--threads N]\n"
                       "       datagen MANIFEST --contact-sheet FILE.png\n");
  return 2;
}

int makeArchives(const Manifest& manifest, const std::string& folder, int threads) {
  auto start = std::chrono::steady_clock::now();
  GeneratedData data = generate(manifest, threads);
  std::string main = folder + "/QZ5.dat", extra = folder + "/QZ5.dat.1250";
  if (!writeArchive(data.main, main) || !writeArchive(data.cp1250, extra)) {
    std::fprintf(stderr, "datagen: could not write the archives in %s\n", folder.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("datagen: QZ5.dat %zu files, %.1f KiB; QZ5.dat.1250 %zu files, %.1f KiB; %.1f s\n",
              data.main.size(), double(std::filesystem::file_size(main)) / 1024, data.cp1250.size(),
              double(std::filesystem::file_size(extra)) / 1024, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  Qov engine(Qov::Bare{});  // the image writers are engine objects
  try {
    Manifest manifest = Manifest::load(argv[1]);
    std::string second = argv[2];
    if (second == "--contact-sheet") {
      if (argc < 4) return usage();
      if (writeContactSheet(manifest, argv[3])) return 0;
      std::fprintf(stderr, "datagen: could not write %s\n", argv[3]);
      return 1;
    }
    int threads = 2;
    if (argc >= 5 && std::string(argv[3]) == "--threads") threads = std::max(1, std::stoi(argv[4]));
    return makeArchives(manifest, second, threads);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "datagen: %s\n", error.what());
    return 1;
  }
}
