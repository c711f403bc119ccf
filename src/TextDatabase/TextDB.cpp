#include "TextDatabase/TextDB.h"

#include "TextDatabase/TextCodePage.h"
#include "TextDatabase/TextLineReader.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct CTextEntry {
  char16_t* text;
  std::int32_t index;  // number - 1

  CTextEntry(const char16_t* String, std::int32_t number) : text(nullptr), index(number - 1) {
    if (!String) {
      assertFailedMsg("Empty string detected", "String!=NULL", __FILE__, __LINE__);
      String = u"";
    }
    std::size_t length = wideLength(String);
    text = new char16_t[length + 1];
    std::memcpy(text, String, (length + 1) * sizeof(char16_t));
  }
  ~CTextEntry() { delete[] text; }
  CTextEntry(const CTextEntry&) = delete;
  CTextEntry& operator=(const CTextEntry&) = delete;
};

CTextEntry* entryOf(const LListElement* element) { return static_cast<CTextEntry*>(element->pData); }

struct CTextTable {
  char name[52] = {};
  LList entries;                   // CTextEntry*, file order
  std::vector<CTextEntry*> index;  // by number - 1, null where a number is missing

  CTextTable() = default;
  CTextTable(const CTextTable&) = delete;
  CTextTable& operator=(const CTextTable&) = delete;
  ~CTextTable() {
    for (LListElement* element = entries.pHead; element; element = element->next) delete entryOf(element);
    entries.removeAllListElements();
  }
};

CTextTable* tableOf(const LListElement* element) { return static_cast<CTextTable*>(element->pData); }

// The process-wide table list; new tables go in after its cursor. Lookups walk the links
// and leave the cursor where it is.
LList s_tables;

CTextTable* findTable(const char* tableName) {
  if (!tableName) return nullptr;
  for (LListElement* element = s_tables.pHead; element; element = element->next) {
    if (std::strcmp(tableOf(element)->name, tableName) == 0) return tableOf(element);
  }
  return nullptr;
}

// Only positions where the whole part still fits inside the text are compared, so the
// comparison never reads past the text's terminator.
const char16_t* findWide(const char16_t* text, const char16_t* part) {
  const std::size_t n = wideLength(part);
  const std::size_t length = wideLength(text);
  if (n > length) return nullptr;
  for (std::size_t at = 0; at + n <= length; ++at) {
    if (std::memcmp(text + at, part, n * sizeof(char16_t)) == 0) return text + at;
  }
  return nullptr;
}

char16_t* findChar(char16_t* text, char16_t c) {
  for (; *text; ++text) {
    if (*text == c) return text;
  }
  return nullptr;
}

// Ends the line where a "//" comment starts.
void cutComment(char16_t* line) {
  for (char16_t* p = line; *p; ++p) {
    if (p[0] == u'/' && p[1] == u'/') {
      *p = 0;
      return;
    }
  }
}

// The entry number between the underscore and the opening quote; the character just
// before the quote is taken for the separating blank. False when the digits cannot fit.
bool readEntryNumber(const char16_t* numberText, const char16_t* qpos, std::int32_t* number) {
  std::ptrdiff_t dist = qpos - 1 - numberText;
  if (dist >= 20) {
    assertFailedMsg("widstring too small.  Possible missing quote in text file", "dist <20", __FILE__, __LINE__);
    return false;
  }
  char16_t digits[20] = {};
  if (dist > 0) std::memcpy(digits, numberText, static_cast<std::size_t>(dist) * sizeof(char16_t));
  char numberBuffer[5];
  unicodeToAscii(digits, numberBuffer, sizeof numberBuffer);  // more than 4 digits: reported and cut
  *number = crt::atoi(numberBuffer);
  return true;
}

// Parses one entry line of the table; false when the line holds no entry.
bool parseLine(char16_t* line, const char* TextIDString, std::int32_t* number, const char16_t** text) {
  if (std::strlen(TextIDString) >= MAX_TEXT_ID_STRING) {
    assertFailedMsg("TextIDString too long to process line", "strlen( TextIDString) < 20", __FILE__, __LINE__);
    return false;
  }
  char16_t wideName[MAX_TEXT_ID_STRING];
  asciiToUnicode(TextIDString, wideName, MAX_TEXT_ID_STRING);
  if (!findWide(line, wideName)) return false;

  cutComment(line);
  char16_t* underscore = findChar(line, u'_');
  if (!underscore) return false;
  char16_t* numberText = underscore + 1;

  char lineText[TEXT_LINE_BUFFER_SIZE];
  char16_t* qpos = findChar(numberText, u'"');
  if (!qpos) {
    unicodeToAscii(line, lineText, sizeof lineText);
    assertFailedMsg(concatStrings("Failed to find \" at the begining of line ", lineText), "qpos!=NULL", __FILE__,
                    __LINE__);
    return false;
  }
  if (!readEntryNumber(numberText, qpos, number)) return false;

  char16_t* start = qpos + 1;
  char16_t* q2pos = findChar(start, u'"');
  if (!q2pos) {
    char message[128];
    std::snprintf(message, sizeof message, "Failed to find \" at the end of line %s_%d", TextIDString, *number);
    assertFailedMsg(message, "q2pos!=NULL", __FILE__, __LINE__);
    return false;
  }
  *q2pos = 0;
  *text = start;
  return true;
}

bool startsWithFile(CBaseFile& file, unsigned char first, unsigned char second) {
  unsigned char bytes[2] = {};
  std::uint32_t got = 0;
  file.Read(bytes, 2, &got);
  file.Seek(0, 0);
  return got == 2 && bytes[0] == first && bytes[1] == second;
}

void fillTable(CTextTable* table, const char* path) {
  CBaseFile file;
  if (!path || !file.Open(path, FILE_READ)) return;
  if (startsWithFile(file, 0xFF, 0xFE) || startsWithFile(file, 0xFE, 0xFF)) {
    char message[400];
    std::snprintf(message, sizeof message, "File %.300s is an unsupported unicode file ", path);
    assertFailedMsg(message, "0", __FILE__, __LINE__);
  }
  CAsciiLineReader reader(&file);
  char16_t line[TEXT_LINE_BUFFER_SIZE];
  std::int32_t highest = 0;
  while (reader.readLine(line)) {
    std::int32_t number = 0;
    const char16_t* text = nullptr;
    if (!parseLine(line, table->name, &number, &text)) continue;
    CTextEntry* entry = new CTextEntry(text, number);
    // The new entry becomes the cursor, so entries stay in file order.
    const std::uint32_t before = table->entries.getNumItems();
    if (table->entries.insertAfterCurrent(entry) == before) {
      delete entry;  // no list element to hold it (reported by the list)
      continue;
    }
    if (number > highest) highest = number;
  }
  table->index.assign(static_cast<std::size_t>(highest), nullptr);
  for (LListElement* element = table->entries.pHead; element; element = element->next) {
    CTextEntry* entry = entryOf(element);
    if (entry->index >= 0) table->index[static_cast<std::size_t>(entry->index)] = entry;
  }
}

char16_t foldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool isPrefixIgnoringCase(const char16_t* prefix, const char16_t* text) {
  for (; *prefix; ++prefix, ++text) {
    if (foldCase(*prefix) != foldCase(*text)) return false;
  }
  return true;
}

}  // namespace

namespace TextDB {

void createTable(const char* path, const char* tableName) {
  CTextTable* table = new CTextTable();
  boundedCopy(table->name, sizeof table->name, tableName ? tableName : "");
  const std::uint32_t before = s_tables.getNumItems();
  if (s_tables.insertAfterCurrent(table) == before) {
    delete table;  // no list element to hold it (reported by the list)
    return;
  }
  fillTable(table, path);
}

void loadTable(const char* path, const char* tableName) {
  // Walks with the cursor: it ends on the table removed (then on its successor, else its
  // predecessor) or on the last table, and the new table goes in after it.
  s_tables.gotoHead();
  if (tableName && !s_tables.Empty()) {
    do {
      CTextTable* table = tableOf(s_tables.pCurrent);
      if (std::strcmp(table->name, tableName) == 0) {
        delete table;
        s_tables.removeCurrent();
        break;
      }
    } while (s_tables.gotoNextItem());
  }
  createTable(path, tableName);
}

const char16_t* getText(const char* tableName, std::int32_t number) {
  CTextTable* table = findTable(tableName);
  if (!table || number < 1 || static_cast<std::size_t>(number) > table->index.size()) return nullptr;
  CTextEntry* entry = table->index[static_cast<std::size_t>(number - 1)];
  return entry ? entry->text : nullptr;
}

bool findId(const char* tableName, const char16_t* text, std::uint32_t* number) {
  CTextTable* table = findTable(tableName);
  if (!table || !text) return false;
  for (LListElement* element = table->entries.pHead; element; element = element->next) {
    CTextEntry* entry = entryOf(element);
    if (isPrefixIgnoringCase(entry->text, text)) {
      *number = static_cast<std::uint32_t>(entry->index + 1);
      return true;
    }
  }
  return false;
}

void removeAll() {
  for (LListElement* element = s_tables.pHead; element; element = element->next) delete tableOf(element);
  s_tables.removeAllListElements();
}

}  // namespace TextDB
