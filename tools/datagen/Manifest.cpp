/*
 * Parses the tab-separated manifest into rows and answers queries on them. load() reads the whole
 * file and passes the text to parse(), which sends each line that is neither empty nor a comment
 * through parseRow(). Checks on frame counts and texture sizes happen there, so later stages can
 * rely on them. Optional parameters stay as text in `args` and are converted only when asked for.
 */
#include "Manifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Empty parts in the middle are kept but a trailing one is dropped: "a\t\tb" gives three parts,
// "a\t" gives one, and empty text gives none.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

[[noreturn]] void fail(int line, const std::string& why) {
  throw std::runtime_error("manifest line " + std::to_string(line) + ": " + why);
}

ManifestRow parseRow(const std::string& text, int line) {
  std::vector<std::string> cells = split(text, '\t');
  if (cells.size() < 4) fail(line, "expected at least name, kind, file and maker");
  // Fills missing optional cells with empty strings so that cells[4] to cells[6] can be read;
  // cells after the seventh are cut off.
  cells.resize(7);
  ManifestRow row;
  row.name = cells[0];
  row.kind = cells[1];
  row.file = cells[2];
  row.maker = cells[3];
  row.line = line;
  // An empty cell or "-" keeps the default of one frame.
  if (!cells[4].empty() && cells[4] != "-") row.frames = std::stoi(cells[4]);
  if (!cells[5].empty() && cells[5] != "-") row.size = parseFrameSize(cells[5]);
  for (const std::string& pair : split(cells[6], ' ')) {
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    if (eq == std::string::npos) fail(line, "argument without '=': " + pair);
    // Only the first '=' separates, so a value may contain more of them. A repeated key keeps its
    // last value.
    row.args[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  if (row.frames < 1) fail(line, "frame count below 1");
  if (row.kind == "texture" && (row.size.width <= 0 || row.size.height <= 0))
    fail(line, "texture without a frame size");
  // Three frames with "sizes=8x8,16x16" fail here. Without sizes= the list is built from `frames`
  // and always fits.
  if (row.kind == "texture" && row.frameSizes().size() != size_t(row.frames))
    fail(line, "sizes= does not list one size per frame");
  return row;
}

}  // namespace

FrameSize parseFrameSize(const std::string& text) {
  size_t x = text.find('x');
  if (x == std::string::npos) throw std::runtime_error("bad size '" + text + "'");
  return FrameSize{std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
}

std::string ManifestRow::arg(const std::string& key, const std::string& fallback) const {
  auto it = args.find(key);
  return it == args.end() ? fallback : it->second;
}

double ManifestRow::number(const std::string& key, double fallback) const {
  auto it = args.find(key);
  // The fallback covers only a missing key; a value that does not start with a number makes
  // std::stod throw.
  return it == args.end() ? fallback : std::stod(it->second);
}

std::vector<FrameSize> ManifestRow::frameSizes() const {
  std::string list = arg("sizes");
  // An empty "sizes=" counts as absent.
  if (list.empty()) return std::vector<FrameSize>(size_t(frames), size);
  std::vector<FrameSize> sizes;
  for (const std::string& item : split(list, ',')) sizes.push_back(parseFrameSize(item));
  return sizes;
}

Manifest Manifest::parse(const std::string& text) {
  Manifest manifest;
  int line = 0;
  for (const std::string& raw : split(text, '\n')) {
    // Counted before the skip, so comments and blank lines keep the numbering in step with the
    // file.
    line++;
    if (raw.empty() || raw[0] == '#') continue;
    manifest.rows.push_back(parseRow(raw, line));
  }
  return manifest;
}

Manifest Manifest::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return parse(buffer.str());
}

// Returns the first row of that name, or null. The pointer goes into `rows` and is invalid once
// that vector reallocates.
const ManifestRow* Manifest::find(const std::string& name) const {
  for (const ManifestRow& row : rows)
    if (row.name == name) return &row;
  return nullptr;
}
