// Reading every entry of a WAD archive through FileManager, against reading the same bytes from
// one plain file and inflating the compressed ones with zlib directly.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/DataSource.h"
#include "engine/FileManager.h"
#include "engine/WadWriter.h"
#include "platform/win32/CRandom.h"

namespace {

// Writes one generated set of entries twice, as an archive and as a bare data file, then times
// reading all of it back from each. writePlainFile records where each entry lies and how long its
// stored form is, so it must run before readPlain, which relies on both fields. The two readers
// alternate within each repetition, and each returns the number of bytes it delivered. main stops
// with an error if either total is off, and otherwise prints the ratio of the median times.
struct Entry {
  std::string name;
  std::vector<uint8_t> bytes;
  uint64_t plainOffset = 0;
  uint32_t storedSize = 0;
};

// Entries as a generator makes them: smooth (compressible) images and noisy (stored) sounds.
std::vector<Entry> makeEntries(int count) {
  // The fixed seed gives the same sizes and contents on each run.
  std::mt19937 generator(5);
  std::vector<Entry> entries;
  for (int i = 0; i < count; i++) {
    Entry e;
    // Entries 0, 3, 6 and so on are noisy: 134 of the 400.
    bool noisy = i % 3 == 0;
    e.name = (noisy ? "snd/s" : "gfx/g") + std::to_string(i) + (noisy ? ".ogg" : ".tga");
    // Sizes range from 1,024 to 99,327 bytes.
    e.bytes.resize(1024 + generator() % (96 * 1024));
    for (size_t k = 0; k < e.bytes.size(); k++)
      e.bytes[k] = noisy ? uint8_t(generator()) : uint8_t((k / 64) * 3 + (generator() % 4));
    entries.push_back(std::move(e));
  }
  return entries;
}

// The archive's data as a plain file, with each entry's place and stored length.
void writePlainFile(const std::string& name, std::vector<Entry>& entries) {
  std::ofstream out(name, std::ios::binary);
  uint64_t offset = 0;
  for (Entry& e : entries) {
    // compressBound gives the worst-case size, so compress has room even for noise that grows. It
    // then sets length to the bytes really used, and only those are written.
    std::vector<uint8_t> stored(compressBound(uLong(e.bytes.size())));
    uLongf length = uLongf(stored.size());
    compress(stored.data(), &length, e.bytes.data(), uLong(e.bytes.size()));
    // Applying the writer's own test keeps the choice between stored and compressed the same as in
    // the archive. readPlain recognises a raw entry only by its equal lengths, so a compressed one
    // must never be as long as its original.
    if (!WadWriter::isCompressionWorthIt(length, e.bytes.size())) {
      stored = e.bytes;
      length = uLongf(e.bytes.size());
    }
    out.write(reinterpret_cast<const char*>(stored.data()), std::streamsize(length));
    e.plainOffset = offset;
    e.storedSize = uint32_t(length);
    offset += length;
  }
}

uint64_t readThroughArchive(FileManager& files, const std::vector<Entry>& entries,
                            std::vector<uint8_t>& buffer) {
  uint64_t total = 0;
  for (const Entry& e : entries) {
    uint32_t size = 0;
    // The caller owns the opened source, so each one is freed before the next is opened.
    std::unique_ptr<DataSource> source(files.open(e.name, &size));
    buffer.resize(size);
    total += uint64_t(source->read(buffer.data(), int32_t(size)));
  }
  return total;
}

uint64_t readPlain(const std::string& name, const std::vector<Entry>& entries,
                   std::vector<uint8_t>& stored, std::vector<uint8_t>& buffer) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  uint64_t total = 0;
  for (const Entry& e : entries) {
    std::fseek(file, long(e.plainOffset), SEEK_SET);
    buffer.resize(e.bytes.size());
    if (e.storedSize == e.bytes.size()) {
      total += std::fread(buffer.data(), 1, e.storedSize, file);
      continue;
    }
    stored.resize(e.storedSize);
    std::fread(stored.data(), 1, e.storedSize, file);
    // uncompress takes the room available in length and replaces it with the bytes produced, which
    // is what the total counts.
    uLongf length = uLongf(buffer.size());
    uncompress(buffer.data(), &length, stored.data(), e.storedSize);
    total += length;
  }
  std::fclose(file);
  return total;
}

template <class F>
double seconds(F&& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "qz5_bench_wad";
  std::filesystem::create_directories(folder);
  std::string archive = (folder / "bench.dat").string(), plain = (folder / "bench.raw").string();

  std::vector<Entry> entries = makeEntries(400);
  crtSrand(1);
  WadWriter writer(true);
  for (const Entry& e : entries) writer.addFile(e.name, e.bytes);
  writer.write(archive);
  writePlainFile(plain, entries);

  FileManager files;
  files.useWad(archive);
  // The buffers outlive the repetitions, so later passes reuse their memory instead of timing
  // allocations.
  std::vector<uint8_t> buffer, stored;
  uint64_t expected = 0;
  for (const Entry& e : entries) expected += e.bytes.size();

  std::vector<double> ours, baseline;
  for (int rep = 0; rep < 9; rep++) {
    uint64_t a = 0, b = 0;
    ours.push_back(seconds([&] { a = readThroughArchive(files, entries, buffer); }));
    baseline.push_back(seconds([&] { b = readPlain(plain, entries, stored, buffer); }));
    // The check sits outside the timed calls. A short read would look like a fast one, so it ends
    // the run without a result.
    if (a != expected || b != expected) {
      std::printf("read %llu / %llu of %llu bytes\n", (unsigned long long)a,
                  (unsigned long long)b, (unsigned long long)expected);
      return 1;
    }
  }
  std::filesystem::remove_all(folder);
  double ratio = median(ours) / median(baseline);
  std::printf("entries: %zu, bytes: %llu, archive %.2f ms, plain %.2f ms\n", entries.size(),
              (unsigned long long)expected, median(ours) * 1e3, median(baseline) * 1e3);
  std::printf("result: wad.readall.ratio = %.3f\n", ratio);
  return 0;
}
