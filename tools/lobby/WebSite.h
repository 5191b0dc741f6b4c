#pragma once
// The stand-in web server's pages and uploads, over cpp-httplib:
//   /qz5/nettest.php             the master server's address, "a.b.c.d:port" (any method)
//   /qz5/highscoreupload.php     stores the part "HSTfile" (the settings record with the table)
//   /qz5/careerupload.php        stores the parts "PROfile" (career record) and "PROdiskfile"
//   /qz5/crashreport.php         stores every part of the report in a folder of its own
//   /qz5/highscoretable.php      the best scores of every stored high-score upload, as a page
//   /qz5/careertable.php         the newest career of every player, as a page
//   /, /qz5/onlinehelp.php       short pages
// Uploads are kept under `folder`/highscores, /careers and /crashes; a request without the
// expected part is answered 400 and stores nothing.
#include <atomic>
#include <string>

namespace httplib {
class Server;
class Request;
class Response;
}  // namespace httplib

class WebSite {
public:
  WebSite(std::string folder, std::string masterAddressText);

  // Installs the routes on `server`.
  void install(httplib::Server& server);

  std::string highScorePage() const;
  std::string careerPage() const;

private:
  void storeHighScores(const httplib::Request& request, httplib::Response& response);
  void storeCareer(const httplib::Request& request, httplib::Response& response);
  void storeCrashReport(const httplib::Request& request, httplib::Response& response);
  // A new file name in `kind`'s folder, unique in this run.
  std::string newUploadPath(const std::string& kind, const std::string& suffix);
  static bool writeFile(const std::string& path, const std::string& bytes);

  std::string folder;
  std::string masterAddressText;
  std::atomic<int> uploads{0};
};
