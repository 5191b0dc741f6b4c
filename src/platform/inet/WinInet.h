#pragma once
// The HTTP operations of the platform's internet layer, over libcurl. A session names the
// agent, a connection the host, a request the verb and path; sending performs the whole
// exchange, after which the status code is queried and the reply read in chunks. Every call
// reports failure as the platform does (null or false) and leaves its reason for GetLastError
// on the calling thread. Handles are closed with InternetCloseHandle, children before parents.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace wininet {

struct InternetHandle;
using HINTERNET = InternetHandle*;

constexpr uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr uint16_t INTERNET_DEFAULT_PORT = 0;  // the service's default port (80 for HTTP)
constexpr uint32_t INTERNET_SERVICE_HTTP = 3;
constexpr uint32_t INTERNET_FLAG_RELOAD = 0x80000000u;
constexpr uint32_t INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
constexpr uint32_t HTTP_QUERY_STATUS_CODE = 19;

// Reasons left for GetLastError.
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_INTERNET_TIMEOUT = 12002;
constexpr uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr uint32_t ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;

// Replies are kept in memory up to this size; a longer one fails to read.
constexpr size_t MAX_REPLY_SIZE = 1024 * 1024;

HINTERNET InternetOpenA(const char* agent, uint32_t accessType, const char* proxy,
                        const char* proxyBypass, uint32_t flags);
// The host may carry ":port"; a non-zero port argument is used otherwise.
HINTERNET InternetConnectA(HINTERNET session, const char* host, uint16_t port, const char* user,
                           const char* password, uint32_t service, uint32_t flags,
                           uintptr_t context);
// A null version is HTTP/1.1.
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* path,
                           const char* version, const char* referrer, const char** acceptTypes,
                           uint32_t flags, uintptr_t context);
// Headers: CR LF ended lines. Sends them and the body, and receives the whole reply.
bool HttpSendRequestA(HINTERNET request, const char* headers, uint32_t headersLength,
                      const void* body, uint32_t bodyLength);
// HTTP_QUERY_STATUS_CODE as decimal text; *bufferLength: room in, text length out.
bool HttpQueryInfoA(HINTERNET request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength,
                    uint32_t* index);
// Up to bytesToRead bytes of the reply; 0 bytes with success at its end.
bool InternetReadFile(HINTERNET request, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead);
bool InternetCloseHandle(HINTERNET handle);
uint32_t GetLastError();

// Not in the platform's set: a flag that, once set (from any thread), makes the session's
// transfers stop at their next progress report with ERROR_INTERNET_OPERATION_CANCELLED.
void InternetSetAbortFlag(HINTERNET session, const std::atomic<bool>* flag);
// Connect and stall time-outs of the session's transfers (seconds; defaults 30 and 60).
void InternetSetTimeouts(HINTERNET session, long connectSeconds, long stallSeconds);

}  // namespace wininet
