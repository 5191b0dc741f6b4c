/*
 * Tests archive reading and writing and the handling of packed user files against real files on
 * disk. Archives come either from WadWriter or, where a field must be wrong, from rawArchive(),
 * which lays out the bytes by hand; FileManager then loads the directory with useWad() and hands
 * out a DataSource per open(). Bad archives must end in a fatal message, while bad user files are
 * moved aside and reported. MemorySource and a run of randomly edited archives are tested at the
 * end.
 */
#include "engine/FileManager.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/MemorySource.h"
#include "engine/WadWriter.h"
#include "platform/win32/CRandom.h"
#include "support/ByteFiles.h"
#include "support/FatalMessage.h"
#include "support/TestEngine.h"
#include "support/UserFiles.h"

namespace {

// The values repeat every 13 bytes, since 7 and 13 share no factor; with seed 3 they run 3, 10, 4,
// 11 and so on. Tests rely on such data ending up compressed in an archive.
std::vector<uint8_t> patternBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; i++) bytes[i] = uint8_t((i * 7 + seed) % 13);  // compresses well
  return bytes;
}

// A fixed seed gives the same bytes on each run. Deflate gains nothing on them, so they give the
// tests an entry that is stored as it is.
std::vector<uint8_t> noiseBytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(generator());
  return bytes;
}

std::vector<uint8_t> readAll(DataSource& source, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  EXPECT_EQ(source.read(bytes.data(), int32_t(size)), int32_t(size));
  return bytes;
}

// A hand-made archive: plain or scrambled names, free offsets and sizes.
struct RawRecord {
  std::string name;
  // The offset counts from the start of the archive, not of the data. Equal sizes are read as
  // stored bytes; 100 against 4, as in the corrupt data test, sends the entry through inflate.
  // Nothing here is checked, so impossible values can be written.
  uint32_t offset, originalSize, storedSize;
  bool scrambled = false;
};

// Layout: an 8-byte header with version and entry count, then 92 bytes per entry, then the data.
// An entry has 80 bytes of name followed by offset, original size and stored size, all
// little-endian. One entry puts the first data byte at 8 + 92 = 100, which callers compute as
// base.
std::vector<uint8_t> rawArchive(const std::vector<RawRecord>& records,
                                const std::vector<uint8_t>& data, uint32_t version = 2) {
  std::vector<uint8_t> bytes(8 + 92 * records.size(), 0);
  putLE32(bytes, 0, version);
  putLE32(bytes, 4, uint32_t(records.size()));
  for (size_t i = 0; i < records.size(); i++) {
    // This pointer into bytes holds only while the vector keeps its size, so the data is appended
    // after the loop. The zero fill ends a plain name shorter than 80 bytes.
    uint8_t* record = &bytes[8 + 92 * i];
    if (records[i].scrambled)
      WadWriter::scrambleName(records[i].name, record);
    else
      std::memcpy(record, records[i].name.data(), std::min<size_t>(records[i].name.size(), 80));
    putLE32(bytes, 8 + 92 * i + 80, records[i].offset);
    putLE32(bytes, 8 + 92 * i + 84, records[i].originalSize);
    putLE32(bytes, 8 + 92 * i + 88, records[i].storedSize);
  }
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

std::vector<uint8_t> cutShort(std::vector<uint8_t> bytes, size_t n) {
  bytes.erase(bytes.end() - n, bytes.end());
  return bytes;
}

class FileManagerTest : public ::testing::Test {
protected:
  // Declared before files, so it is built first and destroyed last: the FileManager can log and
  // raise errors for its whole life.
  TestEngine engine;
  FileManager files;

  // Seeds the C runtime generator first, so that anything the writer draws from it repeats from
  // run to run. A failed ASSERT leaves only this helper, not the test that called it.
  void writeArchive(const std::string& name,
                    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& content) {
    crtSrand(1);
    WadWriter writer(true);
    for (const auto& [entry, bytes] : content) writer.addFile(entry, bytes);
    ASSERT_TRUE(writer.write(name));
  }
};

TEST_F(FileManagerTest, ReadsStoredEntriesAsStreamsAndInflatesCompressedOnes) {
  std::vector<uint8_t> smooth = patternBytes(5000, 3), noise = noiseBytes(3000, 4);
  writeArchive("test.dat", {{"gfx/a.tga", smooth}, {"snd/b.ogg", noise}, {"empty.txt", {}}});
  files.useWad("test.dat");

  ASSERT_TRUE(files.findEntry("gfx/a.tga"));
  EXPECT_TRUE(files.findEntry("gfx/a.tga")->isCompressed());
  EXPECT_FALSE(files.findEntry("snd/b.ogg")->isCompressed());

  uint32_t size = 0;
  std::unique_ptr<DataSource> compressed(files.open("gfx/a.tga", &size));
  EXPECT_NE(dynamic_cast<MemorySource*>(compressed.get()), nullptr);
  EXPECT_EQ(size, 5000u);
  EXPECT_EQ(readAll(*compressed, size), smooth);

  // A stored entry needs no unpacking, so open() gives the archive file itself, positioned at the
  // entry; size says how many of the following bytes belong to it.
  std::unique_ptr<DataSource> stored(files.open("snd/b.ogg", &size));
  EXPECT_NE(dynamic_cast<DiskFile*>(stored.get()), nullptr);  // the archive, at the entry
  EXPECT_EQ(size, 3000u);
  EXPECT_EQ(readAll(*stored, size), noise);

  std::unique_ptr<DataSource> empty(files.open("empty.txt", &size));
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(files.exists("test.dat"));
  EXPECT_FALSE(files.exists("gfx/A.tga"));  // exact names
}

TEST_F(FileManagerTest, PlainNamesAreReadAndTheFirstEntryOfANameWins) {
  std::vector<uint8_t> data = {'o', 'n', 'e', 't', 'w', 'o'};
  // The directory takes 284 bytes, so 'one' starts at 284 and 'two' at 287. The second a.txt
  // points at 'two', so reading 'one' shows that the earlier entry won, and b.txt shows that the
  // scrambled form reads too.
  uint32_t base = 8 + 92 * 3;
  writeBytes("raw.dat", rawArchive({{"a.txt", base, 3, 3, false},
                                     {"a.txt", base + 3, 3, 3, true},
                                     {"b.txt", base + 3, 3, 3, true}},
                                    data));
  files.useWad("raw.dat");
  uint32_t size = 0;
  std::unique_ptr<DataSource> a(files.open("a.txt", &size));
  EXPECT_EQ(readAll(*a, size), (std::vector<uint8_t>{'o', 'n', 'e'}));
  std::unique_ptr<DataSource> b(files.open("b.txt", &size));
  EXPECT_EQ(readAll(*b, size), (std::vector<uint8_t>{'t', 'w', 'o'}));
}

TEST_F(FileManagerTest, AnArchiveLoadsOnce) {
  writeArchive("once.dat", {{"x", patternBytes(10, 1)}});
  files.useWad("once.dat");
  writeBytes("once.dat", {9, 9, 9});  // would be fatal if read again
  files.useWad("once.dat");
  EXPECT_EQ(files.wadFileName, "once.dat");
  EXPECT_TRUE(files.exists("x"));
}

TEST_F(FileManagerTest, ForceDiskBypassesTheArchive) {
  writeArchive("test.dat", {{"inside.txt", patternBytes(10, 1)}});
  writeBytes("outside.txt", {1, 2, 3});
  files.useWad("test.dat");
  EXPECT_FALSE(files.exists("outside.txt"));

  files.bForceDisk = true;
  EXPECT_FALSE(files.exists("inside.txt"));
  EXPECT_NE(fatalMessage([&] { delete files.open("inside.txt"); })
                .find("File 'inside.txt' does not exist."),
            std::string::npos);
  uint32_t size = 0;
  std::unique_ptr<DataSource> outside(files.open("outside.txt", &size));
  EXPECT_EQ(readAll(*outside, size), (std::vector<uint8_t>{1, 2, 3}));
}

// A bare failed check on the bytes of a damaged data file names the archive entry read last, so
// the report says which file and entry to look at; a check with its own message keeps it.
TEST_F(FileManagerTest, ABareFailedCheckNamesTheArchiveEntryReadLast) {
  writeArchive("test.dat", {{"gfx/broken.tga", patternBytes(100, 1)}});
  files.useWad("test.dat");
  // The error text finds the archive entry through the engine's file manager, so this test's own
  // one is hooked in. It belongs to the fixture and dies before the engine, so the pointer is
  // cleared again at the end.
  engine.engine->fileManager = &files;
  EXPECT_EQ(fatalMessage([] { QOV_ASSERT(1 == 2); }).find("archive entry"), std::string::npos) << "none read yet";
  delete files.open("gfx/broken.tga");
  const std::string message = fatalMessage([] { QOV_ASSERT(1 == 2); });
  EXPECT_EQ(message.rfind("Error: Assertion failed (the last archive entry read was 'gfx/broken.tga' in "
                          "'test.dat').\n Statement: 1 == 2\n", 0), 0u) << message;
  EXPECT_EQ(fatalMessage([] { QOV_ERROR("Should not be here."); }).find("archive entry"), std::string::npos);
  engine.engine->fileManager = nullptr;
}

TEST_F(FileManagerTest, WrongVersionIsFatal) {
  writeBytes("v3.dat", rawArchive({}, {}, 3));
  EXPECT_NE(fatalMessage([&] { files.useWad("v3.dat"); }).find("wadVersion==WAD_VERSION"),
            std::string::npos);
}

TEST_F(FileManagerTest, DamagedArchivesFailWithAMessageNamingThem) {
  const uint32_t base = 8 + 92;
  std::vector<uint8_t> unterminated = rawArchive({{"n", base, 1, 1}}, {7});
  std::memset(&unterminated[8], 'n', 80);
  std::vector<uint8_t> manyEntries = rawArchive({}, {});
  // A directory of 0x7FFFFFFF entries at 92 bytes each needs far more than 32 bits can count, so a
  // size check done in 32 bits would wrap.
  putLE32(manyEntries, 4, 0x7FFFFFFF);
  // The 'size past the end' case is built to wrap as well: 100 + 0xFFFFFFF0 is 84 in 32 bits,
  // which would look like a place inside the 102-byte file.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short header", {2, 0, 0, 0, 1}},
      {"count past the end", manyEntries},
      {"short directory", cutShort(rawArchive({{"a", base, 1, 1}}, {}), 10)},
      {"offset past the end", rawArchive({{"a", 0xFFFFFF00u, 4, 4}}, {1, 2, 3, 4})},
      {"size past the end", rawArchive({{"a", base, 0xFFFFFFF0u, 0xFFFFFFF0u}}, {1, 2})},
      {"absurd inflated size", rawArchive({{"a", base, 0xFFFFFFF0u, 2}}, {1, 2})},
      {"unterminated name", unterminated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one file name, and a manager loads a given archive once, so each case needs
    // a new manager.
    FileManager fresh;
    writeBytes("bad.dat", c.bytes);
    std::string message = fatalMessage([&] { fresh.useWad("bad.dat"); });
    EXPECT_NE(message.find("'bad.dat'"), std::string::npos) << message;
  }
}

TEST_F(FileManagerTest, CorruptCompressedDataIsFatal) {
  const uint32_t base = 8 + 92;
  // The unequal sizes mark the entry as compressed, but 1, 2, 3, 4 is no zlib stream. The
  // directory itself is sound, so useWad() passes and the error comes at open().
  writeBytes("bad.dat", rawArchive({{"a", base, 100, 4}}, {1, 2, 3, 4}));
  files.useWad("bad.dat");
  const std::string message = fatalMessage([&] { delete files.open("a"); });
  EXPECT_NE(message.find("Archive 'bad.dat' is damaged: 'a' does not inflate."), std::string::npos) << message;
}

TEST_F(FileManagerTest, CreationModeWritesArchivesTheReaderReadsBack) {
  std::vector<uint8_t> smooth = patternBytes(20000, 5), noise = noiseBytes(777, 6);
  writeBytes("smooth.bin", smooth);
  writeBytes("noise.bin", noise);
  crtSrand(7);
  {
    // In creation mode open() reads from disk and records the file for the archive. No call asks
    // for the writing: it happens when creator is destroyed, so the inner scope has to end before
    // made.dat is used.
    FileManager creator(true, true);
    EXPECT_FALSE(creator.bUseWad);
    creator.useWad("made.dat");
    delete creator.open("smooth.bin");
    delete creator.open("noise.bin");
    delete creator.open("smooth.bin");  // recorded once
    creator.bForceDisk = true;
    writeBytes("config.txt", {1});
    delete creator.open("config.txt");  // not recorded
    creator.bForceDisk = false;
    EXPECT_EQ(creator.entries.size(), 2u);
  }
  EXPECT_NE(engine.logText().find("Skipping already existing file 'smooth.bin' in wad creation."),
            std::string::npos);
  EXPECT_NE(engine.logText().find("Writing: WAD made.dat (2 entries)."), std::string::npos);

  files.useWad("made.dat");
  EXPECT_FALSE(files.exists("config.txt"));
  for (const auto& [name, bytes] : {std::pair{"smooth.bin", smooth}, std::pair{"noise.bin", noise}}) {
    uint32_t size = 0;
    std::unique_ptr<DataSource> source(files.open(name, &size));
    EXPECT_EQ(readAll(*source, size), bytes) << name;
  }
  EXPECT_TRUE(files.findEntry("smooth.bin")->isCompressed());
  EXPECT_FALSE(files.findEntry("noise.bin")->isCompressed());
}

TEST_F(FileManagerTest, PackedFilesRoundTripAndRefuseMismatches) {
  // The folder is given without a closing slash here and with one in the set-aside test below;
  // both forms have to work.
  std::string folder = engine.folder();
  std::vector<uint8_t> record = patternBytes(300, 9), loaded(300);
  ASSERT_TRUE(files.savePackedFile(record.data(), 300, folder, "QZ5.hst", "3.72"));
  EXPECT_FALSE(fileExists(folder + "/QZ5.hst.tmp"));
  ASSERT_TRUE(files.loadPackedFile(loaded.data(), 300, folder, "QZ5.hst", "3.72"));
  EXPECT_EQ(loaded, record);

  // Each refusal changes one thing from the load that worked: size zero, one byte fewer, another
  // version. The copy to QZ5.pro has sound bytes, so its refusal shows that the file name is
  // checked as well.
  EXPECT_FALSE(files.loadPackedFile(loaded.data(), 0, folder, "QZ5.hst", "3.72"));
  EXPECT_FALSE(files.loadPackedFile(loaded.data(), 299, folder, "QZ5.hst", "3.72"));
  EXPECT_FALSE(files.loadPackedFile(loaded.data(), 300, folder, "QZ5.hst", "3.73"));
  writeBytes(folder + "/QZ5.pro", readBytes(folder + "/QZ5.hst"));
  EXPECT_FALSE(files.loadPackedFile(loaded.data(), 300, folder, "QZ5.pro", "3.72"));
  EXPECT_FALSE(files.loadPackedFile(loaded.data(), 300, folder, "missing", "3.72"));
  EXPECT_FALSE(files.savePackedFile(record.data(), 0, folder, "zero", "3.72"));
  EXPECT_FALSE(files.savePackedFile(record.data(), 300, folder + "/no/such/folder", "x", "3.72"));
}

size_t countOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// A user file that exists but cannot be used is moved aside by rename, with one WARNING naming
// it; the destination keeps what it held, and nothing of the file is lost.
TEST_F(FileManagerTest, UnusableUserFilesAreSetAsideWholeAndReported) {
  const std::string folder = engine.folder() + "/";
  const std::string path = folder + "QZ5.hst";
  std::vector<uint8_t> record = patternBytes(300, 9);
  ASSERT_TRUE(files.savePackedFile(record.data(), 300, folder, "QZ5.hst", "3.72"));
  const std::string good = readWholeFile(path);
  // The largest a packed file of 300 bytes may be: the fixed parts plus zlib's worst case.
  // makeDamaged() gets it so that the oversized case can go beyond it.
  const size_t limit = 64 + 4 + compressBound(300);
  for (const DamageCase& c : kDamageCases) {
    if (c.damage == Damage::UNREADABLE && geteuid() == 0) continue;  // root reads it; see the e2e test
    SCOPED_TRACE(c.what);
    const std::string bytes = makeDamaged(path, c.damage, good, limit);
    const size_t logBefore = engine.logText().size();
    std::vector<uint8_t> loaded(300, 0xAB);
    EXPECT_EQ(files.loadUserPackedFile(loaded.data(), 300, folder, "QZ5.hst", "3.72"),
              FileManager::USER_FILE_SET_ASIDE);
    EXPECT_EQ(loaded, std::vector<uint8_t>(300, 0xAB));
    EXPECT_EQ(contentAt(path), "missing");
    EXPECT_TRUE(originalKept(path, c.damage, bytes));
    const std::string logged = engine.logText().substr(logBefore);
    EXPECT_EQ(countOf(logged, "WARNING"), 1u) << logged;
    EXPECT_EQ(countOf(logged, "'" + path + "' could not be used ("), 1u) << logged;
    // The player's reason comes from our own small set, never from the system's error text.
    const FileManager::UserFileReason expected =
        c.damage == Damage::UNREADABLE ? FileManager::REASON_NO_PERMISSION
        : c.damage == Damage::DIRECTORY || c.damage == Damage::FIFO ? FileManager::REASON_NOT_REGULAR
        : c.damage == Damage::OVERSIZED ? FileManager::REASON_TOO_LARGE
                                        : FileManager::REASON_DAMAGED;
    ASSERT_FALSE(files.setAsideNotices.empty());
    EXPECT_EQ(files.setAsideNotices.back().reason, expected);
    EXPECT_EQ(files.setAsideNotices.back().fileName, "QZ5.hst");
    EXPECT_EQ(files.setAsideNotices.back().keptAs, extractFileName(setAsideCopies(path).back()));
  }
  EXPECT_EQ(files.setAsideNotices.size(), setAsideCopies(path).size());

  writeBytes(path, std::vector<uint8_t>(good.begin(), good.end()));
  std::vector<uint8_t> loaded(300);
  EXPECT_EQ(files.loadUserPackedFile(loaded.data(), 300, folder, "QZ5.hst", "3.72"), FileManager::USER_FILE_LOADED);
  EXPECT_EQ(loaded, record);
  EXPECT_EQ(files.loadUserPackedFile(loaded.data(), 300, folder, "QZ5.pro", "3.72"), FileManager::USER_FILE_ABSENT);
}

// When no name is free beside it, the file stays exactly where and as it was, and says so.
TEST_F(FileManagerTest, AUserFileThatCannotBeMovedIsLeftAsItIs) {
  const std::string path = engine.folder() + "/QZ5.pro";
  writeBytes(path, {1, 2, 3});
  // Takes up QZ5.pro.bad and then QZ5.pro.2.bad to QZ5.pro.1000.bad, so the search for a free name
  // runs out and gives up.
  for (int n = 1; n <= 1000; ++n) writeBytes(n == 1 ? path + ".bad" : path + "." + std::to_string(n) + ".bad", {});
  EXPECT_EQ(files.setAsideUserFile(path, "damaged"), FileManager::USER_FILE_LEFT);
  EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_NE(engine.logText().find("WARNING: '" + path + "' could not be used (damaged) nor moved aside"),
            std::string::npos);
  ASSERT_EQ(files.setAsideNotices.size(), 1u);
  EXPECT_EQ(files.setAsideNotices[0].fileName, "QZ5.pro");
  EXPECT_EQ(files.setAsideNotices[0].reason, FileManager::REASON_DAMAGED);
  EXPECT_TRUE(files.setAsideNotices[0].keptAs.empty()) << "left where it was";
}

// Only the temporary files of this game's user files are removed; a folder of that name and
// anything else stays.
TEST_F(FileManagerTest, StrayTemporaryFilesAreRemoved) {
  const std::string folder = engine.folder() + "/";
  for (const char* name : {"QZ5.pro.tmp", "QZ5.hst.tmp", "QZ5.pro.W0000002a.tmp", "notes.tmp", "QZ5.pro", "QZ5.tmp"})
    writeBytes(folder + name, {7});
  // Ends like a stray temporary file but is a folder. QZ5.tmp in the list above stays for another
  // reason: it has no user file's name in front of its ending.
  std::filesystem::create_directory(folder + "QZ5.cfg.tmp");
  FileManager::removeStrayTemporaries(folder);
  for (const char* gone : {"QZ5.pro.tmp", "QZ5.hst.tmp", "QZ5.pro.W0000002a.tmp"})
    EXPECT_FALSE(std::filesystem::exists(folder + gone)) << gone;
  for (const char* kept : {"notes.tmp", "QZ5.pro", "QZ5.tmp", "QZ5.cfg.tmp"})
    EXPECT_TRUE(std::filesystem::exists(folder + kept)) << kept;
  FileManager::removeStrayTemporaries(folder + "no/such/folder");  // nothing to do, no error
}

}  // namespace

namespace {

TEST(MemorySourceTest, ReadsUpToItsEndAndThenNothing) {
  MemorySource source(3);
  std::memcpy(source.data, "abc", 3);
  char buffer[8] = {};
  EXPECT_EQ(source.read(buffer, 2), 2);
  // Asks for five with one byte left and gets one. The rest of buffer is zero from the start,
  // which ends the string after 'abc'.
  EXPECT_EQ(source.read(buffer + 2, 5), 1);
  EXPECT_EQ(std::string(buffer), "abc");
  buffer[0] = 'x';
  EXPECT_EQ(source.read(buffer, 4), 0);
  EXPECT_EQ(source.read(buffer, -1), 0);
  EXPECT_EQ(buffer[0], 'x');
}

}  // namespace

namespace {

// Random byte edits of a good archive: every outcome is a loaded directory whose entries read
// back whole, or one of the reader's fatal messages; never a crash or an out-of-bounds read.
TEST(FileManagerFuzzTest, EditedArchivesLoadOrFailWithTheirMessage) {
  TestEngine engine;
  crtSrand(3);
  WadWriter writer(true);
  writer.addFile("gfx/smooth.tga", patternBytes(4000, 1));
  writer.addFile("snd/noise.ogg", noiseBytes(600, 2));
  writer.addFile("empty", {});
  ASSERT_TRUE(writer.write("good.dat"));
  const std::vector<uint8_t> good = readBytes("good.dat");
  // Fragments of the fatal texts the reader may give. A new refusal message in the reader has to
  // be added here, or rounds that hit it fail.
  const char* known[] = {"is damaged", "wadVersion==WAD_VERSION", "uncompress(uncompressedData",
                         "correctUncompressedSize==uncompressedSize"};

  std::mt19937 generator(12345);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 400; round++) {
    std::vector<uint8_t> bytes = good;
    int edits = 1 + int(generator() % 4);
    // About three edits in four land in the first 8 + 92 * 3 = 284 bytes, where they can upset an
    // offset, a size or a name; the others can hit any byte.
    for (int i = 0; i < edits; i++) {
      // Mostly the header and directory, sometimes the data.
      size_t limit = generator() % 4 ? 8 + 92 * 3 : bytes.size();
      bytes[generator() % limit] = uint8_t(generator());
    }
    // Every tenth round also loses its tail. The new length is below the old one and may be 0, an
    // empty file.
    if (round % 10 == 0) bytes.resize(generator() % bytes.size());
    writeBytes("edited.dat", bytes);

    FileManager files;
    std::string message = fatalMessage([&] {
      files.useWad("edited.dat");
      // Walks a copy of the list, so the loop stays valid whatever open() does to the manager's
      // own. The archive's own name can be among the entries and is skipped, as it is not content.
      for (const WadEntry& entry : std::vector<WadEntry>(files.entries)) {
        if (entry.name == "edited.dat") continue;
        uint32_t size = 0;
        std::unique_ptr<DataSource> source(files.open(entry.name, &size));
        std::vector<uint8_t> content(size);
        int32_t got = size ? source->read(content.data(), int32_t(size)) : 0;
        EXPECT_EQ(got, int32_t(size)) << entry.name;
      }
    });
    if (message == "(no fatal error)") {
      loaded++;
      continue;
    }
    refused++;
    bool isKnown = false;
    for (const char* text : known) isKnown |= message.find(text) != std::string::npos;
    EXPECT_TRUE(isKnown) << "round " << round << ": " << message;
  }
  // If the edits were all harmless or all fatal, one side of the test would go unproven.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
