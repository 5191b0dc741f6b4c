/*
 * Performs plain HTTP exchanges through libcurl's blocking easy interface. Opening a connection or
 * a request only records its settings in a handle that points to its parent; no network traffic
 * happens until the send. The send walks the parent links to gather host, agent, time-outs and
 * abort flag, then blocks until the transfer ends, with callbacks filling the request's memory.
 * Status queries and reads afterwards use only that memory. Handles carry no lock, so one request
 * must not be used by two threads at once.
 */
#include "platform/inet/WinInet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace wininet {

// One struct serves all three levels; kind tells which group of fields counts, and the entry
// points check it before using a handle. The parent link is a plain pointer that owns nothing.
struct InternetHandle {
  enum Kind { SESSION, CONNECTION, REQUEST };
  explicit InternetHandle(Kind k) : kind(k) {}
  Kind kind;
  InternetHandle* parent = nullptr;
  // Session
  std::string agent;
  // Borrowed from the caller: it must stay alive as long as a transfer of this session may run.
  const std::atomic<bool>* abortFlag = nullptr;
  // Both time-outs are long because libcurl's variadic option call expects exactly that type.
  long connectTimeout = 30;
  long stallTimeout = 60;
  // Connection
  std::string host;
  uint16_t port = 0;
  // Request
  std::string verb, path;
  long statusCode = 0;
  std::vector<char> reply;
  size_t readOffset = 0;
  bool bSent = false;
  bool bReplyTruncated = false;  // the reply was cut short (limit or broken connection)
};

namespace {
// Set on failure only and not cleared by success, so it means something only right after a failed
// call on the same thread.
thread_local uint32_t lastError = 0;

template <typename T>
T fail(uint32_t error, T result) {
  lastError = error;
  return result;
}

const InternetHandle* sessionOf(const InternetHandle* h) {
  while (h->parent) h = h->parent;
  return h;
}

// libcurl takes any return other than the number of bytes offered as an error and ends the
// transfer. A piece that would cross the limit is dropped whole: with 1,048,000 bytes held, 576
// more still fit, 577 do not.
size_t onReply(char* data, size_t size, size_t count, void* user) {
  InternetHandle* request = static_cast<InternetHandle*>(user);
  size_t n = size * count;
  if (request->reply.size() + n > MAX_REPLY_SIZE) {
    request->bReplyTruncated = true;
    return 0;  // stops the transfer
  }
  request->reply.insert(request->reply.end(), data, data + n);
  return n;
}

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK. A session
// without a flag passes null here and is never cancelled.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic<bool>* flag = static_cast<const std::atomic<bool>*>(user);
  return flag && flag->load(std::memory_order_relaxed) ? 1 : 0;
}

uint32_t errorOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// Splits at CR LF, skips empty lines and accepts a last line without an ending: "A: 1\r\n\r\nB: 2"
// gives "A: 1" and "B: 2". The length is taken as an exact byte count. libcurl copies each string,
// but the caller must free the list.
curl_slist* headerList(const char* headers, uint32_t length) {
  std::string text(headers ? headers : "", headers ? length : 0);
  curl_slist* list = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) list = curl_slist_append(list, text.substr(start, end - start).c_str());
    start = end + 2;
  }
  // The request goes out in one exchange, without waiting for a "100 Continue".
  return curl_slist_append(list, "Expect:");
}

std::string urlOf(const InternetHandle* connection, const std::string& path) {
  std::string url = "http://" + connection->host;
  if (connection->port != INTERNET_DEFAULT_PORT) {
    url += ':';
    url += std::to_string(connection->port);
  }
  url += path;
  return url;
}
}  // namespace

HINTERNET InternetOpenA(const char* agent, uint32_t, const char*, const char*, uint32_t) {
  static std::once_flag initialised;
  static CURLcode initResult = CURLE_OK;
  // libcurl's global set-up runs once per process, even when threads open sessions together. Its
  // result is kept, so after a failure each later open fails too.
  std::call_once(initialised, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (initResult != CURLE_OK) return fail<HINTERNET>(ERROR_INTERNET_INTERNAL_ERROR, nullptr);
  InternetHandle* session = new InternetHandle(InternetHandle::SESSION);
  session->agent = agent ? agent : "";
  return session;
}

HINTERNET InternetConnectA(HINTERNET session, const char* host, uint16_t port, const char*,
                           const char*, uint32_t service, uint32_t, uintptr_t) {
  if (!session || session->kind != InternetHandle::SESSION)
    return fail<HINTERNET>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, nullptr);
  if (!host || !*host || service != INTERNET_SERVICE_HTTP)
    return fail<HINTERNET>(ERROR_INVALID_PARAMETER, nullptr);
  InternetHandle* connection = new InternetHandle(InternetHandle::CONNECTION);
  connection->parent = session;
  connection->host = host;
  connection->port = port;
  return connection;
}

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* path,
                           const char*, const char*, const char**, uint32_t, uintptr_t) {
  if (!connection || connection->kind != InternetHandle::CONNECTION)
    return fail<HINTERNET>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, nullptr);
  InternetHandle* request = new InternetHandle(InternetHandle::REQUEST);
  request->parent = connection;
  request->verb = verb ? verb : "GET";
  request->path = path && *path ? path : "/";
  return request;
}

bool HttpSendRequestA(HINTERNET request, const char* headers, uint32_t headersLength,
                      const void* body, uint32_t bodyLength) {
  if (!request || request->kind != InternetHandle::REQUEST)
    return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
  const InternetHandle* session = sessionOf(request);
  CURL* curl = curl_easy_init();
  if (!curl) return fail(ERROR_INTERNET_INTERNAL_ERROR, false);
  curl_slist* list = headerList(headers, headersLength);
  std::string url = urlOf(request->parent, request->path);

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, session->agent.c_str());
  // libcurl keeps only the pointer to this list, so it must live until the transfer is over.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // Keeps libcurl from using signals for time-outs, which would be unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, session->connectTimeout);
  // Less than one byte a second for stallTimeout seconds ends the transfer as timed out. There is
  // no limit on the total time, so a slow reply that keeps moving goes on.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, session->stallTimeout);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, request);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, session->abortFlag);
  // Progress callbacks are off by default; without this the abort flag would never be looked at.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (request->verb == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? bodyLength : 0));
    // The body is not copied and must stay valid during the transfer. A null pointer would make
    // libcurl ask a read callback for data, hence the empty string.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body ? body : "");
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  // The callback appends, so a request sent again must start from an empty reply.
  request->reply.clear();
  request->readOffset = 0;
  request->bReplyTruncated = false;
  CURLcode result = curl_easy_perform(curl);
  // Must come before the clean-up, which destroys the handle holding the code. It stays 0 if no
  // response arrived; a 404 is an ordinary success here, so callers must query the status.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request->statusCode);
  curl_easy_cleanup(curl);
  curl_slist_free_all(list);

  // A reply whose status line arrived counts as sent; a body cut short fails when it is read.
  if (result != CURLE_OK && request->statusCode == 0) return fail(errorOf(result), false);
  if (result != CURLE_OK) request->bReplyTruncated = true;
  request->bSent = true;
  return true;
}

bool HttpQueryInfoA(HINTERNET request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                    uint32_t*) {
  if (!request || request->kind != InternetHandle::REQUEST)
    return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
  if (infoLevel != HTTP_QUERY_STATUS_CODE || !request->bSent || !buffer || !bufferLength)
    return fail(ERROR_HTTP_HEADER_NOT_FOUND, false);
  std::string text = std::to_string(request->statusCode);
  // The terminator needs room but is not counted in the length returned: "200" takes 4 bytes and
  // reports 3.
  if (text.size() + 1 > *bufferLength) return fail(ERROR_INSUFFICIENT_BUFFER, false);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *bufferLength = static_cast<uint32_t>(text.size());
  return true;
}

bool InternetReadFile(HINTERNET request, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead) {
  if (!request || request->kind != InternetHandle::REQUEST || !bytesRead)
    return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, false);
  size_t left = request->reply.size() - request->readOffset;
  // Bytes received before the break are handed out first; only then does the read fail. Ten bytes
  // read four at a time give 4, 4, 2, then 0, or this error if the reply was cut short.
  if (left == 0 && request->bReplyTruncated) return fail(ERROR_INTERNET_CONNECTION_ABORTED, false);
  size_t n = std::min<size_t>(left, bytesToRead);
  if (n) std::memcpy(buffer, request->reply.data() + request->readOffset, n);
  request->readOffset += n;
  *bytesRead = static_cast<uint32_t>(n);
  return true;
}

bool InternetCloseHandle(HINTERNET handle) {
  if (!handle) return fail(ERROR_INVALID_PARAMETER, false);
  // Frees this handle alone. A child left open would keep a dangling parent pointer, which a later
  // send would follow.
  delete handle;
  return true;
}

uint32_t GetLastError() { return lastError; }

// The pointer is handed to libcurl when a send begins, so a flag installed during a transfer
// affects only later ones. Null removes it.
void InternetSetAbortFlag(HINTERNET session, const std::atomic<bool>* flag) {
  if (session && session->kind == InternetHandle::SESSION) session->abortFlag = flag;
}

// Takes effect at the next send. In libcurl a stall time of 0 turns the stall check off, and a
// connect time of 0 selects its built-in default.
void InternetSetTimeouts(HINTERNET session, long connectSeconds, long stallSeconds) {
  if (!session || session->kind != InternetHandle::SESSION) return;
  session->connectTimeout = connectSeconds;
  session->stallTimeout = stallSeconds;
}

}  // namespace wininet
