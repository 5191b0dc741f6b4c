/*
 * Builds a multipart body in memory, sends it through WinInet on a detached thread and hands the
 * outcome back through one atomic status. The owner calls addPart for each field, then start,
 * which closes the body and launches run; after that the body belongs to the worker. run ends
 * through finish or fail, which publish the reply or the error code with a release store, and poll
 * picks them up with an acquire load on the owner's thread.
 */
#include "online/HttpUpload.h"

#include <cstring>
#include <system_error>
#include <thread>

#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/RemoteText.h"
#include "platform/inet/WinInet.h"
#include "platform/inet/WorkerPriority.h"

using namespace wininet;

namespace {
constexpr char kAgent[] = "QZ5";
constexpr char kHeaders[] =
    "Accept: */*\r\n"
    "Content-Type: multipart/form-data; boundary=---------------------------7d33992b80330\r\n"
    "Pragma: no-cache\r\n";
// Catches an accidental edit of the header text at compile time. The boundary named in it has to
// match kDelimiter without its first two dashes.
static_assert(sizeof(kHeaders) - 1 == 117);
constexpr char kDelimiter[] = "-----------------------------7d33992b80330";  // boundary + "--"
constexpr uint32_t CHUNK_SIZE = 4095;
}  // namespace

std::shared_ptr<HttpUpload> HttpUpload::create(const std::string& host, const std::string& path) {
  return std::make_shared<HttpUpload>(host, path);
}

HttpUpload::HttpUpload(const std::string& host_, const std::string& path_)
    : host(host_), path(path_) {}

HttpUpload::~HttpUpload() { delete[] body; }

// Each part opens with a line break, which ends the data of the part before it, so data goes in
// unchanged and needs no line end of its own. An empty line separates header and data. Call this
// before start, because start appends the closing delimiter.
void HttpUpload::addPart(const std::string& name, const std::string& filename, const void* data,
                         uint32_t length) {
  std::string header = std::string("\r\n") + kDelimiter + "\r\n" +
                       "Content-Disposition: form-data; name=\"" + name + "\"";
  if (!filename.empty())
    header += "; filename=\"" + filename + "\"\r\nContent-Type: application/octet-stream";
  header += "\r\n\r\n";
  appendBody(header.data(), static_cast<uint32_t>(header.size()));
  appendBody(data, length);
}

// Reallocates to the exact new size on each call, which suits a few parts rather than many small
// pieces. A zero length skips the copy, so bytes is not read then.
void HttpUpload::appendBody(const void* bytes, uint32_t length) {
  uint8_t* grown = new uint8_t[size_t(bodyLength) + length];
  if (bodyLength) std::memcpy(grown, body, bodyLength);
  if (length) std::memcpy(grown + bodyLength, bytes, length);
  delete[] body;
  body = grown;
  bodyLength += length;
}

void HttpUpload::start() {
  if (body) {
    std::string closing = std::string("\r\n") + kDelimiter + "--\r\n";
    appendBody(closing.data(), static_cast<uint32_t>(closing.size()));
  }
  // Set before the thread exists, so that a poll right after start cannot read idle.
  status.store(STATUS_RUNNING, std::memory_order_release);
  // The worker holds its own reference when the owner holds the uploader through create().
  std::shared_ptr<HttpUpload> self = weak_from_this().lock();
  // The raw pointer also serves an uploader that no shared_ptr owns. self is then empty, and the
  // owner must keep the object alive until the worker has ended.
  HttpUpload* upload = this;
  try {
    std::thread([self, upload] {
      wininet::RaiseCallingThreadPriority();  // one step above normal where allowed
      upload->run();
    }).detach();
  } catch (const std::system_error& e) {
    fail(TextId::HTTPTHREADFAILED, uint32_t(e.code().value()));
  }
}

void HttpUpload::finish(int32_t finalStatus) {
  status.store(finalStatus, std::memory_order_release);
}

void HttpUpload::run() {
  status.store(STATUS_RUNNING, std::memory_order_release);
  HINTERNET session = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) {
    return fail(TextId::HTTPSESSIONFAILED, GetLastError());
  }
  InternetSetAbortFlag(session, &bCancelled);
  HINTERNET connection = InternetConnectA(session, host.c_str(), INTERNET_DEFAULT_PORT, nullptr,
                                          nullptr, INTERNET_SERVICE_HTTP, 0, 1);
  if (!connection) {
    // The error is read before the handles are closed, since closing them may replace the thread's
    // last error.
    const uint32_t error = GetLastError();
    InternetCloseHandle(session);
    return fail(TextId::HTTPCONNECTFAILED, error);
  }
  HINTERNET request =
      HttpOpenRequestA(connection, body ? "POST" : "GET", path.c_str(), nullptr, nullptr, nullptr,
                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 1);
  auto closeAll = [&] {
    if (request) InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
  };
  if (!request) {
    const uint32_t error = GetLastError();
    closeAll();
    return fail(TextId::HTTPREQUESTFAILED, error);
  }
  if (!HttpSendRequestA(request, kHeaders, sizeof(kHeaders) - 1, body, bodyLength)) {
    const uint32_t error = GetLastError();
    closeAll();
    return fail(TextId::HTTPSENDFAILED, error);
  }

  char buffer[CHUNK_SIZE + 1];
  // One byte less than the buffer holds, which leaves room for the zero written after the status
  // text.
  uint32_t length = CHUNK_SIZE;
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr)) {
    const uint32_t error = GetLastError();
    closeAll();
    return fail(TextId::HTTPQUERYFAILED, error);
  }
  buffer[length] = 0;
  int code = stringToInt(buffer);
  // Any 2xx code counts as success; a 404, for instance, ends as failed with 404 as its number.
  if (code < 200 || code > 299) {
    closeAll();
    return fail(TextId::HTTPSTATUSFAILED, uint32_t(code));
  }

  for (;;) {
    uint32_t read = 0;
    if (!InternetReadFile(request, buffer, CHUNK_SIZE, &read)) {
      closeAll();
      return fail(TextId::HTTPSTATUSFAILED, uint32_t(code));
    }
    if (read == 0) break;
    reply.append(buffer, read);  // by length: a zero byte does not cut the chunk
  }
  // Lines are cut from a copy, because reply has to stay whole for ContextNetTest, which parses it
  // as one text.
  std::string rest = reply;
  while (!rest.empty()) replyLines.push_back(RemoteText::cleaned(cutFirstLine(rest)));
  closeAll();
  finish(STATUS_DONE);
}

// Text id and code must be stored before finish, whose release store makes them visible to poll.
// No text is looked up here, as this may run on the worker.
void HttpUpload::fail(int textId, uint32_t code) {
  failureTextId = textId;
  failureCode = code;
  finish(STATUS_FAILED);
}

std::string HttpUpload::failureMessage() const {
  const bool bLanguage = qov && qov->language && qov->language->currentLanguage >= 0;
  const char* format = bLanguage ? qov->language->get(failureTextId) : textTable[Language::ENGLISH][failureTextId];
  // The status code is a signed number, the error codes are eight hexadecimal digits.
  if (failureTextId == TextId::HTTPSTATUSFAILED) return stringFormat(format, int32_t(failureCode));
  return stringFormat(format, failureCode);
}

// The acquire load pairs with the store in finish, so reply, replyLines and the failure fields are
// complete once a final status is seen. Resetting to idle makes the next call return 0, so a
// caller has to act on the final value at once.
int HttpUpload::poll() {
  int32_t value = status.load(std::memory_order_acquire);
  if (value == STATUS_FAILED) statusText = failureMessage();
  if (value == STATUS_FAILED || value == STATUS_DONE)
    status.store(STATUS_IDLE, std::memory_order_relaxed);
  return value;
}
