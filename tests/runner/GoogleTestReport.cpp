#include "GoogleTestReport.h"

#include <cstring>

// The report, as GoogleTest 1.12 writes it:
//   {"tests": N, "failures": N, ..., "testsuites": [
//     {"name": "Suite", ..., "testsuite": [
//       {"name": "Test", ..., "status": "RUN" | "NOTRUN", "result": "COMPLETED" | "SKIPPED" | "SUPPRESSED",
//        "failures": [{"failure": "text", "type": ""}, ...]  (only when it failed)
//       }, ...]}, ...]}
// The test main (TestMain.cpp) adds the writer's process id to the report's own members:
//   "writer_pid": "1234".
// A failure outside any test (a global environment's) adds a suite "NonTestSuiteFailure" holding
// one unnamed test with its failures, written without the comma before it.
namespace {

constexpr int MAX_DEPTH = 32;

// The unread rest of the text.
struct Input {
  const char* at;
  const char* end;
};

void skipSpace(Input& in) {
  while (in.at < in.end && (*in.at == ' ' || *in.at == '\n' || *in.at == '\r' || *in.at == '\t')) ++in.at;
}

// Takes `c` (after white space) when it comes next.
bool take(Input& in, char c) {
  skipSpace(in);
  if (in.at == in.end || *in.at != c) return false;
  ++in.at;
  return true;
}

bool next(Input& in, char c) {
  skipSpace(in);
  return in.at < in.end && *in.at == c;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A string; its text (escapes as written) goes to `out` when it fits, else `out` is left empty.
bool readString(Input& in, char* out, size_t capacity) {
  if (!take(in, '"')) return false;
  const char* start = in.at;
  while (in.at < in.end && *in.at != '"') {
    if (static_cast<unsigned char>(*in.at) < 0x20) return false;
    if (*in.at == '\\') {
      if (++in.at == in.end) return false;
      if (*in.at == 'u') {
        if (in.end - in.at < 5) return false;
        for (int i = 1; i <= 4; ++i)
          if (!isHex(in.at[i])) return false;
        in.at += 4;
      } else if (!std::strchr("\"\\/bfnrt", *in.at)) {
        return false;
      }
    }
    ++in.at;
  }
  if (in.at == in.end) return false;
  const size_t length = static_cast<size_t>(in.at - start);
  ++in.at;
  if (capacity == 0) return true;
  out[0] = '\0';
  if (length < capacity) {
    std::memcpy(out, start, length);
    out[length] = '\0';
  }
  return true;
}

bool skipString(Input& in) { return readString(in, nullptr, 0); }

// A number; `value` gets its integer part, capped far above any count of tests.
bool readNumber(Input& in, long& value) {
  skipSpace(in);
  const bool negative = in.at < in.end && *in.at == '-';
  if (negative) ++in.at;
  if (in.at == in.end || !isDigit(*in.at)) return false;
  value = 0;
  for (; in.at < in.end && isDigit(*in.at); ++in.at)
    if (value < 1000000000L) value = value * 10 + (*in.at - '0');
  if (in.at < in.end && *in.at == '.') {
    if (++in.at == in.end || !isDigit(*in.at)) return false;
    while (in.at < in.end && isDigit(*in.at)) ++in.at;
  }
  if (in.at < in.end && (*in.at == 'e' || *in.at == 'E')) {
    ++in.at;
    if (in.at < in.end && (*in.at == '+' || *in.at == '-')) ++in.at;
    if (in.at == in.end || !isDigit(*in.at)) return false;
    while (in.at < in.end && isDigit(*in.at)) ++in.at;
  }
  if (negative) value = -value;
  return true;
}

bool skipWord(Input& in, const char* word) {
  const size_t length = std::strlen(word);
  if (static_cast<size_t>(in.end - in.at) < length || std::memcmp(in.at, word, length) != 0) return false;
  in.at += length;
  return true;
}

bool skipValue(Input& in, int depth);

// An object: `member(key)` reads each member's value.
template <class Member>
bool readObject(Input& in, Member member) {
  if (!take(in, '{')) return false;
  if (take(in, '}')) return true;
  do {
    char key[32];
    if (!readString(in, key, sizeof key) || !take(in, ':') || !member(key)) return false;
  } while (take(in, ','));
  return take(in, '}');
}

// An array: `element()` reads each element. An object may follow an object without the comma
// (GoogleTest's failures outside any test).
template <class Element>
bool readArray(Input& in, Element element) {
  if (!take(in, '[')) return false;
  if (take(in, ']')) return true;
  for (;;) {
    if (!element()) return false;
    const bool afterObject = in.at[-1] == '}';
    if (!take(in, ',') && !(afterObject && next(in, '{'))) return take(in, ']');
  }
}

bool skipValue(Input& in, int depth) {
  if (depth > MAX_DEPTH) return false;
  skipSpace(in);
  if (in.at == in.end) return false;
  long ignored = 0;
  switch (*in.at) {
    case '{': return readObject(in, [&](const char*) { return skipValue(in, depth + 1); });
    case '[': return readArray(in, [&] { return skipValue(in, depth + 1); });
    case '"': return skipString(in);
    case 't': return skipWord(in, "true");
    case 'f': return skipWord(in, "false");
    case 'n': return skipWord(in, "null");
    default: return readNumber(in, ignored);
  }
}

// A test's entry: what it came to.
enum class Outcome { PASSED, SKIPPED, DISABLED, FAILED, UNKNOWN };

bool readTest(Input& in, Outcome& outcome) {
  char status[16] = "", result[16] = "";
  int failures = 0;
  const bool read = readObject(in, [&](const char* key) {
    if (std::strcmp(key, "status") == 0) return readString(in, status, sizeof status);
    if (std::strcmp(key, "result") == 0) return readString(in, result, sizeof result);
    if (std::strcmp(key, "failures") != 0) return skipValue(in, 0);
    return readArray(in, [&] {
      ++failures;
      return skipValue(in, 0);
    });
  });
  if (failures > 0)
    outcome = Outcome::FAILED;
  else if (std::strcmp(status, "NOTRUN") == 0)
    outcome = Outcome::DISABLED;
  else if (std::strcmp(status, "RUN") != 0)
    outcome = Outcome::UNKNOWN;
  else if (std::strcmp(result, "COMPLETED") == 0)
    outcome = Outcome::PASSED;
  else if (std::strcmp(result, "SKIPPED") == 0)
    outcome = Outcome::SKIPPED;
  else
    outcome = Outcome::UNKNOWN;
  return read;
}

// Counts of one suite's tests.
struct Tally {
  int tests = 0;
  int passed = 0;
  int skipped = 0;
  int disabled = 0;
  int failed = 0;
};

// Adds a suite's tests to the report; `outside` counts the suites of failures outside any test.
bool readSuite(Input& in, GoogleTestReport& report, int& outside) {
  char name[32] = "";
  Tally tally;
  bool known = true;
  const bool read = readObject(in, [&](const char* key) {
    if (std::strcmp(key, "name") == 0) return readString(in, name, sizeof name);
    if (std::strcmp(key, "testsuite") != 0) return skipValue(in, 0);
    return readArray(in, [&] {
      Outcome outcome = Outcome::UNKNOWN;
      if (!readTest(in, outcome)) return false;
      ++tally.tests;
      tally.passed += outcome == Outcome::PASSED;
      tally.skipped += outcome == Outcome::SKIPPED;
      tally.disabled += outcome == Outcome::DISABLED;
      tally.failed += outcome == Outcome::FAILED;
      known = known && outcome != Outcome::UNKNOWN;
      return true;
    });
  });
  if (!read || !known) return false;
  if (std::strcmp(name, "NonTestSuiteFailure") == 0) {
    ++outside;
    return true;
  }
  report.tests += tally.tests;
  report.passed += tally.passed;
  report.skipped += tally.skipped;
  report.disabled += tally.disabled;
  report.failed += tally.failed;
  return true;
}

// A process id written as a string: its digits, 0 when it is none.
bool readProcessId(Input& in, long& pid) {
  char text[16];
  if (!readString(in, text, sizeof text)) return false;
  pid = 0;
  for (const char* digit = text; *digit; ++digit) {
    if (!isDigit(*digit) || pid > 100000000L) {
      pid = 0;
      break;
    }
    pid = pid * 10 + (*digit - '0');
  }
  return true;
}

}  // namespace

bool GoogleTestReport::read(const char* text, size_t size) {
  *this = GoogleTestReport();
  Input in{text, text + size};
  long saidTests = -1, saidFailures = -1;
  int outside = 0;
  const bool read = readObject(in, [&](const char* key) {
    if (std::strcmp(key, "tests") == 0) return readNumber(in, saidTests);
    if (std::strcmp(key, "failures") == 0) return readNumber(in, saidFailures);
    if (std::strcmp(key, "writer_pid") == 0) return readProcessId(in, writer);
    if (std::strcmp(key, "testsuites") == 0) return readArray(in, [&] { return readSuite(in, *this, outside); });
    return skipValue(in, 0);
  });
  skipSpace(in);
  const bool agrees = saidTests == tests && saidFailures == failed;
  failed += outside;
  return read && in.at == in.end && agrees;
}
