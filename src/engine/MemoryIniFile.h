#pragma once
// A small ini file held in memory: sections of key=value strings, typed accessors, save on request.
// Grammar (8-bit text): lines end at LF, CR LF or a lone CR and are trimmed (blank, tab, CR, LF); a line that starts
// with ';' or '#' is a comment; a line with "=" is key=value (split at the first "=", blanks
// kept); a line "[name]" starts the section name; any other line is ignored. Entries before any
// header belong to the section "". A repeated key keeps its first value. Sections and keys are
// kept, and written, in the order they were added; comments and ignored lines are not written.
#include <cstdint>
#include <list>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

// A string-keyed map that iterates in insertion order; lookups go through a hash index.
template <class V>
class InsertionOrderedMap {
public:
  using value_type = std::pair<const std::string, V>;
  using iterator = typename std::list<value_type>::iterator;
  using const_iterator = typename std::list<value_type>::const_iterator;

  InsertionOrderedMap() = default;
  InsertionOrderedMap(const InsertionOrderedMap& other) : entries(other.entries) { reindex(); }
  InsertionOrderedMap(InsertionOrderedMap&&) noexcept = default;
  InsertionOrderedMap& operator=(const InsertionOrderedMap& other) {
    if (this != &other) {
      entries = other.entries;
      reindex();
    }
    return *this;
  }
  InsertionOrderedMap& operator=(InsertionOrderedMap&&) noexcept = default;

  iterator begin() { return entries.begin(); }
  iterator end() { return entries.end(); }
  const_iterator begin() const { return entries.begin(); }
  const_iterator end() const { return entries.end(); }
  size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  size_t count(const std::string& key) const { return index.count(key); }

  iterator find(const std::string& key) {
    auto found = index.find(key);
    return found == index.end() ? entries.end() : found->second;
  }
  const_iterator find(const std::string& key) const {
    auto found = index.find(key);
    return found == index.end() ? entries.end() : const_iterator(found->second);
  }
  V& at(const std::string& key) { return const_cast<V&>(static_cast<const InsertionOrderedMap*>(this)->at(key)); }
  const V& at(const std::string& key) const {
    auto found = index.find(key);
    if (found == index.end()) throw std::out_of_range("InsertionOrderedMap::at");
    return found->second->second;
  }
  // Adds the pair unless the key is there; the entry and whether it was added.
  std::pair<iterator, bool> emplace(const std::string& key, V value) {
    auto found = index.find(key);
    if (found != index.end()) return {found->second, false};
    entries.emplace_back(key, std::move(value));
    iterator added = std::prev(entries.end());
    index.emplace(key, added);
    return {added, true};
  }
  V& operator[](const std::string& key) { return emplace(key, V()).first->second; }

  // Equal when both hold the same pairs, in whatever order.
  bool operator==(const InsertionOrderedMap& other) const {
    if (size() != other.size()) return false;
    for (const value_type& entry : entries) {
      auto found = other.find(entry.first);
      if (found == other.end() || !(found->second == entry.second)) return false;
    }
    return true;
  }

private:
  void reindex() {
    index.clear();
    for (iterator it = entries.begin(); it != entries.end(); ++it) index.emplace(it->first, it);
  }

  std::list<value_type> entries;
  std::unordered_map<std::string, iterator> index;
};

class MemoryIniFile {
public:
  using Section = InsertionOrderedMap<std::string>;

  // Reads the file when the file manager (or, without one, the disk) has it; a missing file
  // gives an empty configuration.
  explicit MemoryIniFile(const std::string& fileName);
  virtual ~MemoryIniFile();

  // Parses ini text, adding to what is held.
  void parse(const char* data, size_t size);
  // The written form, in insertion order: "[name]" CR LF, "key=value" CR LF per key, an empty
  // line per section.
  std::string toText() const;
  // Writes through a temporary file renamed over fileName; false (and a WARNING) on failure;
  // false without writing when bKeepFile is set.
  bool save();

  // A user's configuration file larger than this is not one of ours.
  static constexpr uint64_t MAX_USER_FILE_SIZE = 1u << 20;
  // 8-bit text: no NUL and no control byte other than tab, CR and LF (bytes from 0x7F up are
  // text). A user's file that is not is damaged.
  static bool isText(const char* data, size_t size);

  // Every accessor creates the section when it is missing, so it is written by the next save.
  bool hasKey(const std::string& section, const std::string& key);
  std::string getString(const std::string& section, const std::string& key);  // missing: fatal
  int32_t getInt(const std::string& section, const std::string& key);
  double getDouble(const std::string& section, const std::string& key);
  bool getBool(const std::string& section, const std::string& key);  // value starts with 'Y'
  // A number that feeds arithmetic, kept within [low, high]: a value outside is clamped, and one
  // that is not a number (empty, NaN, infinite, of an integer key not a whole integer) takes the
  // key's default `fallback`; either is told in one WARNING naming the key, and the key then holds
  // the value used. A missing key is fatal, as for getString.
  int32_t getIntInRange(const std::string& section, const std::string& key, int32_t low, int32_t high,
                        int32_t fallback);
  double getDoubleInRange(const std::string& section, const std::string& key, double low, double high,
                          double fallback);
  void setString(const std::string& section, const std::string& key, const std::string& value);
  void setInt(const std::string& section, const std::string& key, int32_t value);
  void setDouble(const std::string& section, const std::string& key, double value);
  void setBool(const std::string& section, const std::string& key, bool value);  // "Yes"/"No"

  std::string fileName;
  InsertionOrderedMap<Section> sections;
  // The file on disk could not be read and stayed where it was: it is never written over.
  bool bKeepFile = false;

private:
  void warnOutOfRange(const std::string& section, const std::string& key, const std::string& used,
                      const std::string& range);
  void warnNotANumber(const std::string& section, const std::string& key, const std::string& used);
};
