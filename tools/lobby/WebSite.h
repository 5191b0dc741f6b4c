#pragma once
// The stand-in web server's pages and uploads, served by LobbyHttpServer:
//   /qz5/nettest.php             the master server's address, "a.b.c.d:port" (any method)
//   /qz5/highscoreupload.php     stores the part "HSTfile" (the settings record with the table)
//   /qz5/careerupload.php        stores the parts "PROfile" (career record) and "PROdiskfile"
//   /qz5/crashreport.php         stores every part of the report in a folder of its own
//   /qz5/highscoretable.php      the best scores of every stored high-score upload, as a page
//   /qz5/careertable.php         the newest career of every player, as a page
//   /, /qz5/onlinehelp.php       short pages
// Uploads are kept under `folder`/highscores, /careers and /crashes. An upload is answered as
// received only once it is stored; an upload that is not multipart/form-data is answered 415,
// one without the expected part or with a bad part name (see LobbyHttpServer::readParts) 400,
// and neither stores anything. An upload that
// cannot be written for want of descriptors or memory is answered 503 (try again later), for
// want of disk 507.
//
// Bounds: each path takes a body of at most its own size (bodyLimit); the uploads stay within
// `diskQuota` bytes, the oldest crash reports going first to make room, then the oldest uploads
// of the same kind (507 when it still does not fit); at most
// `tableUploads` high-score and career uploads each are kept, the oldest going first, so the
// tables stay bounded. The pages are built again only after an upload.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LobbyHttpServer.h"

struct WebSiteLimits {
  uint64_t diskQuota = 256ull << 20;
  size_t crashReportLimit = 4u << 20;
  size_t tableUploads = 1000;
};

class WebSite {
public:
  using Limits = WebSiteLimits;
  static constexpr size_t NETTEST_LIMIT = 4 << 10;
  static constexpr size_t HIGHSCORE_LIMIT = 64 << 10;
  static constexpr size_t CAREER_LIMIT = 1 << 20;

  // Makes `folder` and the folders of the uploads in it; false with the reason when one cannot
  // be made or is not a folder the lobby may write in.
  static bool makeFolders(const std::string& folder, std::string& error);
  // `folder` as makeFolders left it.
  WebSite(std::string folder, std::string masterAddressText, Limits limits = Limits());

  // Installs the routes on `server`.
  void install(LobbyHttpServer& server);
  // The largest body the request's path takes (0: none).
  size_t bodyLimit(const httplib::Request& request) const;

  std::string highScorePage() const;
  std::string careerPage() const;
  uint64_t diskUsed() const;

private:
  using Files = std::vector<std::pair<std::string, std::string>>;  // name in the upload, bytes
  void upload(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);
  void storeHighScores(std::vector<LobbyHttpServer::Part>& parts, httplib::Response& response);
  void storeCareer(std::vector<LobbyHttpServer::Part>& parts, httplib::Response& response);
  void storeCrashReport(std::vector<LobbyHttpServer::Part>& parts, httplib::Response& response);
  // Stores the files as one upload of `kind`, within the quota; false when not stored.
  bool store(const std::string& kind, const Files& files, bool bFolder, int& status);
  bool makeRoom(const std::string& kind, uint64_t bytes);
  bool removeOldest(const std::string& kind);
  // A new file or folder name in `kind`'s folder (upload time and a counter).
  std::string newUploadPath(const std::string& kind);
  // 0, or the errno of the step that failed.
  static int writeFile(const std::string& path, const std::string& bytes);
  void scan();
  std::string cachedPage(std::string& cache, uint64_t& cacheGeneration, std::string (WebSite::*build)() const) const;
  std::string buildHighScorePage() const;
  std::string buildCareerPage() const;

  std::string folder;
  std::string masterAddressText;
  Limits limits;
  mutable std::mutex storeLock;  // the folders, the usage and the pages
  uint64_t used = 0;
  uint64_t generation = 1;  // of the stored uploads
  int uploads = 0;
  mutable std::string highScoreCache, careerCache;
  mutable uint64_t highScoreGeneration = 0, careerGeneration = 0;
};
