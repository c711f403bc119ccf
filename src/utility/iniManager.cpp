#include "utility/iniManager.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

bool iniManagerIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isValueChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '.';
}

const char* skipBlanks(const char* p) {
  while (iniManagerIsBlank(*p)) ++p;
  return p;
}

// To just after the next LF, then past blanks (blank lines included).
const char* skipLine(const char* p) {
  while (*p && *p != '\n') ++p;
  if (*p == '\n') ++p;
  return skipBlanks(p);
}

// A run of value characters, at most `limit` of them kept; the rest of the run is passed over.
const char* readRun(const char* p, std::string& out, std::size_t limit, bool* cut) {
  const char* start = p;
  while (isValueChar(*p)) ++p;
  std::size_t length = static_cast<std::size_t>(p - start);
  *cut = length > limit;
  out.assign(start, *cut ? limit : length);
  return p;
}

bool equalsIgnoringCase(const std::string& a, const char* b) { return crt::stricmp(a.c_str(), b) == 0; }

struct TypeTag {
  const char* text;
  std::uint32_t type;
};
constexpr TypeTag TYPE_TAGS[] = {
    {"<int>", INITYPE_INT}, {"<float>", INITYPE_FLOAT}, {"<string>", INITYPE_STRING}, {"<char>", INITYPE_CHAR}};

// The type tag at p ("<int>" and so on, any capitals), stepped over; 0 when none is there.
std::uint32_t readTypeTag(const char*& p) {
  for (const TypeTag& tag : TYPE_TAGS) {
    std::size_t length = std::strlen(tag.text);
    if (crt::strnicmp(p, tag.text, length) == 0) {
      p += length;
      return tag.type;
    }
  }
  return 0;
}

// A quoted text (ending at its quote or the line end) or a bare run; true when it was cut.
bool readValue(const char*& p, std::string& value) {
  bool cut = false;
  if (*p == '"') {
    const char* start = ++p;
    while (*p && *p != '"' && *p != '\n') ++p;
    std::size_t length = static_cast<std::size_t>(p - start);
    cut = length > MAX_INI_VALUE_LENGTH;
    value.assign(start, cut ? MAX_INI_VALUE_LENGTH : length);
    if (*p == '"') ++p;
  } else {
    p = readRun(p, value, MAX_INI_VALUE_LENGTH, &cut);
  }
  return cut;
}

// Steps over the optional ":min:max" after an <int> value; the limits change nothing
// that is assigned. True when the rest of the line is to be ignored; without limits
// parsing goes on right after the value, so a second item may share the line.
bool skipIntLimits(const char*& p) {
  const char* q = skipBlanks(p);
  if (*q != ':') {
    p = q;
    return false;
  }
  std::string limit;
  bool limitCut = false;
  q = readRun(skipBlanks(q + 1), limit, MAX_INI_VALUE_LENGTH, &limitCut);
  // Without a maximum the line skip starts from the minimum's line, not from the next one.
  const char* afterMinimum = q;
  q = skipBlanks(q);
  p = *q == ':' ? readRun(skipBlanks(q + 1), limit, MAX_INI_VALUE_LENGTH, &limitCut) : afterMinimum;
  return true;
}

// Bytes a variable of the registered type holds (0: unknown, so nothing may be written).
std::size_t capacityOf(std::uint32_t type, std::size_t size) {
  switch (type) {
    case INITYPE_INT: return sizeof(std::int32_t);
    case INITYPE_FLOAT: return sizeof(float);
    case INITYPE_CHAR: return 1;
    default: return size;
  }
}

bool fits(const char* key, std::size_t capacity, std::size_t needed) {
  bool ok = needed <= capacity;
  ASSERTMSG(ok, concatStrings("Ini value of ", key, " is wider than its variable, not assigned"));
  return ok;
}

// An optional sign, then digits: the whole text.
bool isWholeInteger(const char* p) {
  if (*p == '+' || *p == '-') ++p;
  if (!*p) return false;
  for (; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

bool isWithinIntRange(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  while (*p == '0' && p[1]) ++p;
  const std::size_t digits = std::strlen(p);
  if (digits < 10) return true;
  if (digits > 10) return false;
  return std::strcmp(p, negative ? "2147483648" : "2147483647") <= 0;
}

// Decimal float: sign, digits with an optional point and fraction (one side may be empty,
// not both), then an optional exponent.
bool isWholeFloat(const char* p) {
  if (*p == '+' || *p == '-') ++p;
  std::size_t digits = 0;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
  }
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return *p == '\0';
}

}  // namespace

void CIniIntItem::assign(const char* key, const char* text) const {
  if (!fits(key, capacity, sizeof(std::int32_t))) return;
  std::int32_t v = crt::atoi(text);
  std::memcpy(variable, &v, sizeof v);
}

void CIniFloatItem::assign(const char* key, const char* text) const {
  if (!fits(key, capacity, sizeof(float))) return;
  float v = static_cast<float>(crt::atof(text));
  std::memcpy(variable, &v, sizeof v);
}

void CIniStringItem::assign(const char* key, const char* text) const {
  if (!fits(key, capacity, 1)) return;
  if (keepWhenLong && std::strlen(text) >= capacity) {
    ASSERTMSG(0, concatStrings("Ini string ", key, " longer than its variable, not assigned"));
    return;
  }
  bool whole = boundedCopy(static_cast<char*>(variable), capacity, text);
  ASSERTMSG(whole, concatStrings("Ini string ", key, " longer than its variable, cut"));
}

void CIniCharItem::assign(const char* key, const char* text) const {
  if (fits(key, capacity, 1)) *static_cast<char*>(variable) = text[0];
}

CIniManager::~CIniManager() {
  for (LoadedSection& section : loaded) {
    for (CIniItem* binding : section.bindings) binding->destroy();
  }
}

bool CIniManager::registerItem(const char* section, const char* itemName, void* pVariable, std::uint32_t type,
                               std::size_t variableSize) {
  if (!section || !itemName) return false;
  if (type == INITYPE_STRING && variableSize == 0) {
    assertFailedMsg(concatStrings("Ini string ", itemName, " registered without the size of its buffer, not bound"),
                    "variableSize > 0", __FILE__, __LINE__);
    return false;
  }
  bool known = false;
  for (const RegisteredSection& s : registered) known = known || equalsIgnoringCase(s.name, section);
  if (!known) registered.insert(registered.begin(), RegisteredSection{section, {}});

  for (RegisteredSection& s : registered) {
    if (s.name != section) continue;
    // A second binding of a key lands behind the first, where no lookup reaches it.
    s.items.push_back(RegisteredItem{itemName, type, pVariable, variableSize});
    return true;
  }
  return false;
}

CIniItem* CIniManager::createBinding(std::uint32_t tagType, const RegisteredItem& item) const {
  std::size_t capacity = capacityOf(item.type, item.size);
  switch (tagType) {
    case INITYPE_INT: return new CIniIntItem(item.variable, capacity);
    case INITYPE_FLOAT: return new CIniFloatItem(item.variable, capacity);
    case INITYPE_STRING: return new CIniStringItem(item.variable, capacity, keepOverlongStrings);
    default: return new CIniCharItem(item.variable, capacity);
  }
}

bool CIniManager::acceptTag(std::uint32_t tagType, const RegisteredItem& item, const std::string& key) const {
  if (!reportTypeMismatch || tagType == item.type) return true;
  const bool numberBound = item.type == INITYPE_INT || item.type == INITYPE_FLOAT;
  if (numberBound && tagType == INITYPE_STRING) {
    ASSERTMSG(0, concatStrings("Ini value of ", key.c_str(), " in ", loadingPath.c_str(),
                               " is tagged <string> but bound to a number, not assigned"));
    return false;
  }
  if (numberBound && (tagType == INITYPE_INT || tagType == INITYPE_FLOAT)) {
    ASSERTMSG(0, concatStrings("Ini value of ", key.c_str(), " in ", loadingPath.c_str(),
                               tagType == INITYPE_INT ? " is tagged <int> but bound to a float, its bits stored"
                                                      : " is tagged <float> but bound to an int, its bits stored"));
    return true;
  }
  if (item.type == INITYPE_STRING && (tagType == INITYPE_INT || tagType == INITYPE_FLOAT)) {
    // A number's bits are no text: a name would end wherever its bytes happen to.
    ASSERTMSG(0, concatStrings("Ini value of ", key.c_str(), " in ", loadingPath.c_str(),
                               " is a number but bound to a text, not assigned"));
    return false;
  }
  ASSERTMSG(0, concatStrings("Ini value of ", key.c_str(), " in ", loadingPath.c_str(),
                             " has a tag other than its binding's type"));
  return true;
}

bool CIniManager::acceptsValue(std::uint32_t tagType, const RegisteredItem& item, const std::string& key,
                               const std::string& value) const {
  const char* problem = nullptr;
  if (tagType != item.type) {
    problem = " has a value of the wrong kind, default kept";
  } else if (tagType == INITYPE_INT && !(isWholeInteger(value.c_str()) && isWithinIntRange(value.c_str()))) {
    problem = " is not a whole number in range, default kept";
  } else if (tagType == INITYPE_FLOAT && !isWholeFloat(value.c_str())) {
    problem = " is not a decimal number, default kept";
  } else if (tagType == INITYPE_STRING && item.type == INITYPE_STRING && value.size() >= item.size) {
    problem = " is longer than its setting holds, default kept";
  }
  if (!problem) return true;
  assertFailedMsg(concatStrings(loadingPath.c_str(), ": ", key.c_str(), problem), "0", __FILE__, __LINE__);
  return false;
}

bool CIniManager::load(const char* path) {
  bool ok = false;
  loadingPath = path ? path : "";
  CBaseFile file;
  if (path && file.Open(path, FILE_READ)) {
    std::uint32_t size = file.GetSize();
    std::vector<char> text(static_cast<std::size_t>(size) + 1, '\0');
    std::uint32_t got = 0;
    file.Read(text.data(), size, &got);  // also for an empty file: the read offers it to a pack build
    if (got != size) return false;
    const char* p = skipBlanks(text.data());
    while (parseSection(p)) {
    }
    ok = true;
  }
  recordUnloadedItems();
  return ok;
}

bool CIniManager::parseSection(const char*& p) {
  if (*p == '\0') return false;
  p = skipBlanks(p);
  if (*p != '[') return false;
  p = skipBlanks(p + 1);
  std::string name;
  bool cut = false;
  p = readRun(p, name, MAX_INI_SECTION_NAME_LENGTH, &cut);
  ASSERTMSG(!cut, concatStrings("Ini section name longer than 255 characters, cut: ", name.c_str()));
  p = skipLine(p);

  for (LoadedSection& section : loaded) {
    if (equalsIgnoringCase(section.name, name.c_str())) {
      while (parseItem(p, section)) {
      }
      return true;
    }
  }
  loaded.push_back(LoadedSection{name, {}, {}});
  while (parseItem(p, loaded.back())) {
  }
  for (auto it = registered.begin(); it != registered.end(); ++it) {
    if (equalsIgnoringCase(it->name, name.c_str())) {
      if (it->items.empty()) registered.erase(it);
      break;
    }
  }
  return true;
}

bool CIniManager::parseItem(const char*& p, LoadedSection& section) {
  p = skipBlanks(p);
  if (*p == '\0' || *p == '[') return false;

  const char* keyStart = p;
  while (*p && !iniManagerIsBlank(*p) && *p != ':' && *p != '=') ++p;
  std::size_t keyLength = static_cast<std::size_t>(p - keyStart);
  if (keyLength > MAX_INI_KEY_LENGTH) {
    p = skipLine(p);
    return true;
  }
  std::string key(keyStart, keyLength);
  // "=" may stand on a later line, but a line without it is skipped from the key's own
  // line: a one-word comment line must not take the next setting with it.
  const char* afterKey = p;
  p = skipBlanks(p);
  if (*p != '=') {
    p = skipLine(afterKey);
    return true;
  }
  if (firstBinding(section.keys, key) != section.keys.end()) {  // a repeated key: the first value stays
    p = skipLine(p);
    return true;
  }

  p = skipBlanks(p + 1);
  std::uint32_t tagType = readTypeTag(p);
  if (tagType == 0) {
    p = skipLine(p);
    return true;
  }
  p = skipBlanks(p);

  std::string value;
  bool cut = readValue(p, value);
  ASSERTMSG(!cut, concatStrings("Ini value of ", key.c_str(), " longer than 1023 characters, cut"));

  const char* afterValue = p;
  bool restOfLineIgnored = true;
  if (tagType == INITYPE_INT) restOfLineIgnored = skipIntLimits(p);

  RegisteredSection* registeredSection = nullptr;
  for (RegisteredSection& s : registered) {
    if (s.name == section.name) registeredSection = &s;
  }
  const RegisteredItem* registeredItem = nullptr;
  std::vector<RegisteredItem>::iterator bound;
  if (registeredSection) {
    bound = firstBinding(registeredSection->items, key);
    // Bound only to this very spelling of the key.
    if (bound != registeredSection->items.end() && bound->itemName == key) registeredItem = &*bound;
  }
  if (!registeredItem) {
    p = skipLine(afterValue);
    return true;
  }

  CIniItem* binding = createBinding(tagType, *registeredItem);
  if (acceptTag(tagType, *registeredItem, key) && (!strictValues || acceptsValue(tagType, *registeredItem, key, value)))
    binding->assign(key.c_str(), value.c_str());
  section.bindings.push_back(binding);
  section.keys.push_back(std::move(*bound));  // registeredItem is gone from here on
  registeredSection->items.erase(bound);
  if (restOfLineIgnored) p = skipLine(p);
  return true;
}

std::vector<CIniManager::RegisteredItem>::iterator CIniManager::firstBinding(std::vector<RegisteredItem>& items,
                                                                            const std::string& key) {
  return std::find_if(items.begin(), items.end(),
                      [&](const RegisteredItem& item) { return equalsIgnoringCase(item.itemName, key.c_str()); });
}

void CIniManager::recordUnloadedItems() {
  for (RegisteredSection& s : registered) {
    if (s.items.empty()) continue;
    LoadedSection* target = nullptr;
    for (LoadedSection& l : loaded) {
      if (l.name == s.name) target = &l;
    }
    // A section whose header the file spells with other capitals: record its keys there.
    for (LoadedSection& l : loaded) {
      if (!target && equalsIgnoringCase(l.name, s.name.c_str())) target = &l;
    }
    if (!target) {
      loaded.push_back(LoadedSection{s.name, {}, {}});
      target = &loaded.back();
    }
    // Recorded as met, so that a later load of this manager takes them for repeats.
    if (target->keys.empty()) {
      target->keys = std::move(s.items);
    } else {
      target->keys.insert(target->keys.end(), std::make_move_iterator(s.items.begin()),
                          std::make_move_iterator(s.items.end()));
    }
    s.items.clear();
  }
}
