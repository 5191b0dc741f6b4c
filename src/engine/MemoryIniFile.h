#pragma once
// A small ini file held in memory: sections of key=value strings, typed accessors, save on request.
// Grammar: lines split at LF and trimmed (blank, tab, CR, LF); a line with "=" is key=value (split
// at the first "=", blanks kept); any other line names a section by dropping its first and last
// character; entries before any header belong to the section "". A repeated key keeps its first
// value. No comments.
#include <cstdint>
#include <string>
#include <unordered_map>

class MemoryIniFile {
public:
  using Section = std::unordered_map<std::string, std::string>;

  // Reads the file when the file manager (or, without one, the disk) has it; a missing file
  // gives an empty configuration.
  explicit MemoryIniFile(const std::string& fileName);
  virtual ~MemoryIniFile();

  // Parses ini text, adding to what is held.
  void parse(const char* data, size_t size);
  // The written form: "[name]" CR LF, "key=value" CR LF per key, an empty line per section.
  std::string toText() const;
  // Writes through a temporary file renamed over fileName; false (and a WARNING) on failure.
  bool save();

  // Every accessor creates the section when it is missing, so it is written by the next save.
  bool hasKey(const std::string& section, const std::string& key);
  std::string getString(const std::string& section, const std::string& key);  // missing: fatal
  int32_t getInt(const std::string& section, const std::string& key);
  double getDouble(const std::string& section, const std::string& key);
  bool getBool(const std::string& section, const std::string& key);  // value starts with 'Y'
  void setString(const std::string& section, const std::string& key, const std::string& value);
  void setInt(const std::string& section, const std::string& key, int32_t value);
  void setDouble(const std::string& section, const std::string& key, double value);
  void setBool(const std::string& section, const std::string& key, bool value);  // "Yes"/"No"

  std::string fileName;
  std::unordered_map<std::string, Section> sections;
};
