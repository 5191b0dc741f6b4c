/*
 * Runs uploads against a local HTTP server and checks the bytes sent, the outcome drawn from the
 * reply, the wording of failures and the lifetime of a running upload. A test creates an upload,
 * adds parts if it has any, starts it and polls until a final status; only then does it read the
 * texts and reply lines, since the request runs on a worker thread. Parts decide the method: with
 * them the request is a POST, without them a GET. The worker shares ownership of the upload, so
 * dropping the caller's pointer does not end its life mid-request.
 */
#include "online/HttpUpload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/StringHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "platform/inet/WinInet.h"
#include "support/HttpTestServer.h"
#include "support/TestEngine.h"

namespace {
// Multipart puts two dashes before the boundary at each delimiter, so the 27 dashes of the
// header's boundary become 29 here.
const std::string kDelimiter = std::string(29, '-') + "7d33992b80330";
const std::string kHeaders =
    "Accept: */*\r\n"
    "Content-Type: multipart/form-data; boundary=" + std::string(27, '-') + "7d33992b80330\r\n"
    "Pragma: no-cache\r\n";

// Polls until the uploader reports a final status (at most 20 s); returns it.
int waitForEnd(HttpUpload& upload) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = upload.poll();
    // A final status has to be caught on the poll that returns it: the next poll already says
    // idle, so a second wait on the same upload would run into the time limit.
    if (status == HttpUpload::STATUS_FAILED || status == HttpUpload::STATUS_DONE) return status;
    std::this_thread::yield();
  }
  return -1;
}

// The 2 keeps the line break of the last header, so that header too can be searched for with its
// line ending; the body below skips all 4 bytes of the blank line.
std::string headersOf(const std::string& request) { return request.substr(0, request.find("\r\n\r\n") + 2); }
std::string bodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }
}  // namespace

TEST(HttpUploadTest, PostCarriesThePartsByteForByte) {
  HttpTestServer server(HttpTestServer::replyOf(200, "OK"));
  auto upload = HttpUpload::create(server.host(), "/qz5/careerupload.php");
  upload->addPart("gameName", "", "QZ5", 3);
  // A zero byte, a line break, a byte above 127 and dashes like a delimiter's: all could upset
  // code that treats a part as text. The length 6 is given because the zero would otherwise end
  // the string at once.
  const std::string binary("\0\r\n\xff--", 6);
  upload->addPart("profile", "QZ5.pro", binary.data(), uint32_t(binary.size()));
  upload->start();
  ASSERT_EQ(waitForEnd(*upload), HttpUpload::STATUS_DONE);

  std::string request = server.request();
  // A line break comes before the first delimiter too. The part added with an empty file name gets
  // neither a filename nor a content type, and its value follows the blank line directly.
  std::string expectedBody = "\r\n" + kDelimiter + "\r\n" +
                             "Content-Disposition: form-data; name=\"gameName\"\r\n\r\nQZ5" +
                             "\r\n" + kDelimiter + "\r\n" +
                             "Content-Disposition: form-data; name=\"profile\"; filename=\"QZ5.pro\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" + binary +
                             "\r\n" + kDelimiter + "--\r\n";
  EXPECT_EQ(bodyOf(request), expectedBody);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(upload->body), upload->bodyLength), expectedBody);
  std::string headers = headersOf(request);
  EXPECT_EQ(headers.rfind("POST /qz5/careerupload.php HTTP/1.1\r\n", 0), 0u) << headers;
  EXPECT_EQ(kHeaders.size(), 117u);
  for (const std::string& line : {std::string("Accept: */*\r\n"), kHeaders.substr(13, 86),
                                  std::string("Pragma: no-cache\r\n"), std::string("User-Agent: QZ5\r\n"),
                                  "Content-Length: " + std::to_string(expectedBody.size()) + "\r\n"})
    EXPECT_NE(headers.find(line), std::string::npos) << line;
  // An Expect header would have the client wait for the server's go-ahead before it sends the
  // body.
  EXPECT_EQ(headers.find("Expect:"), std::string::npos);
  // The closing delimiter is 2 bytes of line break, 29 dashes, 13 characters, 2 more dashes and 2
  // bytes of line break: 48.
  EXPECT_EQ(std::string("\r\n" + kDelimiter + "--\r\n").size(), 48u);
}

TEST(HttpUploadTest, WithoutPartsTheRequestIsAGetWithoutBody) {
  HttpTestServer server(HttpTestServer::replyOf(200, ""));
  auto upload = HttpUpload::create(server.host(), "/qz5/nettest.php");
  upload->start();
  ASSERT_EQ(waitForEnd(*upload), HttpUpload::STATUS_DONE);
  EXPECT_EQ(upload->body, nullptr);
  std::string request = server.request();
  EXPECT_EQ(request.rfind("GET /qz5/nettest.php HTTP/1.1\r\n", 0), 0u) << request;
  // The multipart content type is sent even though this request has no body.
  EXPECT_NE(request.find(kHeaders.substr(13, 86)), std::string::npos);
  EXPECT_EQ(bodyOf(request), "");
  EXPECT_TRUE(upload->replyLines.empty());
}

TEST(HttpUploadTest, ReplyStatusDecidesTheOutcomeAndTheReplyIsCutIntoLines) {
  // Codes 200 and 299 succeed, while 199 just below them fails like 404 and 500. An empty line
  // within the reply is kept, but a line break at its end starts no further line: "a\n\nb\n" gives
  // "a", "" and "b". Control bytes are dropped, not replaced by spaces, except that \x1e stays
  // when a braced group follows it.
  struct Case {
    int code;
    std::string body;
    int wantStatus;
    std::string wantText;
    std::vector<std::string> wantLines;
  } cases[] = {
      {200, "a\r\nb", HttpUpload::STATUS_DONE, "", {"a", "b"}},
      {200, "a\n\nb\n", HttpUpload::STATUS_DONE, "", {"a", "", "b"}},
      {200, "", HttpUpload::STATUS_DONE, "", {}},
      {299, "fine", HttpUpload::STATUS_DONE, "", {"fine"}},
      // Lines are cleaned of control bytes (the raw reply keeps them).
      {200, std::string("x\0y\nz", 5), HttpUpload::STATUS_DONE, "", {"xy", "z"}},
      {200, "x\x1ey\tz\x1e{00ff00}!", HttpUpload::STATUS_DONE, "", {"xyz\x1e{00ff00}!"}},
      {404, "missing", HttpUpload::STATUS_FAILED, "Failed with HTTP status code 404", {}},
      {500, "", HttpUpload::STATUS_FAILED, "Failed with HTTP status code 500", {}},
      {199, "", HttpUpload::STATUS_FAILED, "Failed with HTTP status code 199", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    HttpTestServer server(HttpTestServer::replyOf(c.code, c.body));
    auto upload = HttpUpload::create(server.host(), "/qz5/test.php");
    upload->addPart("a", "", "1", 1);
    upload->start();
    EXPECT_EQ(waitForEnd(*upload), c.wantStatus);
    EXPECT_EQ(upload->statusText, c.wantText);
    EXPECT_EQ(upload->replyLines, c.wantLines);
    if (c.wantStatus == HttpUpload::STATUS_DONE) {
      EXPECT_EQ(upload->reply, c.body);
    }
    // A final status is reported once.
    EXPECT_EQ(upload->poll(), HttpUpload::STATUS_IDLE);
  }
}

// A hostile or broken server cannot make the game hold an unbounded reply: past the limit the
// reply fails to read, and the request ends as failed.
TEST(HttpUploadTest, AReplyLongerThanTheLimitFails) {
  // The limit itself is still allowed; one byte more is the smallest reply that fails.
  const struct {
    size_t size;
    int wantStatus;
  } cases[] = {{wininet::MAX_REPLY_SIZE, HttpUpload::STATUS_DONE},
               {wininet::MAX_REPLY_SIZE + 1, HttpUpload::STATUS_FAILED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    HttpTestServer server(HttpTestServer::replyOf(200, std::string(c.size, 'r')));
    auto upload = HttpUpload::create(server.host(), "/x");
    upload->start();
    ASSERT_EQ(waitForEnd(*upload), c.wantStatus);
    EXPECT_LE(upload->reply.size(), wininet::MAX_REPLY_SIZE);
    if (c.wantStatus == HttpUpload::STATUS_DONE) {
      EXPECT_EQ(upload->reply.size(), c.size);
      // The reply has no line break, so it is a single line however long it is.
      EXPECT_EQ(upload->replyLines.size(), 1u);
    } else {
      // The text names code 200 because the server did answer well; it was reading the reply that
      // failed.
      EXPECT_EQ(upload->statusText, "Failed with HTTP status code 200");
      EXPECT_TRUE(upload->replyLines.empty());
    }
  }
}

TEST(HttpUploadTest, RefusedConnectionFails) {
  auto upload = HttpUpload::create("127.0.0.1:" + std::to_string(HttpTestServer::closedPort()), "/x");
  // Before start there is nothing to report, so an upload that was never started polls as idle.
  EXPECT_EQ(upload->poll(), HttpUpload::STATUS_IDLE);
  upload->start();
  ASSERT_EQ(waitForEnd(*upload), HttpUpload::STATUS_FAILED);
  // The error is printed as eight hex digits, so 0x2efd shows as 00002efd.
  EXPECT_EQ(upload->statusText, "Could not send request (error 00002efd)");
  EXPECT_EQ(upload->poll(), HttpUpload::STATUS_IDLE);
}

// A failure reaches the player in the current language: the text table's row, with the error or
// status code. Without an engine the texts are the English ones.
TEST(HttpUploadTest, FailuresAreWordedInThePlayersLanguage) {
  TestEngine engine;
  // Lends the engine a language table for this test. It is declared after the engine and so
  // destroyed before it, which clears the pointer while the engine still stands and before the
  // table is gone.
  struct EngineLanguage {
    EngineLanguage() { qov->language = &table; }
    ~EngineLanguage() { qov->language = nullptr; }
    Language table;
  } engineLanguage;
  Language& language = engineLanguage.table;
  // The expected texts hold one byte for each accented letter, not UTF-8. Literals are split where
  // a hex digit follows an escape: "\xF3" "digo" in one piece would take the d into the escape.
  const struct {
    int language;
    const char* refused;   // "" where the text is in the language's own script
    const char* notFound;
  } cases[] = {
      {Language::ENGLISH, "Could not send request (error 00002efd)", "Failed with HTTP status code 404"},
      {Language::FRENCH, "Impossible d'envoyer la requ\xEAte (erreur 00002efd)",
       "\xC9" "chec avec le code d'\xE9tat HTTP 404"},
      {Language::GERMAN, "Anfrage konnte nicht gesendet werden (Fehler 00002efd)",
       "Fehlgeschlagen mit HTTP-Statuscode 404"},
      {Language::ITALIAN, "Impossibile inviare la richiesta (errore 00002efd)",
       "Non riuscito con il codice di stato HTTP 404"},
      {Language::SPANISH, "No se pudo enviar la solicitud (error 00002efd)",
       "Error con el c\xF3" "digo de estado HTTP 404"},
      {Language::JAPANESE, "", ""},
      {Language::KOREAN, "", ""},
      {Language::POLISH, "Nie mo\xBF" "na wys\xB3" "a\xE6 \xBF\xB9" "dania (b\xB3\xB9" "d 00002efd)",
       "Niepowodzenie, kod stanu HTTP 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // Set before either upload starts, so that both failures are worded in this case's language.
    language.setCurrentLanguage(c.language);
    auto refused = HttpUpload::create("127.0.0.1:" + std::to_string(HttpTestServer::closedPort()), "/x");
    refused->start();
    ASSERT_EQ(waitForEnd(*refused), HttpUpload::STATUS_FAILED);
    HttpTestServer missing(HttpTestServer::replyOf(404, "missing"));  // one request per server
    auto notFound = HttpUpload::create(missing.host(), "/x");
    notFound->start();
    ASSERT_EQ(waitForEnd(*notFound), HttpUpload::STATUS_FAILED);
    EXPECT_EQ(refused->statusText, stringFormat(language.get(TextId::HTTPSENDFAILED), 0x2efdu));
    EXPECT_EQ(notFound->statusText, stringFormat(language.get(TextId::HTTPSTATUSFAILED), 404));
    // Without a fixed text, the code must still appear in the message, and the refusal must differ
    // from the English row, so that a fallback to English does not pass.
    if (*c.refused) {
      EXPECT_EQ(refused->statusText, c.refused);
      EXPECT_EQ(notFound->statusText, c.notFound);
    } else {
      EXPECT_NE(refused->statusText.find("00002efd"), std::string::npos) << refused->statusText;
      EXPECT_NE(refused->statusText, cases[0].refused);
      EXPECT_NE(notFound->statusText.find("404"), std::string::npos) << notFound->statusText;
    }
  }
}

TEST(HttpUploadTest, DroppedRunningUploadEndsAndIsFreedByItsWorker) {
  HttpTestServer server(HttpTestServer::replyOf(200, "late"), true);
  auto upload = HttpUpload::create(server.host(), "/x");
  std::weak_ptr<HttpUpload> watch = upload;
  upload->start();
  // The request has arrived and its reply is held back, so the upload is surely running when it is
  // dropped.
  EXPECT_NE(server.request(), "");
  EXPECT_EQ(upload->poll(), HttpUpload::STATUS_RUNNING);
  upload.reset();  // the owner screen goes away mid-request
  // The caller's pointer is gone, so what keeps the object alive now is the worker's own
  // reference.
  EXPECT_FALSE(watch.expired());
  server.release();
  // The worker lets go on its own thread at a moment the test cannot know, hence the polling with
  // a limit.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!watch.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(watch.expired());
}

TEST(HttpUploadTest, CancelStopsAWaitingRequest) {
  HttpTestServer server(HttpTestServer::replyOf(200, "never read"), true);
  auto upload = HttpUpload::create(server.host(), "/x");
  upload->start();
  EXPECT_NE(server.request(), "");
  upload->cancel();
  // A cancel has no final status of its own: it ends as a failure, told from a refused connection
  // by the error code 2ef1 instead of 2efd.
  ASSERT_EQ(waitForEnd(*upload), HttpUpload::STATUS_FAILED);
  EXPECT_EQ(upload->statusText, "Could not send request (error 00002ef1)");
  // The server may answer only now, so the end seen above came from the cancel and not from a
  // reply.
  server.release();
}
