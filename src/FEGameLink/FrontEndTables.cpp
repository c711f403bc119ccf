// The front end's small text tables: armoury weapons, missile allowances, intelligence
// counts, demo recordings, multiplayer levels, languages and the automatic pack list.
//
// Every table is read line by line; the first token of a line decides: none, ";..." or
// "//..." skips the line, anything else is a data line whose values are the decimal numbers
// at the start of its first (and second) token. A table that cannot be opened is reported
// and read as empty, so its own end checks report as well. Data beyond what a member holds
// is reported with the file's name and left out.
#include "FEGameLink/FEGameLink.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Lines and tokens share this size, so a token cut from a line that fits, terminator included,
// also fits its own buffer; nextToken copies without a length check because of that.
constexpr std::int32_t LINE_BUFFER = 512;
constexpr const char* DELIMITERS = " \t\n\r";

constexpr const char* WEAPONS_TABLE = "data\\frontend\\de5weaponsavailable.txt";
constexpr const char* MISSILES_TABLE = "data\\frontend\\missilesavailable.txt";
constexpr const char* INTELLIGENCE_TABLE = "data\\frontend\\intelligenceavailable.txt";
constexpr const char* DEMOS_TABLE = "data\\frontend\\demosavailable.txt";
constexpr const char* MP_LEVELS_TABLE = "data\\frontend\\MPLevelsAvailable.txt";
constexpr const char* AUTOPACK_LIST = "data\\autopack.txt";

// One data line: its first two tokens (the second may be empty) and their values.
struct DataLine {
  char first[LINE_BUFFER];
  char second[LINE_BUFFER];
  // A missing second token counts as 0, so a one-number line is still usable by tables that read
  // two columns.
  std::int32_t value1() const { return crt::atoi(first); }
  std::int32_t value2() const { return second[0] ? crt::atoi(second) : 0; }
};

// Copies the token at *cursor into out and moves the cursor past it; false when none is left.
bool nextToken(const char*& cursor, char (&out)[LINE_BUFFER]) {
  cursor += std::strspn(cursor, DELIMITERS);
  const std::size_t length = std::strcspn(cursor, DELIMITERS);
  // Leading delimiters were skipped, so a length of 0 can only mean the end of the text. out is
  // left as it was, which parseDataLine uses for the optional second token.
  if (length == 0) return false;
  std::memcpy(out, cursor, length);
  out[length] = '\0';
  cursor += length;
  return true;
}

bool parseDataLine(const char* text, DataLine& line) {
  // forEachDataLine passes the same DataLine for every line, so without this a line with one token
  // would keep the second token of an earlier line.
  line.second[0] = '\0';
  const char* cursor = text;
  if (!nextToken(cursor, line.first)) return false;
  if (line.first[0] == ';' || (line.first[0] == '/' && line.first[1] == '/')) return false;
  // The result is ignored on purpose: one token is enough for a data line, and second stays empty
  // when there is no other.
  nextToken(cursor, line.second);
  return true;
}

// Calls onLine for each data line of the table; missingMessage replaces "Failed to open <name>".
template <class OnLine>
void forEachDataLine(const char* name, const char* missingMessage, OnLine onLine) {
  CBaseFile file;
  const bool OK = file.Open(name, FILE_READ);
  if (!OK) {
    if (missingMessage)
      assertFailedMsg(missingMessage, "OK", __FILE__, __LINE__);
    else
      assertFailedMsg(concatStrings("Failed to open ", name), "OK", __FILE__, __LINE__);
    // onLine has not run at this point, so each reader keeps the values it set before the call.
    return;
  }
  char buffer[LINE_BUFFER];
  DataLine line;
  // The position test ends the loop at the end of the file, and a failed ReadLine ends it early. A
  // return inside onLine only leaves the current line; the rest of the table is still read.
  while (file.GetPosition() < file.GetSize() && file.ReadLine(buffer, LINE_BUFFER)) {
    if (parseDataLine(buffer, line)) onLine(line);
  }
  file.Close();
}

// Joins its first two arguments in the order given. They are usually a file name and a text, but a
// caller may put the text first when the sentence needs it.
void report(const char* file, const char* text, const char* expression) {
  assertFailedMsg(concatStrings(file, text), expression, __FILE__, __LINE__);
}

}  // namespace

// ---------------------------------------------------------------- weapons

void CFEGameLink::readWeaponsTable() {
  // The callback runs once per data line, so the section and the counter next live outside it and
  // say what the coming line means. Shortened example: 2, 3, 1 declares two groups of 3 and 1
  // weapons, the next four lines fill WeaponUnlock[0] to [3], then comes the number of index
  // entries and then the entries themselves.
  enum Section { GROUPS, SIZES, UNLOCKS, INDEX_COUNT, INDEX_ENTRIES, END };
  Section section = GROUPS;
  TotalWeapons = 0;
  // Indexes the file does not name keep -1, which sets them apart from an entry whose value is 0.
  for (std::int32_t& entry : WeaponIndexTable) entry = -1;
  WeaponIndexEntries = 0;
  std::int32_t next = 0;
  forEachDataLine(WEAPONS_TABLE, nullptr, [&](const DataLine& line) {
    const std::int32_t value = line.value1();
    switch (section) {
      case GROUPS:
        WeaponGroups = value;
        ASSERT(WeaponGroups == 10);
        next = 0;
        // Without groups the sizes are skipped, because SIZES compares only after adding 1 and
        // would never meet a count of 0.
        section = WeaponGroups > 0 ? SIZES : UNLOCKS;
        break;
      case SIZES:
        // A group past the array is reported and adds nothing to TotalWeapons, but it still counts
        // below, so the section ends where the file says it does.
        if (next < static_cast<std::int32_t>(MAX_WEAPON_GROUPS)) {
          WeaponGroupSize[next] = value;
          TotalWeapons += value;
        } else {
          report(WEAPONS_TABLE, ": more weapon groups than the armoury holds", "Group < MAX_WEAPON_GROUPS");
        }
        if (++next == WeaponGroups) {
          ASSERT_TEXT(TotalWeapons < static_cast<std::int32_t>(MAXSELECTABLEWEAPONS), "TotalWeapons < MAXSELECTABLEWEAPONS");
          next = 0;
          section = UNLOCKS;
        }
        break;
      case UNLOCKS:
        // The section is left as soon as next reaches the total, so this is met only when the
        // total is 0 or less; every later line is then reported here.
        if (next >= TotalWeapons) {
          char text[64];
          std::snprintf(text, sizeof text, " doesn't define %d weapons", TotalWeapons);
          report(WEAPONS_TABLE, text, "Next < TotalWeapons");
          break;
        }
        // Values past the array are dropped but still counted, which keeps the lines after them in
        // step.
        if (next < static_cast<std::int32_t>(MAXSELECTABLEWEAPONS)) WeaponUnlock[next] = value;
        if (++next == TotalWeapons) section = INDEX_COUNT;
        break;
      case INDEX_COUNT:
        WeaponIndexEntries = value;
        next = 0;
        section = INDEX_ENTRIES;
        break;
      case INDEX_ENTRIES: {
        const std::int32_t index = value;
        // Entries may come in any order because each line names its own slot: "3 12" stores 12 in
        // WeaponIndexTable[3], and "3" alone stores 0. A line with a bad index still uses up one
        // of the announced entries.
        if (index >= 0 && index < static_cast<std::int32_t>(WEAPON_INDEX_ENTRIES))
          WeaponIndexTable[index] = line.value2();
        else
          report(WEAPONS_TABLE, ": weapon index outside 0..8", "Index >= 0 && Index < 9");
        // With a count of 0 every further line is an entry.
        if (WeaponIndexEntries > 0 && ++next == WeaponIndexEntries) section = END;
        break;
      }
      case END:
        // The text goes first here so that the message ends with the file name. Each surplus line
        // gives its own report.
        report("Unexpected data at end of ", WEAPONS_TABLE, "false");
        break;
    }
  });
}

// ---------------------------------------------------------------- missiles and intelligence

void CFEGameLink::readMissilesTable() {
  MissileMissionsAvailable = 0;
  forEachDataLine(MISSILES_TABLE, nullptr, [&](const DataLine& line) {
    // The count is also the next free row, so it has to be tested before the write. Surplus lines
    // are each reported and leave the count at MAXMISSIONS.
    if (MissileMissionsAvailable >= static_cast<std::int32_t>(MAXMISSIONS)) {
      assertFailedMsg("Maximum number of missions exceeded", "MissileMissionsAvailable < MAXMISSIONS", __FILE__, __LINE__);
      return;
    }
    MissionMissiles[MissileMissionsAvailable][0] = line.value1();
    MissionMissiles[MissileMissionsAvailable][1] = line.value2();
    ++MissileMissionsAvailable;
  });
  // Also catches a table that could not be opened, since the count is then 0, unless there are no
  // missions at all.
  if (MissileMissionsAvailable != Semi.TotalMissions)
    assertFailedMsg("Num Missions mis-match between FE scripts & MissilesAvailable.txt",
                    "MissileMissionsAvailable == Semi.TotalMissions", __FILE__, __LINE__);
}

void CFEGameLink::readIntelligenceTable() {
  std::int32_t Mission = 0;
  std::int32_t total = 0;
  forEachDataLine(INTELLIGENCE_TABLE, nullptr, [&](const DataLine& line) {
    if (Mission >= static_cast<std::int32_t>(MAXMISSIONS)) {
      assertFailedMsg("Maximum number of missions exceeded", "Mission < MAXMISSIONS", __FILE__, __LINE__);
      return;
    }
    total += line.value1();
    IntelligenceCount[Mission++] = total;
  });
  // This table needs one line more than there are missions, unlike the missiles table, which needs
  // exactly as many.
  if (Mission != Semi.TotalMissions + 1)
    assertFailedMsg("Num Missions mis-match between FE scripts & IntelligenceAvailable.txt",
                    "Mission == Semi.TotalMissions + 1", __FILE__, __LINE__);
  IntelligenceTotal = total;
}

// ---------------------------------------------------------------- demos and multiplayer levels

void CFEGameLink::readDemosTable() {
  const std::int32_t kept = GameRate == 25 ? 0 : 1;
  std::int32_t section = 0;
  bool haveCount = false;
  std::int32_t count = 0;
  std::int32_t entries = 0;
  bool reportedOverflow = false;
  DemoCount = 0;
  forEachDataLine(DEMOS_TABLE, nullptr, [&](const DataLine& line) {
    if (section > 1) {
      report(DEMOS_TABLE, " has invalid number of lines/format", "false");
      return;
    }
    const std::int32_t value = line.value1();
    // The list that is not kept is walked as well, since only its count tells where the other one
    // starts.
    if (!haveCount) {
      haveCount = true;
      count = value;
      entries = 0;
      if (section == kept) DemoCount = count > 0 ? count : 0;
      return;
    }
    if (section == kept) {
      if (entries < static_cast<std::int32_t>(MAX_DEMO_ENTRIES)) {
        DemoEntry[entries] = value;
      } else if (!reportedOverflow) {
        // Reported once per table, while the counting goes on so that the end of the list is still
        // found.
        reportedOverflow = true;
        report(DEMOS_TABLE, ": more demos than the front end holds", "Entry < MAX_DEMO_ENTRIES");
      }
    }
    // A count of 0 or less is never complete.
    if (++entries == count) {
      ++section;
      haveCount = false;
    }
  });
  // Limited only after reading: the loop compares with the file's own count, and DemoCount must
  // not lead past the array.
  if (DemoCount > static_cast<std::int32_t>(MAX_DEMO_ENTRIES)) DemoCount = static_cast<std::int32_t>(MAX_DEMO_ENTRIES);
  const bool Finished = section > 1;
  if (!Finished) report(DEMOS_TABLE, " - not enough entries", "Finished");
}

void CFEGameLink::readMPLevelsTable() {
  MPLevelCount = 0;
  bool reportedOverflow = false;
  forEachDataLine(MP_LEVELS_TABLE, nullptr, [&](const DataLine& line) {
    // There is no count line here; each data line is one level, stored in file order.
    if (MPLevelCount < static_cast<std::int32_t>(MAX_MP_LEVELS)) {
      MPLevel[MPLevelCount++] = line.value1();
    } else if (!reportedOverflow) {
      reportedOverflow = true;
      report(MP_LEVELS_TABLE, ": more levels than the front end holds", "Level < MAX_MP_LEVELS");
    }
  });
}

// ---------------------------------------------------------------- languages

void CFEGameLink::readLanguagesTable() {
  const char* name = GameDemo ? "data\\demolanguages.txt" : "data\\languages.txt";
  // COUNT takes one line, NAMES as many as announced, and END needs one more line to reach DONE.
  // That last line only has to exist: its content is not looked at, and lines after it are
  // ignored.
  enum Section { COUNT, NAMES, END, DONE };
  Section section = COUNT;
  std::int32_t count = 0;
  std::int32_t names = 0;
  SupportedLanguages = 0;
  forEachDataLine(name, "Missing data\\languages.txt file", [&](const DataLine& line) {
    switch (section) {
      case COUNT:
        count = line.value1();
        ASSERT_TEXT(count >= 1 && count <= static_cast<std::int32_t>(MAX_LANGUAGES),
                    "SupportedLanguages >= 1 && SupportedLanguages <= MAXSUPPORTEDLANGUAGES");
        // Only the published number is limited to 0..10. count keeps the file's value, so that
        // NAMES passes over as many lines as were announced.
        SupportedLanguages = static_cast<std::uint32_t>(count < 0 ? 0 : count > 10 ? 10 : count);
        section = NAMES;
        break;
      case NAMES:
        // Names beyond the array are skipped but still counted, so the section ends at the right
        // line.
        if (names < static_cast<std::int32_t>(MAX_LANGUAGES)) {
          ASSERTMSG(std::strlen(line.first) < LANGUAGE_NAME_SIZE, concatStrings(name, ": language name too long"));
          char* slot = LanguageNames[names];
          boundedCopy(slot, LANGUAGE_NAME_SIZE, line.first);
          // Stored in lower case. The cast is needed because tolower is undefined for negative
          // values, which letters outside ASCII have where char is signed.
          for (char* c = slot; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
        // A count of 0 or less never ends the names.
        if (++names == count) section = END;
        break;
      case END:
        section = DONE;
        break;
      case DONE:
        break;
    }
  });
  if (section != DONE)
    assertFailedMsg("Failed to find the right language in languages.txt!", "false", __FILE__, __LINE__);
}

// ---------------------------------------------------------------- automatic pack list

void CFEGameLink::readAutoPackList() {
  // Must come before the pack file mode is switched on, because a return further down would leave
  // it on.
  if (!AutoPack || autoPackListRead) return;
  CBaseFile::SetPackFileMode(true);
  bool passesRead = false;
  bool FoundLevel = false;
  // The pass a listed level starts with is 4 - Passes: three passes start at 1, two at 2 and a
  // single one at 3.
  std::uint8_t startingPass = 0;
  forEachDataLine(AUTOPACK_LIST, nullptr, [&](const DataLine& line) {
    const std::int32_t value = line.value1();
    if (!passesRead) {
      passesRead = true;
      const std::int32_t Passes = value;
      ASSERTMSG(Passes >= 1 && Passes <= 3, "AutoPack.txt\nNumber of passes can only be 1,2 or 3");
      autoPackPasses = Passes;
      // An invalid count gives no pass to run, so the listed levels stay untouched.
      startingPass = Passes >= 1 && Passes <= 3 ? static_cast<std::uint8_t>(4 - Passes) : 0;
      return;
    }
    const std::int32_t Value1 = value;
    const bool inRange = Value1 >= 0 && Value1 < static_cast<std::int32_t>(MAXMISSIONSPACK);
    ASSERT_TEXT(inRange, "Value1 >= 0 && Value1 < MAXMISSIONSPACK");
    // A level outside the range is left out and does not count as found, so a list with nothing
    // else also fails the last check.
    if (!inRange) return;
    autoPackSteps[Value1] = startingPass;
    FoundLevel = true;
  });
  // Set even when the list could not be opened, so a later call neither reads nor reports it
  // again.
  autoPackListRead = true;
  currentAutoPackStep = 0;
  CBaseFile::SetPackFileMode(false);
  ASSERTMSG(FoundLevel, "You must specify at least 1 level in autopack.txt");
}
