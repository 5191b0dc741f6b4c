#include "WebSite.h"

// The game's headers first: httplib's socket headers define macros that its names share.
#include "frontend/HighScoreRow.h"
#include "frontend/HstRecord.h"
#include "online/ContextCareerUpload.h"

#include <httplib.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr char kHtml[] = "text/html; charset=windows-1252";
constexpr char kText[] = "text/plain";

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><title>" + escapeHtml(title) + "</title></head><body><h1>" +
         escapeHtml(title) + "</h1>\n" + body + "</body></html>\n";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Regular files of a folder, oldest name first (names begin with their upload time).
std::vector<fs::path> filesIn(const fs::path& folder, const std::string& suffix) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file() && entry.path().string().ends_with(suffix)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
  return v;
}

std::string fixedText(const std::string& bytes, size_t at, size_t size) {
  const std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

// High-score rows of a settings record image (see HstRecord and HighScoreRow), read field by
// field: HstRecord itself needs the game's file manager.
constexpr size_t kFirstRow = 88;
HighScoreRow rowAt(const std::string& image, int k) {
  const size_t at = kFirstRow + size_t(k) * HighScoreRow::STORED_SIZE;
  HighScoreRow row{};
  std::memcpy(row.tag, image.data() + at, HighScoreRow::TAG_SIZE);
  std::memcpy(row.name, image.data() + at + 16, HighScoreRow::NAME_SIZE);
  row.score = int32_t(le32(image, at + 32));
  row.progress = int32_t(le32(image, at + 36));
  row.difficulty = int32_t(le32(image, at + 40));
  row.padding = int32_t(le32(image, at + 44));
  row.time = int64_t(uint64_t(le32(image, at + 48)) | uint64_t(le32(image, at + 52)) << 32);
  return row;
}

// Career record fields (see ContextCareerUpload).
constexpr size_t kCareerName = 104, kCareerScore = 124, kCareerBillions = 128, kCareerPlayTime = 132,
                 kCareerMedals = 208, kMedalCount = 13;
}  // namespace

WebSite::WebSite(std::string folder, std::string masterAddressText)
    : folder(std::move(folder)), masterAddressText(std::move(masterAddressText)) {
  for (const char* kind : {"highscores", "careers", "crashes"}) fs::create_directories(fs::path(this->folder) / kind);
}

std::string WebSite::newUploadPath(const std::string& kind, const std::string& suffix) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
  char name[96];
  std::snprintf(name, sizeof name, "%s-%06d%s", stamp, ++uploads, suffix.c_str());
  return (fs::path(folder) / kind / name).string();
}

// Written to a temporary name and renamed, so a table never reads half a file.
bool WebSite::writeFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  return !error;
}

void WebSite::install(httplib::Server& server) {
  auto nettest = [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(masterAddressText, kText);
  };
  server.Get("/qz5/nettest.php", nettest);
  server.Post("/qz5/nettest.php", nettest);
  server.Post("/qz5/highscoreupload.php",
              [this](const httplib::Request& q, httplib::Response& r) { storeHighScores(q, r); });
  server.Post("/qz5/careerupload.php", [this](const httplib::Request& q, httplib::Response& r) { storeCareer(q, r); });
  server.Post("/qz5/crashreport.php",
              [this](const httplib::Request& q, httplib::Response& r) { storeCrashReport(q, r); });
  server.Get("/qz5/highscoretable.php",
             [this](const httplib::Request&, httplib::Response& r) { r.set_content(highScorePage(), kHtml); });
  server.Get("/qz5/careertable.php",
             [this](const httplib::Request&, httplib::Response& r) { r.set_content(careerPage(), kHtml); });
  server.Get("/qz5/onlinehelp.php", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(page("QZ5 online help", "<p>This server matches internet games and keeps uploaded high scores "
                                          "and careers.</p>"),
                  kHtml);
  });
  server.Get("/", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(page("QZ5", "<p><a href=\"/qz5/highscoretable.php\">High scores</a> &middot; "
                              "<a href=\"/qz5/careertable.php\">Careers</a></p>"),
                  kHtml);
  });
}

void WebSite::storeHighScores(const httplib::Request& request, httplib::Response& response) {
  if (!request.has_file("HSTfile") || request.get_file_value("HSTfile").content.size() != HstRecord::STORED_SIZE) {
    response.status = 400;
    return response.set_content("No high-score record in the request.", kText);
  }
  if (!writeFile(newUploadPath("highscores", ".hst"), request.get_file_value("HSTfile").content)) {
    response.status = 500;
    return response.set_content("The high scores could not be stored.", kText);
  }
  response.set_content("Thank you: your high scores have been received.", kText);
}

void WebSite::storeCareer(const httplib::Request& request, httplib::Response& response) {
  if (!request.has_file("PROfile") ||
      request.get_file_value("PROfile").content.size() != size_t(ContextCareerUpload::RECORD_SIZE)) {
    response.status = 400;
    return response.set_content("No career record in the request.", kText);
  }
  const std::string base = newUploadPath("careers", "");
  bool bStored = writeFile(base + ".career", request.get_file_value("PROfile").content);
  if (request.has_file("PROdiskfile")) bStored = writeFile(base + ".profiles", request.get_file_value("PROdiskfile").content) && bStored;
  if (!bStored) {
    response.status = 500;
    return response.set_content("The career could not be stored.", kText);
  }
  response.set_content("Thank you: your career has been received.", kText);
}

void WebSite::storeCrashReport(const httplib::Request& request, httplib::Response& response) {
  if (request.files.empty()) {
    response.status = 400;
    return response.set_content("The crash report is empty.", kText);
  }
  const fs::path report = newUploadPath("crashes", "");
  fs::create_directories(report);
  for (const auto& [name, part] : request.files) {
    std::string safe = name;
    for (char& c : safe)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    writeFile((report / safe).string(), part.content);
  }
  response.set_content("Thank you: the crash report has been received.", kText);
}

std::string WebSite::highScorePage() const {
  struct Entry {
    std::string name;
    int32_t score, progress, difficulty;
  };
  std::vector<Entry> entries;
  for (const fs::path& file : filesIn(fs::path(folder) / "highscores", ".hst")) {
    const std::string bytes = readFile(file);
    if (bytes.size() != size_t(HstRecord::STORED_SIZE)) continue;
    for (int k = 0; k < HstRecord::ROW_COUNT; ++k)
      if (const HighScoreRow row = rowAt(bytes, k); row.isSigned() && !row.getName().empty())
        entries.push_back({row.getName(), row.score, row.progress, row.difficulty});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.score > b.score; });
  std::string rows = "<table border=\"1\"><tr><th>#</th><th>Name</th><th>Score</th><th>Progress</th><th>Difficulty</th></tr>\n";
  int rank = 0;
  for (const Entry& e : entries)
    rows += "<tr><td>" + std::to_string(++rank) + "</td><td>" + escapeHtml(e.name) + "</td><td>" +
            std::to_string(e.score) + "</td><td>" +
            (e.progress == HighScoreRow::PROGRESS_WON ? std::string("won") : std::to_string(e.progress)) +
            "</td><td>" + std::to_string(e.difficulty) + "</td></tr>\n";
  return page("QZ5 high scores", rows + "</table>\n");
}

std::string WebSite::careerPage() const {
  std::map<std::string, std::string> newest;  // name -> record; later uploads replace earlier ones
  for (const fs::path& file : filesIn(fs::path(folder) / "careers", ".career")) {
    const std::string bytes = readFile(file);
    if (bytes.size() != size_t(ContextCareerUpload::RECORD_SIZE)) continue;
    newest[fixedText(bytes, kCareerName, 16)] = bytes;
  }
  std::string rows = "<table border=\"1\"><tr><th>Name</th><th>Score</th><th>Play time (s)</th><th>Medals</th></tr>\n";
  for (const auto& [name, bytes] : newest) {
    const uint64_t score = uint64_t(le32(bytes, kCareerBillions)) * 1000000000ull + le32(bytes, kCareerScore);
    uint64_t medals = 0;
    for (size_t m = 0; m < kMedalCount; ++m) medals += le32(bytes, kCareerMedals + 4 * m);
    rows += "<tr><td>" + escapeHtml(name) + "</td><td>" + std::to_string(score) + "</td><td>" +
            std::to_string(int32_t(le32(bytes, kCareerPlayTime))) + "</td><td>" + std::to_string(medals) + "</td></tr>\n";
  }
  return page("QZ5 careers", rows + "</table>\n");
}
