/*
 * Turns the two weapon lists into the text of a demo record and back, and holds the lists of the
 * demo being replayed. Packing writes one line per entry; unpacking is strict, so one bad line
 * refuses the whole text. At a level load the record is read from the demo file into g_recorded,
 * which owns the block, while the project data gets a plain pointer to it. The two have to change
 * together, or that pointer would outlive its block.
 */
#include "Fenwold/flow/DemoWeapons.h"

#include "Fenwold/flow/DemoFile.h"
#include "global/ProjectData.h"
#include "winfile/BaseFile.h"

#include <cstring>
#include <string>

namespace {
// LISTS and PREFIXES share their index: 0 is the mech list, 1 the plane list.
constexpr const char* LISTS[] = {"MechWeapons", "PlaneWeapons"};
constexpr const char* PREFIXES[] = {"MechWeapon", "PlaneWeapon"};
constexpr int LIST_KEYS = 19;

std::unique_ptr<CBlock> g_recorded;

void appendList(std::string* text, const char* list, const CBlock* block) {
  if (!block) return;
  for (std::uint32_t n = 0; n < block->getNumParameters(); ++n) {
    CParameter* p = nullptr;
    if (!block->getParameter(n, &p) || !p || p->getType() != PARAMETER_ACTUAL) continue;
    *text += std::string(list) + '\t' + p->getName() + '\t' + static_cast<CActualParameter*>(p)->getValue() + '\n';
  }
}

// Which list a line names (-1 none), and whether its key is that list's prefix and 1 to 19.
int listIndex(const std::string& name) {
  for (int i = 0; i < 2; ++i)
    if (name == LISTS[i]) return i;
  return -1;
}

// One or two digits follow the prefix, without a leading zero, so a number has one spelling and
// cannot come in twice under two keys. MechWeapon19 gives 1, then 1 * 10 + 9 = 19, and passes;
// MechWeapon03 and MechWeapon20 do not.
bool isListKey(int list, const std::string& key) {
  const std::string prefix = PREFIXES[list];
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 2 || key.compare(0, prefix.size(), prefix) != 0)
    return false;
  int number = 0;
  for (std::size_t i = prefix.size(); i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return false;
    number = number * 10 + (key[i] - '0');
  }
  return key[prefix.size()] != '0' && number >= 1 && number <= LIST_KEYS;
}

bool isValueText(const std::string& value) {
  if (value.size() > MAX_PARAMETER_VALUE_LENGTH) return false;
  // Unsigned, so that bytes from 0x80 up pass; as negative chars they would count as below 0x20.
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;  // a tab, a line break, any control
  return true;
}
}  // namespace

std::vector<std::uint8_t> packDemoWeapons(const CBlock* planeWeapons, const CBlock* mechWeapons) {
  if (!planeWeapons && !mechWeapons) return {};
  std::string text;
  appendList(&text, LISTS[0], mechWeapons);
  appendList(&text, LISTS[1], planeWeapons);
  // Lists a recording could not keep whole are not kept at all: the replay then uses its own.
  if (text.size() > demo_weapons::MAX_TEXT) text.clear();
  // The length goes low byte first: 600 bytes of text give 88 and 2, since 2 * 256 + 88 = 600.
  // MAX_TEXT keeps it within 16 bits.
  std::vector<std::uint8_t> record{demo_weapons::OP_WEAPONS, static_cast<std::uint8_t>(text.size()),
                                   static_cast<std::uint8_t>(text.size() >> 8)};
  record.insert(record.end(), text.begin(), text.end());
  return record;
}

std::unique_ptr<CBlock> unpackDemoWeapons(const std::uint8_t* text, std::size_t size) {
  auto root = std::make_unique<CBlock>("DemoWeapons");
  CBlock* lists[2] = {new CBlock(LISTS[0]), new CBlock(LISTS[1])};
  for (CBlock* list : lists) root->addParameter(list);
  std::size_t at = 0;
  while (at < size) {
    const auto* start = reinterpret_cast<const char*>(text + at);
    const auto* end = static_cast<const char*>(std::memchr(start, '\n', size - at));
    if (!end) return nullptr;
    const std::string line(start, end);
    at += line.size() + 1;
    const std::size_t first = line.find('\t');
    // A missing first tab carries over into second, so the one check below catches both.
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) return nullptr;
    const int list = listIndex(line.substr(0, first));
    const std::string key = line.substr(first + 1, second - first - 1);
    const std::string value = line.substr(second + 1);
    CParameter* already = nullptr;
    if (list < 0 || !isListKey(list, key) || !isValueText(value) || lists[list]->findParameter(key.c_str(), &already))
      return nullptr;
    lists[list]->addParameter(new CActualParameter(key.c_str(), value.c_str()));
  }
  return root;
}

std::size_t demoWeaponsRecordSize(const std::uint8_t* bytes, std::size_t size) {
  if (size < 3 || bytes[0] != demo_weapons::OP_WEAPONS) return 0;
  const std::size_t length = bytes[1] | (static_cast<std::size_t>(bytes[2]) << 8);
  // size is at least 3 here, so the subtraction cannot wrap.
  if (length > demo_weapons::MAX_TEXT || size - 3 < length || !unpackDemoWeapons(bytes + 3, length)) return 0;
  return 3 + length;
}

bool takeRecordedWeapons(const char* demoFileName) {
  // The project data lets go of the old block before it is freed; an early return below then
  // leaves no lists from an earlier demo.
  getProjData()->RecordedWeapons = nullptr;
  g_recorded.reset();
  if (!demoFileName || demoFileName[0] == '\0') return false;
  CBaseFile file;
  if (!file.Open(demoFileName, FILE_READ | FILE_NOPACK)) return false;
  std::uint32_t id = 0;
  std::uint8_t head[3] = {};
  std::uint32_t read = 0;
  if (file.ReadU32(&id) && id == CDemoFile::DEMOID && file.Seek(1, CDemoFile::NUM_OPTION_WORDS * 4) &&
      file.Read(head, sizeof head, &read) && read == sizeof head && head[0] == demo_weapons::OP_WEAPONS) {
    const std::size_t length = head[1] | (static_cast<std::size_t>(head[2]) << 8);
    std::vector<std::uint8_t> text(length);
    if (length <= demo_weapons::MAX_TEXT &&
        (length == 0 || (file.Read(text.data(), static_cast<std::uint32_t>(length), &read) && read == length)))
      g_recorded = unpackDemoWeapons(text.data(), text.size());
  }
  file.Close();
  getProjData()->RecordedWeapons = g_recorded.get();
  return g_recorded != nullptr;
}

// The block stays valid until the next takeRecordedWeapons.
const CBlock* recordedWeapons() { return g_recorded.get(); }
