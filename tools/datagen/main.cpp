// datagen: makes the game's data archives from data/manifest.tsv.
//   datagen MANIFEST OUTPUT_FOLDER --symbols FOLDER [--threads N]
//       writes QZ5.dat and the code-page archives QZ5.dat.1250, QZ5.dat.Japanese and
//       QZ5.dat.Korean; FOLDER holds the text converter's symbols-<language>.txt tables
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

// Returns 2, so callers can tell a wrong command line from a failed run, which returns 1.
int usage() {
  std::fprintf(stderr, "usage: datagen MANIFEST OUTPUT_FOLDER --symbols FOLDER [--threads N]\n"
                       "       datagen MANIFEST --contact-sheet FILE.png\n");
  return 2;
}

// file_size throws when the file does not exist, so this is called only after the archives have
// been written.
double kibibytes(const std::string& path) { return double(std::filesystem::file_size(path)) / 1024; }

int makeArchives(const Manifest& manifest, const std::string& symbolFolder, const std::string& folder, int threads) {
  auto start = std::chrono::steady_clock::now();
  GeneratedData data = generate(manifest, loadSymbolTables(symbolFolder), threads);
  std::string main = folder + "/QZ5.dat";
  bool ok = writeArchive(data.main, main);
  // Once one write fails, the && skips the remaining archives; those already written stay on disk.
  for (const auto& [name, entries] : data.codePages) ok = ok && writeArchive(entries, main + "." + name);
  if (!ok) {
    std::fprintf(stderr, "datagen: could not write the archives in %s\n", folder.c_str());
    return 1;
  }
  std::printf("datagen: QZ5.dat %zu files, %.1f KiB", data.main.size(), kibibytes(main));
  for (const auto& [name, entries] : data.codePages)
    std::printf("; QZ5.dat.%s %zu files, %.1f KiB", name.c_str(), entries.size(), kibibytes(main + "." + name));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("; %.1f s\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  // Constructed before the try block so that it outlives everything that generates or encodes
  // images.
  Qov engine(Qov::Bare{});  // the image writers are engine objects
  try {
    Manifest manifest = Manifest::load(argv[1]);
    std::string second = argv[2];
    // This form is settled here, before any option parsing, so its arguments never reach the loop
    // below.
    if (second == "--contact-sheet") {
      if (argc < 4) return usage();
      if (writeContactSheet(manifest, argv[3])) return 0;
      std::fprintf(stderr, "datagen: could not write %s\n", argv[3]);
      return 1;
    }
    int threads = 2;
    std::string symbols;
    // Options come in name and value pairs from argv[3] on, and a repeated option overrides the
    // earlier one. A thread count below 1 becomes 1, and one that is not a number makes stoi
    // throw, which ends in the catch below.
    for (int i = 3; i + 1 < argc; i += 2) {
      std::string option = argv[i];
      if (option == "--threads") threads = std::max(1, std::stoi(argv[i + 1]));
      else if (option == "--symbols") symbols = argv[i + 1];
      else return usage();
    }
    // Three fixed arguments plus pairs make argc odd: `datagen MANIFEST OUT --symbols DIR` gives
    // 5. An even count means an option lacks its value, which the loop would have passed over
    // silently.
    if (symbols.empty() || argc % 2 == 0) return usage();
    return makeArchives(manifest, symbols, second, threads);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "datagen: %s\n", error.what());
    return 1;
  }
}
