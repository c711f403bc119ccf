#pragma once
// Settings files of bracketed sections and typed key lines, read straight into program
// variables. A caller binds each setting (section, key, variable, type) first, then loads
// a file; every bound key that the file holds is converted into its variable, the others
// keep their values.
//
//   [Graphics]
//   width   = <int> 640:320:1600      // optional minimum and maximum
//   gamma   = <float> 1.2
//   title   = <string> "Quarnel demo"
//   quality = <char> h
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint32_t INITYPE_INT = 1;
constexpr std::uint32_t INITYPE_FLOAT = 2;
constexpr std::uint32_t INITYPE_STRING = 3;
constexpr std::uint32_t INITYPE_CHAR = 4;

constexpr std::size_t MAX_INI_SECTION_NAME_LENGTH = 255;
constexpr std::size_t MAX_INI_KEY_LENGTH = 1023;
constexpr std::size_t MAX_INI_VALUE_LENGTH = 1023;

// Binding of a loaded key to the caller's variable; the type is the tag written in the file.
class CIniItem {
 public:
  CIniItem(void* variable, std::size_t capacity) : variable(variable), capacity(capacity) {}
  virtual ~CIniItem() = default;
  virtual std::uint32_t getType() const = 0;
  virtual void* getAddress() const { return variable; }
  virtual void destroy() { delete this; }
  // Converts the value text into the variable, never writing more than it holds.
  virtual void assign(const char* key, const char* text) const = 0;

 protected:
  void* variable;
  std::size_t capacity;  // bytes the variable holds; 0 when unknown, and then nothing is written
};

class CIniIntItem : public CIniItem {
 public:
  using CIniItem::CIniItem;
  std::uint32_t getType() const override { return INITYPE_INT; }
  void assign(const char* key, const char* text) const override;
};

class CIniFloatItem : public CIniItem {
 public:
  using CIniItem::CIniItem;
  std::uint32_t getType() const override { return INITYPE_FLOAT; }
  void assign(const char* key, const char* text) const override;
};

class CIniStringItem : public CIniItem {
 public:
  using CIniItem::CIniItem;
  CIniStringItem(void* variable, std::size_t capacity, bool keepWhenLong)
      : CIniItem(variable, capacity), keepWhenLong(keepWhenLong) {}
  std::uint32_t getType() const override { return INITYPE_STRING; }
  void assign(const char* key, const char* text) const override;

 private:
  bool keepWhenLong = false;  // a value wider than the variable leaves it as it was
};

class CIniCharItem : public CIniItem {
 public:
  using CIniItem::CIniItem;
  std::uint32_t getType() const override { return INITYPE_CHAR; }
  void assign(const char* key, const char* text) const override;
};

class CIniManager {
 public:
  CIniManager() = default;
  ~CIniManager();
  CIniManager(const CIniManager&) = delete;
  CIniManager& operator=(const CIniManager&) = delete;

  // Binds a variable to section/itemName. A second binding of a key keeps the first (true);
  // false when the section was registered before with other capitals. For INITYPE_STRING,
  // variableSize is the buffer's size in bytes (longer values are cut and reported); a string
  // registered without it is reported and refused (false), as nothing would bound the copy.
  // Bind char arrays through the template below, which passes their size.
  bool registerItem(const char* section, const char* itemName, void* pVariable, std::uint32_t type,
                    std::size_t variableSize = 0);
  template <std::size_t N>
  bool registerItem(const char* section, const char* itemName, char (&buffer)[N], std::uint32_t type) {
    return registerItem(section, itemName, static_cast<void*>(buffer), type, N);
  }

  // Reads the file and assigns the bound variables; false when it does not open or read whole.
  bool load(const char* path);

  // Off by default: a string value longer than its buffer is cut to fit. On, it is reported
  // and the variable keeps its value: file names cut short would name other files.
  void setKeepOverlongStrings(bool keep) { keepOverlongStrings = keep; }
  // Off by default: numbers convert as far as they read ("12ab" is 12, "ab" is 0). On, an
  // <int> or <float> value that is not a whole decimal number (or an int out of range), and
  // a text too long for its variable, are reported with the file and key and leave the
  // variable at its default: settings files are written by hand.
  void setStrictValues(bool strict) { strictValues = strict; }

  // Off by default. On, a value whose tag differs from the type its variable was bound with
  // is reported with the file's name: text is never written into a number nor a number into
  // a text, while an <int> bound to a float (or the reverse) still stores its 32 bits, as
  // such files expect.
  void setReportTypeMismatch(bool report) { reportTypeMismatch = report; }

 private:
  struct RegisteredItem {
    std::string itemName;
    std::uint32_t type;
    void* variable;
    std::size_t size;
  };
  struct RegisteredSection {
    std::string name;
    // Bound and not loaded yet, in binding order. Of names that differ only in capitals the
    // first is the binding and the later ones are never found: binding only appends, as
    // scripts bind hundreds of keys of which a file sets a few.
    std::vector<RegisteredItem> items;
  };
  struct LoadedSection {
    std::string name;
    // Bound keys met in the file or lacking from it, moved here from their registered section.
    std::vector<RegisteredItem> keys;
    std::vector<CIniItem*> bindings;  // of the keys assigned
  };

  bool parseSection(const char*& p);
  bool parseItem(const char*& p, LoadedSection& section);
  void recordUnloadedItems();
  // The first item bound under the key's name in any capitals (end when none).
  static std::vector<RegisteredItem>::iterator firstBinding(std::vector<RegisteredItem>& items,
                                                            const std::string& key);
  CIniItem* createBinding(std::uint32_t tagType, const RegisteredItem& item) const;
  // False when the tagged value must not reach the variable (text into a number).
  bool acceptTag(std::uint32_t tagType, const RegisteredItem& item, const std::string& key) const;
  // Strict mode: false (reported) when the value may not be assigned to the variable.
  bool acceptsValue(std::uint32_t tagType, const RegisteredItem& item, const std::string& key,
                    const std::string& value) const;

  std::vector<RegisteredSection> registered;  // newest first
  std::vector<LoadedSection> loaded;          // in the order met
  bool keepOverlongStrings = false;
  bool reportTypeMismatch = false;
  bool strictValues = false;
  std::string loadingPath;  // the file being read, for reports
};
