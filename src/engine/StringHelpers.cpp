/*
 * Gathers the engine's helpers for text, number parsing, colours, time and hashing, with thin
 * wrappers around file and process calls. All formatting runs through stringFormatV and its
 * per-thread buffer. Wrappers that use toDiskPath accept either kind of slash. Failures mostly
 * come back as plain values, such as an empty string, 0 or false, and some pass without a report,
 * as in copyFile.
 */
#include "engine/StringHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/DataFolder.h"

namespace {

const std::string kCrashPrefix = std::string("crash.") + kGameShortNameText;

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

namespace {

// The formatter's buffer, one per thread, kept between calls so that a text is formatted once
// (a truncated vsnprintf is slow). The owner frees it when the thread ends; formatting after that
// (exit handlers, static destructors) uses a buffer of its own.
thread_local std::vector<char>* formatBuffer = nullptr;

struct FormatBufferOwner {
  FormatBufferOwner() { formatBuffer = new std::vector<char>(65536); }
  ~FormatBufferOwner() {
    delete formatBuffer;
    formatBuffer = nullptr;
  }
};

}  // namespace

std::string stringFormatV(const char* format, va_list args) {
  // Constructed on the thread's first call, which sets formatBuffer. Once it is destroyed the
  // pointer is null, and the local buffer below takes over.
  thread_local FormatBufferOwner owner;
  std::vector<char> late;
  if (!formatBuffer) late.resize(65536);
  std::vector<char>& buffer = formatBuffer ? *formatBuffer : late;
  for (;;) {
    va_list copy;
    // vsnprintf uses up the argument list it is given, so each round needs a fresh copy.
    va_copy(copy, args);
    int length = vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (length < 0) return std::string();
    // The length leaves out the closing zero. A text of 65536 characters therefore does not fit a
    // buffer of 65536; the buffer grows to 65537 and the second round succeeds.
    if (static_cast<size_t>(length) < buffer.size()) break;
    buffer.resize(static_cast<size_t>(length) + 1);
  }
  // Up to the first zero byte, as a C string would read.
  return std::string(buffer.data());
}

// The target is assigned only after the text is complete, so its own characters may be among the
// arguments.
void stringFormatInto(std::string& target, const char* format, ...) {
  va_list args;
  va_start(args, format);
  target = stringFormatV(format, args);
  va_end(args);
}

std::string stringFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = stringFormatV(format, args);
  va_end(args);
  return text;
}

void toLowerCase(std::string& s) {
  // The cast matters for bytes above 127: tolower is undefined for negative values other than EOF.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
}

void toUpperCase(std::string& s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

// Moves the first line out of s without its line end: "a\r\nb" returns "a" and leaves "b". Without
// a line feed the whole text is taken and s ends up empty. An empty result may also be a blank
// line, so callers must look at s to know whether text is left.
std::string cutFirstLine(std::string& s) {
  size_t lf = s.find('\n');
  if (lf == std::string::npos) {
    std::string line;
    line.swap(s);
    return line;
  }
  size_t end = (lf > 0 && s[lf - 1] == '\r') ? lf - 1 : lf;
  std::string line = s.substr(0, end);
  s.erase(0, lf + 1);
  return line;
}

std::string extractFileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives an index, not a length: "ab \n" gives 1, and an empty or blank text gives -1.
int findLastNonWhitespace(const std::string& s) {
  for (size_t i = s.size(); i > 0; --i)
    if (!isLineSpace(s[i - 1])) return static_cast<int>(std::min<size_t>(i - 1, INT_MAX));
  return -1;
}

// Reads the leading number and ignores what follows, so "12abc" gives 12. Text without a number
// gives 0, and values out of range stop at the limits: "3000000000" gives 2147483647.
int32_t stringToInt(const std::string& s) {
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  long long value = strtoll(begin, &end, 10);
  if (end == begin) return 0;
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

double stringToDouble(const std::string& s) {
  const char* begin = s.c_str();
  char* end = nullptr;
  double value = strtod(begin, &end);
  return end == begin ? 0.0 : value;
}

uint32_t lerpColor(uint32_t a, uint32_t b, float t) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int ca = static_cast<int>((a >> shift) & 0xFF);
    int cb = static_cast<int>((b >> shift) & 0xFF);
    // The difference is taken between signed ints so that a channel can also fall: from 200 to 100
    // at 0.25 gives 175.
    float value = static_cast<float>(ca) + static_cast<float>(cb - ca) * t;
    // Truncation toward zero; out-of-range factors keep the low 8 bits.
    long long channel = std::isfinite(value) ? static_cast<long long>(std::clamp(value, -1e9f, 1e9f)) : 0;
    result |= (static_cast<uint32_t>(channel) & 0xFF) << shift;
  }
  return result;
}

// The time is in UTC, so 0 gives "1970-01-01 00.00.00". A time whose year does not fit the struct
// gives an empty string.
std::string formatTimestamp(int64_t secondsSince1970) {
  time_t when = static_cast<time_t>(secondsSince1970);
  struct tm parts = {};
  if (!gmtime_r(&when, &parts)) return std::string();
  char text[64];
  size_t length = strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &parts);
  return std::string(text, length);
}

std::string toDiskPath(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string getAppDataPath(bool create) {
  // Only the presence of the variable counts, not its value, and a call with create set passes it
  // by.
  if (getenv("U3_APP_DATA_PATH") && !create) return "./";
  return DataFolder::find().folder();
}

std::string getAppDataPathNoCreate() { return getAppDataPath(false); }

std::string getCommonAppDataFolder() { return DataFolder::find().base(); }

// Returns 0 or an errno value. Only the last folder of the path is made, so a missing parent is an
// error.
int makeFolderForUsers(const std::string& path) {
  std::string folder = toDiskPath(path);
  // The umask decides who else may enter: the folder lies in the player's own home.
  const int error = mkdir(folder.c_str(), 0777) == 0 ? 0 : errno;
  struct stat info = {};
  // A folder that is already there counts as success; anything else under that name gives ENOTDIR.
  if (error == EEXIST) return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  return error;
}

void createFolderForUsers(const std::string& path) { makeFolderForUsers(path); }

// True for folders as well as files. Links are followed, so one that points nowhere counts as
// absent.
bool fileExists(const std::string& name) {
  struct stat info = {};
  return stat(toDiskPath(name).c_str(), &info) == 0;
}

// The error_code overload keeps a failed copy from throwing; the code is then dropped, so callers
// learn nothing of it.
void copyFile(const std::string& source, const std::string& destination) {
  std::error_code error;
  std::filesystem::copy_file(toDiskPath(source), toDiskPath(destination),
                             std::filesystem::copy_options::overwrite_existing, error);
}

void setCurrentDirectory(const std::string& path) {
  if (chdir(toDiskPath(path).c_str()) != 0) {
    // Reported by the caller's next look-up; nothing to do here.
  }
}

std::string getCurrentDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string("Unknown") : current.string();
}

std::string getExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

// The result has no slash at its end: "/opt/game/run" gives "/opt/game". If the executable's path
// could not be read, it is empty.
std::string getExecutableFolder() {
  std::string path = getExecutablePath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// The text must equal a whole argument, including case and any dash. Before the arguments have
// been stored, the answer is false.
bool hasCommandLineSwitch(const char* text) {
  if (!text) return false;
  const std::vector<std::string>& arguments = keptCommandLineArguments();
  return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
}

std::string getAppDataFolder() { return getAppDataPath(true); }

// No separator is put between folder and name, so the folder must already end in one.
std::string getCrashLogPath() { return getAppDataFolder() + kCrashPrefix + ".log"; }

std::string getCrashScreenshotPath() { return getAppDataFolder() + kCrashPrefix + ".jpg"; }

// Returned by reference so that the caller can fill the list; being a local static, it exists from
// the first call on.
std::vector<std::string>& keptCommandLineArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// Multiplies by 33 and adds each byte, wrapping at 32 bits: "ab" gives 97 * 33 + 98 = 3299. Bytes
// are read as signed on every platform, so those above 127 subtract. The names of hashed runtime
// classes are built from this value, so a change here would rename them and could alter their
// sorted order and class IDs. The text must not be null.
uint32_t hashString(const char* text) {
  uint32_t hash = 0;
  for (const char* p = text; *p; ++p)
    hash = hash * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return hash;
}
