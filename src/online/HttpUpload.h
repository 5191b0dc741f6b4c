#pragma once
// One HTTP request with a multipart/form-data body, sent on a worker thread of its own. The
// owner builds the body on the main thread (addPart), calls start, and polls each frame:
// 0 idle, 1 running, 2 failed (statusText), 3 done (reply, replyLines); a final status is
// reported once, then the uploader reads idle again. The worker keeps a failure as a text id and
// a number; poll, on the main thread, words it in the current language (English without one).
//
// Create it with HttpUpload::create: the worker keeps its own reference, so an owner may drop
// a running uploader at any time (the worker is asked to stop and frees it when it ends).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HttpUpload : public std::enable_shared_from_this<HttpUpload> {
public:
  enum { STATUS_IDLE = 0, STATUS_RUNNING = 1, STATUS_FAILED = 2, STATUS_DONE = 3 };
  static constexpr char BOUNDARY[] = "---------------------------7d33992b80330";

  static std::shared_ptr<HttpUpload> create(const std::string& host, const std::string& path);
  HttpUpload(const std::string& host, const std::string& path);
  virtual ~HttpUpload();
  HttpUpload(const HttpUpload&) = delete;
  HttpUpload& operator=(const HttpUpload&) = delete;

  // An empty filename gives a part without file name and content type.
  void addPart(const std::string& name, const std::string& filename, const void* data,
               uint32_t length);
  void appendBody(const void* bytes, uint32_t length);
  void start();
  void run();  // the worker thread's body
  // The status; a failure's message is put into statusText as it is reported.
  int poll();
  // Asks a running worker to stop; it then ends as failed.
  void cancel() { bCancelled.store(true, std::memory_order_relaxed); }

  std::string statusText;
  std::string reply;
  std::vector<std::string> replyLines;  // cleaned of control bytes (RemoteText)
  std::atomic<int32_t> status{STATUS_IDLE};
  std::string host;
  std::string path;
  uint8_t* body = nullptr;
  uint32_t bodyLength = 0;

private:
  void finish(int32_t finalStatus);
  // Ends the request as failed with the text of `textId` and its number (an error or status code).
  void fail(int textId, uint32_t code);
  std::string failureMessage() const;

  int failureTextId = 0;
  uint32_t failureCode = 0;
  std::atomic<bool> bCancelled{false};
};
