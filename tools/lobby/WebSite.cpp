// The game's headers first: httplib's socket headers define macros that its names share.
#include "frontend/HighScoreRow.h"
#include "frontend/HstRecord.h"
#include "online/ContextCareerUpload.h"

#include "WebSite.h"

#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Names reach the pages as the raw bytes of the uploaded records, without conversion, so the
// charset has to be declared here.
constexpr char kHtml[] = "text/html; charset=windows-1252";
constexpr char kText[] = "text/plain";
// These are both the folder names and the `kind` values passed to `store`. A new kind needs an
// entry here, or its folder is never made, and a case in uploadSuffix.
constexpr const char* kKinds[] = {"highscores", "careers", "crashes"};
constexpr int kInsufficientStorage = 507;
constexpr int kUnsupportedMediaType = 415;
constexpr char kRetrySeconds[] = "5";

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control bytes, tab and newline included, are dropped. Without the cast, bytes from 0x80
        // up would be negative where char is signed and would be lost with them.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

// Only the title is escaped here. `body` goes in as it stands, so whoever builds it must escape
// any uploaded text first.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><title>" + escapeHtml(title) + "</title></head><body><h1>" +
         escapeHtml(title) + "</h1>\n" + body + "</body></html>\n";
}

// A file that cannot be opened gives an empty string, which the page builders then skip through
// their size check.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Regular files of a folder ending in `suffix` (or, with an empty suffix, its folders), oldest
// name first (names begin with their upload time).
std::vector<fs::path> filesIn(const fs::path& folder, const std::string& suffix) {
  std::vector<fs::path> files;
  std::error_code error;
  // A folder that cannot be opened yields no entries, so callers see it as having no uploads.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // The suffix decides what counts as one upload: a .profiles file beside its .career is not
    // counted again, and a file still being written ends in .tmp and so does not match.
    const bool bWanted = suffix.empty() ? entry.is_directory(error)
                                        : entry.is_regular_file(error) && entry.path().string().ends_with(suffix);
    if (bWanted) files.push_back(entry.path());
  }
  // Directory order is unspecified. removeOldest takes the first entry and the career page lets
  // the last one win, so both rely on this sort.
  std::sort(files.begin(), files.end());
  return files;
}

// What marks one upload of a kind: a .hst file, a .career file (beside its .profiles), a folder.
std::string uploadSuffix(const std::string& kind) {
  return kind == "highscores" ? ".hst" : kind == "careers" ? ".career" : "";
}

// Bytes of the regular files at `path` (a file or a folder, recursively).
uint64_t bytesAt(const fs::path& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) return fs::file_size(path, error);
  uint64_t total = 0;
  // A path that does not exist adds up to 0, as for a career stored without its .profiles file.
  for (const auto& entry : fs::recursive_directory_iterator(path, error))
    if (entry.is_regular_file(error)) total += entry.file_size(error);
  return total;
}

// The result points into `parts`, so it holds only while that vector and the part's content are
// left alone.
const LobbyHttpServer::Part* findPart(const std::vector<LobbyHttpServer::Part>& parts, const std::string& name) {
  for (const auto& part : parts)
    if (part.name == name) return &part;
  return nullptr;
}

void reply(httplib::Response& response, int status, const char* text) {
  response.status = status;
  // 503 stands for a shortage that may pass, so it alone tells the client when to try again.
  if (status == 503) response.set_header("Retry-After", kRetrySeconds);
  response.set_content(text, kText);
}

// The status for an upload that could not be written: the server is out of descriptors or
// memory for now (503), out of disk (507), or something else went wrong (500).
int statusForWriteError(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM: return 503;
    case ENOSPC:
    case EDQUOT: return kInsufficientStorage;
    default: return 500;
  }
}

// Little-endian, built from the highest byte down: the bytes 1, 2, 0, 0 give 2 * 256 + 1 = 513.
// The caller must have checked that four bytes exist at `at`.
uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
  return v;
}

// The text ends at the first zero byte; a field filled to its end has none, and then the whole
// `size` bytes are the text.
std::string fixedText(const std::string& bytes, size_t at, size_t size) {
  const std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

// High-score rows of a settings record image (see HstRecord and HighScoreRow), read field by
// field: HstRecord itself needs the game's file manager.
constexpr size_t kFirstRow = 88;
// Row `k` starts at 88 + k * STORED_SIZE, and nothing here checks bounds, so the image must
// already have been found to have exactly HstRecord::STORED_SIZE bytes.
HighScoreRow rowAt(const std::string& image, int k) {
  const size_t at = kFirstRow + size_t(k) * HighScoreRow::STORED_SIZE;
  HighScoreRow row{};
  std::memcpy(row.tag, image.data() + at, HighScoreRow::TAG_SIZE);
  std::memcpy(row.name, image.data() + at + 16, HighScoreRow::NAME_SIZE);
  row.score = int32_t(le32(image, at + 32));
  row.progress = int32_t(le32(image, at + 36));
  row.difficulty = int32_t(le32(image, at + 40));
  row.padding = int32_t(le32(image, at + 44));
  // Two little-endian halves, the low one first. They are joined as unsigned values so that the
  // low half's top bit does not spread into the high half.
  row.time = int64_t(uint64_t(le32(image, at + 48)) | uint64_t(le32(image, at + 52)) << 32);
  return row;
}

// Career record fields (see ContextCareerUpload).
constexpr size_t kCareerName = 104, kCareerScore = 124, kCareerBillions = 128, kCareerPlayTime = 132,
                 kCareerMedals = 208, kMedalCount = 13;
}  // namespace

// Stops at the first kind that fails and names its path in `error`; the kinds after it are then
// not tried.
bool WebSite::makeFolders(const std::string& folder, std::string& error) {
  for (const char* kind : kKinds) {
    const fs::path path = fs::path(folder) / kind;
    std::error_code failure;
    fs::create_directories(path, failure);
    if (!failure && !fs::is_directory(path, failure)) failure = std::make_error_code(std::errc::not_a_directory);
    // Creating files in a folder takes both write and search permission, so each is tested now
    // instead of at the first upload.
    if (!failure && access(path.c_str(), W_OK | X_OK) != 0) failure = std::error_code(errno, std::generic_category());
    if (failure) {
      error = path.string() + ": " + failure.message();
      return false;
    }
  }
  return true;
}

WebSite::WebSite(std::string folder, std::string masterAddressText, Limits limits)
    : folder(std::move(folder)), masterAddressText(std::move(masterAddressText)), limits(limits) {
  std::string error;
  // The parameter `folder` was moved from in the initialiser list, so the member has to be reached
  // through `this`.
  makeFolders(this->folder, error);  // what could not be made fails each upload with its status
  scan();
}

// Counts what is stored; temporary files of an interrupted write are removed.
void WebSite::scan() {
  // Runs from the constructor, before another thread can use the object, and so changes `used`
  // without taking storeLock.
  std::error_code error;
  // Collected first and removed after the walk, because it is unspecified whether an iterator
  // notices changes made to the directory under it.
  std::vector<fs::path> stray;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    if (entry.path().extension() == ".tmp") stray.push_back(entry.path());
    else used += entry.file_size(error);
  }
  for (const fs::path& path : stray) fs::remove(path, error);
}

uint64_t WebSite::diskUsed() const {
  // Uploads change `used` while they hold this lock, so it is read under the same one.
  std::lock_guard<std::mutex> hold(storeLock);
  return used;
}

// `upload` hands this to readParts as the limit for the whole body. A new POST path in `install`
// needs a line here too, or its limit is 0.
size_t WebSite::bodyLimit(const httplib::Request& request) const {
  if (request.method != "POST") return 0;
  if (request.path == "/qz5/nettest.php") return NETTEST_LIMIT;
  if (request.path == "/qz5/highscoreupload.php") return HIGHSCORE_LIMIT;
  if (request.path == "/qz5/careerupload.php") return CAREER_LIMIT;
  if (request.path == "/qz5/crashreport.php") return limits.crashReportLimit;
  return 0;
}

// Returns the path without a suffix, which `store` adds. The name is only tested and not reserved,
// so storeLock must be held until the files exist.
std::string WebSite::newUploadPath(const std::string& kind) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // UTC has no daylight-saving jumps, so names keep sorting by upload time.
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string suffix = uploadSuffix(kind);
  for (;;) {
    char name[64];
    // The counter tells apart uploads of the same second. It wraps to stay at six digits: upload
    // 1000000 gets 000000.
    std::snprintf(name, sizeof name, "%s-%06d", stamp, ++uploads % 1000000);
    const fs::path path = fs::path(folder) / kind / name;
    std::error_code error;
    // The counter starts again with the process, so a name may be taken already; the loop then
    // tries the next number.
    if (!fs::exists(path.string() + suffix, error) && !fs::exists(path, error)) return path.string();
  }
}

// Written to a temporary name, synced and renamed, so a table never reads half a file.
int WebSite::writeFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  size_t done = 0;
  int failure = 0;
  while (done < bytes.size() && failure == 0) {
    // write may take only part of the data, so each round goes on from `done`.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += size_t(n);
    else if (n == 0 || errno != EINTR) failure = n == 0 ? EIO : errno;
  }
  // Synced before the rename; otherwise a power loss could leave the final name on a file whose
  // content never reached the disk.
  if (failure == 0 && fsync(fd) != 0) failure = errno;
  // The descriptor is closed whatever happened before. An error from close counts only if nothing
  // failed earlier, so the first cause is the one reported.
  if (close(fd) != 0 && failure == 0) failure = errno;
  std::error_code error;
  // Both names are in the same folder, so the rename stays within one file system and replaces the
  // name in a single step.
  if (failure == 0) fs::rename(temporary, path, error);
  if (failure == 0 && error) failure = error.value();
  if (failure != 0) fs::remove(temporary, error);
  return failure;
}

bool WebSite::removeOldest(const std::string& kind) {
  const std::vector<fs::path> stored = filesIn(fs::path(folder) / kind, uploadSuffix(kind));
  if (stored.empty()) return false;
  std::vector<fs::path> doomed{stored.front()};
  // The companion shares the base name, so x.career takes x.profiles with it. Where there is none,
  // remove_all removes nothing and `used` stays as it is.
  if (kind == "careers") doomed.push_back(fs::path(stored.front()).replace_extension(".profiles"));
  std::error_code error;
  for (const fs::path& path : doomed) {
    // Measured before the removal, as there is nothing left to measure after it.
    const uint64_t bytes = bytesAt(path);
    // `used` is unsigned; the minimum keeps it from wrapping to a huge value, which would make the
    // quota look exceeded.
    if (fs::remove_all(path, error) > 0) used -= std::min(used, bytes);
  }
  return true;
}

// Keeps at most `tableUploads` of a kind, and room for `bytes` within the quota: crash reports
// go first, then the oldest uploads of the same kind.
bool WebSite::makeRoom(const std::string& kind, uint64_t bytes) {
  // Without this test an upload larger than the whole quota would empty the store and still not
  // fit.
  if (bytes > limits.diskQuota) return false;
  // Goes below the limit to leave a place for the new upload: with a limit of 100 and 100 stored,
  // one is removed and the new one makes 100 again.
  while (filesIn(fs::path(folder) / kind, uploadSuffix(kind)).size() >= limits.tableUploads)
    if (!removeOldest(kind)) break;
  // With a quota of 1000, 900 used and 250 coming, uploads go until at most 750 are used. Other
  // tables are never touched: when crash reports and this kind have run out, the upload is
  // refused.
  while (used + bytes > limits.diskQuota)
    if (!removeOldest("crashes") && !removeOldest(kind)) return false;
  return true;
}

// The lock is held through the disk writes, so uploads are stored one at a time and a page is not
// built from half of one. `status` is set only when the result is false.
bool WebSite::store(const std::string& kind, const Files& files, bool bFolder, int& status) {
  std::lock_guard<std::mutex> hold(storeLock);
  uint64_t bytes = 0;
  for (const auto& [name, content] : files) bytes += content.size();
  if (!makeRoom(kind, bytes)) {
    status = kInsufficientStorage;
    return false;
  }
  const std::string base = newUploadPath(kind);
  std::error_code error;
  const bool bStored = !bFolder || fs::create_directory(base, error);
  std::vector<std::string> written;
  // create_directory returns false without an error when the folder already exists, so that case
  // is given its own errno.
  int failure = bStored ? 0 : error ? error.value() : EEXIST;
  for (size_t i = 0; failure == 0 && i < files.size(); ++i) {
    // In a folder upload `first` is a complete file name; otherwise it is a suffix added to the
    // shared base, as in base + ".career".
    const std::string path = bFolder ? (fs::path(base) / files[i].first).string() : base + files[i].first;
    failure = writeFile(path, files[i].second);
    if (failure == 0) written.push_back(path);
  }
  if (failure != 0) {
    // An upload is kept whole or not at all: if the .profiles file fails, the .career file written
    // before it goes too.
    for (const std::string& path : written) fs::remove(path, error);
    if (bFolder) fs::remove_all(base, error);
    status = statusForWriteError(failure);
    return false;
  }
  // Counted only once all files are in place, so the failure path has nothing to subtract. The new
  // generation makes cachedPage rebuild at its next request.
  used += bytes;
  ++generation;
  return true;
}

// The handlers keep `this`, so the site must outlive the server's use of them.
void WebSite::install(LobbyHttpServer& server) {
  server.get("/qz5/nettest.php", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(masterAddressText, kText);
  });
  for (const char* path : {"/qz5/nettest.php", "/qz5/highscoreupload.php", "/qz5/careerupload.php",
                           "/qz5/crashreport.php"})
    server.post(path, [this](const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& reader) {
      upload(q, r, reader);
    });
  server.get("/qz5/highscoretable.php",
             [this](const httplib::Request&, httplib::Response& r) { r.set_content(highScorePage(), kHtml); });
  server.get("/qz5/careertable.php",
             [this](const httplib::Request&, httplib::Response& r) { r.set_content(careerPage(), kHtml); });
  server.get("/qz5/onlinehelp.php", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(page("QZ5 online help", "<p>This server matches internet games and keeps uploaded high scores "
                                          "and careers.</p>"),
                  kHtml);
  });
  server.get("/", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(page("QZ5", "<p><a href=\"/qz5/highscoretable.php\">High scores</a> &middot; "
                              "<a href=\"/qz5/careertable.php\">Careers</a></p>"),
                  kHtml);
  });
}

void WebSite::upload(const httplib::Request& request, httplib::Response& response,
                     const httplib::ContentReader& reader) {
  if (!request.is_multipart_form_data()) {
    // A test post is answered with the address even when it is not a multipart form; the other
    // paths need parts and refuse it.
    if (request.path == "/qz5/nettest.php") return response.set_content(masterAddressText, kText);
    return reply(response, kUnsupportedMediaType, "An upload is sent as multipart/form-data.");
  }
  std::vector<LobbyHttpServer::Part> parts;
  switch (LobbyHttpServer::readParts(reader, bodyLimit(request), parts)) {
    case LobbyHttpServer::PartsResult::OK: break;
    case LobbyHttpServer::PartsResult::TOO_LARGE: return reply(response, 413, "The request is too large.");
    case LobbyHttpServer::PartsResult::BAD_NAME:
      return reply(response, 400, "A part name is empty, repeated, too long or not made of letters and digits.");
    case LobbyHttpServer::PartsResult::UNREADABLE: return reply(response, 400, "The request body could not be read.");
  }
  // A multipart test post is read first, so one beyond NETTEST_LIMIT gets 413 and not the address.
  if (request.path == "/qz5/nettest.php") return response.set_content(masterAddressText, kText);
  if (request.path == "/qz5/highscoreupload.php") return storeHighScores(parts, response);
  if (request.path == "/qz5/careerupload.php") return storeCareer(parts, response);
  // Whatever path is left is taken for a crash report, so a new POST path needs its own branch
  // above.
  storeCrashReport(parts, response);
}

void WebSite::storeHighScores(std::vector<LobbyHttpServer::Part>& parts, httplib::Response& response) {
  const LobbyHttpServer::Part* record = findPart(parts, "HSTfile");
  // The exact size matters because rowAt later reads at fixed offsets without checking them. The
  // values inside the record are not examined here.
  if (!record || record->content.size() != HstRecord::STORED_SIZE)
    return reply(response, 400, "No high-score record in the request.");
  int status = 0;
  if (!store("highscores", {{".hst", record->content}}, false, status))
    return reply(response, status, "The high scores could not be stored.");
  response.set_content("Thank you: your high scores have been received.", kText);
}

void WebSite::storeCareer(std::vector<LobbyHttpServer::Part>& parts, httplib::Response& response) {
  const LobbyHttpServer::Part* record = findPart(parts, "PROfile");
  if (!record || record->content.size() != size_t(ContextCareerUpload::RECORD_SIZE))
    return reply(response, 400, "No career record in the request.");
  Files files{{".career", record->content}};
  // The profiles are optional and stored as they come; the career page reads only the .career
  // file.
  if (const LobbyHttpServer::Part* profiles = findPart(parts, "PROdiskfile")) files.push_back({".profiles", profiles->content});
  int status = 0;
  if (!store("careers", files, false, status)) return reply(response, status, "The career could not be stored.");
  response.set_content("Thank you: your career has been received.", kText);
}

// Part names are checked (letters, digits, '_' and '-'), so they serve as file names.
void WebSite::storeCrashReport(std::vector<LobbyHttpServer::Part>& parts, httplib::Response& response) {
  if (parts.empty()) return reply(response, 400, "The crash report is empty.");
  Files files;
  // The contents are moved out, so `parts` must not be used afterwards. Repeated names were
  // refused while reading; two equal ones would overwrite each other in the folder.
  for (auto& part : parts) files.push_back({part.name, std::move(part.content)});
  int status = 0;
  if (!store("crashes", files, true, status)) return reply(response, status, "The crash report could not be stored.");
  response.set_content("Thank you: the crash report has been received.", kText);
}

std::string WebSite::cachedPage(std::string& cache, uint64_t& cacheGeneration,
                                std::string (WebSite::*build)() const) const {
  // Held while building too, so no upload is removed while its files are being read. A `build`
  // function must therefore not take storeLock itself.
  std::lock_guard<std::mutex> hold(storeLock);
  if (cacheGeneration != generation) {
    cache = (this->*build)();
    cacheGeneration = generation;
  }
  // Returned as a copy made under the lock, since another request may replace the cache as soon as
  // it is released.
  return cache;
}

std::string WebSite::highScorePage() const {
  return cachedPage(highScoreCache, highScoreGeneration, &WebSite::buildHighScorePage);
}

std::string WebSite::careerPage() const { return cachedPage(careerCache, careerGeneration, &WebSite::buildCareerPage); }

std::string WebSite::buildHighScorePage() const {
  struct Entry {
    std::string name;
    int32_t score, progress, difficulty;
  };
  std::vector<Entry> entries;
  for (const fs::path& file : filesIn(fs::path(folder) / "highscores", ".hst")) {
    const std::string bytes = readFile(file);
    // The folder may hold a file of another size, and rowAt would read past its end, so the size
    // is checked again here.
    if (bytes.size() != size_t(HstRecord::STORED_SIZE)) continue;
    for (int k = 0; k < HstRecord::ROW_COUNT; ++k)
      if (const HighScoreRow row = rowAt(bytes, k); row.isSigned() && !row.getName().empty())
        entries.push_back({row.getName(), row.score, row.progress, row.difficulty});
  }
  // Stable, so equal scores keep the upload order: 500, 700 and a later 500 become 700, the
  // earlier 500, then the later one.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
  std::string rows = "<table border=\"1\"><tr><th>#</th><th>Name</th><th>Score</th><th>Progress</th><th>Difficulty</th></tr>\n";
  // Ranks simply count on, so equal scores get different ranks.
  int rank = 0;
  for (const Entry& e : entries)
    rows += "<tr><td>" + std::to_string(++rank) + "</td><td>" + escapeHtml(e.name) + "</td><td>" +
            std::to_string(e.score) + "</td><td>" +
            (e.progress == HighScoreRow::PROGRESS_WON ? std::string("won") : std::to_string(e.progress)) +
            "</td><td>" + std::to_string(e.difficulty) + "</td></tr>\n";
  return page("QZ5 high scores", rows + "</table>\n");
}

std::string WebSite::buildCareerPage() const {
  std::map<std::string, std::string> newest;  // name -> record; later uploads replace earlier ones
  for (const fs::path& file : filesIn(fs::path(folder) / "careers", ".career")) {
    const std::string bytes = readFile(file);
    if (bytes.size() != size_t(ContextCareerUpload::RECORD_SIZE)) continue;
    // Files come oldest first, so the last assignment for a name is its newest upload. The map
    // also sets the order of the rows, which is by name and not by score.
    newest[fixedText(bytes, kCareerName, 16)] = bytes;
  }
  std::string rows = "<table border=\"1\"><tr><th>Name</th><th>Score</th><th>Play time (s)</th><th>Medals</th></tr>\n";
  for (const auto& [name, bytes] : newest) {
    // The score is stored in two parts: 2 billions and a remainder of 345 give 2000000345. The sum
    // is 64 bits wide because 5 billions would already overflow 32.
    const uint64_t score = uint64_t(le32(bytes, kCareerBillions)) * 1000000000ull + le32(bytes, kCareerScore);
    uint64_t medals = 0;
    // Thirteen 32-bit counts lie side by side, from offset 208 to 256, so a record must have at
    // least 260 bytes.
    for (size_t m = 0; m < kMedalCount; ++m) medals += le32(bytes, kCareerMedals + 4 * m);
    rows += "<tr><td>" + escapeHtml(name) + "</td><td>" + std::to_string(score) + "</td><td>" +
            std::to_string(int32_t(le32(bytes, kCareerPlayTime))) + "</td><td>" + std::to_string(medals) + "</td></tr>\n";
  }
  return page("QZ5 careers", rows + "</table>\n");
}
