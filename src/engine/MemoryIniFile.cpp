/*
 * Keeps an INI file as sections of text values, parsed once at construction and written back whole
 * by save. Typed getters convert the text on every call, and typed setters format into the same
 * text, so the sections are the only state. The range getters also repair: a value they cannot use
 * is replaced in memory, and reaches the disk only with a later save. Comments and unrecognised
 * lines are not kept, so saving drops them.
 */
#include "engine/MemoryIniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/MemoryFile.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"

MemoryIniFile::MemoryIniFile(const std::string& name) : fileName(name) {
  // Tested first because opening a missing file through the file manager is fatal; a missing file
  // simply leaves no sections.
  bool present = (qov && qov->fileManager) ? qov->fileManager->exists(name) : fileExists(name);
  if (!present) return;
  MemoryFile file(name);
  parse(reinterpret_cast<const char*>(file.pData), file.size);
}

MemoryIniFile::~MemoryIniFile() = default;

void MemoryIniFile::parse(const char* data, size_t size) {
  Section* current = nullptr;  // the unnamed section exists only if keys come before the first header
  size_t position = 0;
  while (position < size) {
    size_t end = position;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    std::string line(data + position, end - position);
    position = end < size ? end + 1 : end;  // a CR LF pair leaves an empty line, skipped below
    int last = findLastNonWhitespace(line);
    if (last < 0) continue;
    line.resize(static_cast<size_t>(last) + 1);
    line.erase(0, line.find_first_not_of(" \t\r\n"));
    if (line[0] == ';' || line[0] == '#') continue;
    // The equals sign is looked for before the brackets, so "[a=b]" is a key "[a" with value "b]",
    // not a header. Only the ends of the line were trimmed: "a = 1" gives the key "a " and the
    // value " 1".
    size_t equals = line.find('=');
    if (equals != std::string::npos) {
      if (!current) current = &sections[""];
      // emplace keeps an existing entry, so the first of two equal keys in a section wins. A
      // repeated header continues its earlier section.
      current->emplace(line.substr(0, equals), line.substr(equals + 1));
    } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
      current = &sections[line.substr(1, line.size() - 2)];
  }
}

std::string MemoryIniFile::toText() const {
  std::string text;
  for (const auto& [name, section] : sections) {
    // The unnamed section is written as "[]", which parse reads back as the empty name.
    text += "[" + name + "]\r\n";
    for (const auto& [key, value] : section) text += key + "=" + value + "\r\n";
    text += "\r\n";
  }
  return text;
}

bool MemoryIniFile::isText(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    // Bytes from 0x80 up pass, so UTF-8 text counts as text; a zero byte does not.
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

bool MemoryIniFile::save() {
  // With bKeepFile set the file on disk is left untouched, and the caller gets the same false as
  // for a failed write.
  if (bKeepFile) return false;
  std::string text = toText();
  return DiskFile::replaceFile(fileName, text.data(), text.size());
}

bool MemoryIniFile::hasKey(const std::string& section, const std::string& key) {
  // Indexing adds the section when it is absent, so even a query makes its header appear in
  // toText.
  const Section& entries = sections[section];
  return entries.find(key) != entries.end();
}

std::string MemoryIniFile::getString(const std::string& section, const std::string& key) {
  const Section& entries = sections[section];
  auto found = entries.find(key);
  if (found == entries.end()) {
    std::string message =
        stringFormat("Key '%s' could not be found in section '%s'.", key.c_str(), section.c_str());
    // This must not return: found is the end iterator here and is dereferenced below.
    QOV_ERROR(message.c_str());
  }
  return found->second;
}

int32_t MemoryIniFile::getInt(const std::string& section, const std::string& key) {
  return stringToInt(getString(section, key));
}

double MemoryIniFile::getDouble(const std::string& section, const std::string& key) {
  return stringToDouble(getString(section, key));
}

bool MemoryIniFile::getBool(const std::string& section, const std::string& key) {
  std::string value = getString(section, key);
  // Only a capital Y at the very start is true; "yes", "true", "1" and " Yes" are all false.
  return !value.empty() && value[0] == 'Y';
}

namespace {
// The whole value as a number (blanks around it allowed; one beyond a double's range is infinite,
// and clamped as any other), else nothing: "", "NaN" and "12abc" are no numbers.
std::optional<double> wholeNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // strtod leaves end at begin when it found no number, which covers empty and blank text.
  if (end == begin || std::isnan(value)) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return value;
}
// The whole value as an integer (of any size, so that a large one is clamped): a number with a
// fraction or an exponent, or an infinite one, is none.
std::optional<double> wholeInteger(const std::string& text) {
  // The letters shut out forms strtod would accept: n for "inf" and "nan", x and p for
  // hexadecimal, e for exponents.
  if (text.find_first_of(".eEnNxXpP") != std::string::npos) return std::nullopt;
  return wholeNumber(text);
}
}  // namespace

// With a range of 1 to 10, "25" gives 10 with a warning, "5.5" gives the fallback with a warning,
// and "007" gives 7 and is quietly rewritten as "7". The fallback is not clamped, and low must not
// exceed high.
int32_t MemoryIniFile::getIntInRange(const std::string& section, const std::string& key, int32_t low,
                                     int32_t high, int32_t fallback) {
  const std::string text = getString(section, key);
  const std::optional<double> value = wholeInteger(text);
  // Clamping happens while the value is still a double, since converting one such as 3000000000
  // straight to int32_t would be undefined.
  const int32_t used = value ? int32_t(std::clamp(*value, double(low), double(high))) : fallback;
  if (value && double(used) == *value && text == stringFormat("%d", used)) return used;
  if (value && double(used) != *value) {
    warnOutOfRange(section, key, stringFormat("%d", used), stringFormat("%d to %d", low, high));
  } else if (!value) {
    warnNotANumber(section, key, stringFormat("%d", used));
  }
  // Stored after the warnings, because they fetch the rejected text from the section again.
  setInt(section, key, used);
  return used;
}

double MemoryIniFile::getDoubleInRange(const std::string& section, const std::string& key, double low, double high,
                                       double fallback) {
  const std::optional<double> value = wholeNumber(getString(section, key));
  const double used = value ? std::clamp(*value, low, high) : fallback;
  // Unlike the integer getter this ignores spelling, so "0.50" stays as the user wrote it.
  if (value && used == *value) return used;
  if (value) {
    warnOutOfRange(section, key, stringFormat("%g", used), stringFormat("%g to %g", low, high));
  } else {
    warnNotANumber(section, key, stringFormat("%g", used));
  }
  // The stored text is rounded to eight decimals while the caller gets the full value.
  setDouble(section, key, used);
  return used;
}

void MemoryIniFile::warnOutOfRange(const std::string& section, const std::string& key, const std::string& used,
                                   const std::string& range) {
  // At most 40 characters of the value are logged, so a very long one cannot flood the line.
  qovLog("MemoryIniFile::getInRange", "WARNING: '%s' [%s] %s=%.40s is out of range (%s); using %s.", fileName.c_str(),
         section.c_str(), key.c_str(), getString(section, key).c_str(), range.c_str(), used.c_str());
}

void MemoryIniFile::warnNotANumber(const std::string& section, const std::string& key, const std::string& used) {
  qovLog("MemoryIniFile::getInRange", "WARNING: '%s' [%s] %s=%.40s is not a number; using its default %s.",
         fileName.c_str(), section.c_str(), key.c_str(), getString(section, key).c_str(), used.c_str());
}

void MemoryIniFile::setString(const std::string& section, const std::string& key,
                              const std::string& value) {
  // Overwrites an existing value, unlike parse, and creates the section or key when absent.
  sections[section][key] = value;
}

void MemoryIniFile::setInt(const std::string& section, const std::string& key, int32_t value) {
  setString(section, key, stringFormat("%d", value));
}

void MemoryIniFile::setDouble(const std::string& section, const std::string& key, double value) {
  // One third is stored as 0.33333333, and getDouble then reads that rounded number.
  setString(section, key, stringFormat("%.8lf", value));
}

void MemoryIniFile::setBool(const std::string& section, const std::string& key, bool value) {
  // The capital Y of "Yes" is what getBool tests for.
  setString(section, key, value ? "Yes" : "No");
}
