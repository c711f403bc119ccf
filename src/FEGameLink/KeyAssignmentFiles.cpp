// The link's key tables: reading the defaults and the player's file, saving the player's
// file, the linked rows and the action bindings of a game.
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/KeyAssignments.h"
#include "FEGameLink/SettingsWriteReport.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The whole file as text; false when it cannot be opened.
bool readWholeFile(const char* path, std::string* text) {
  CBaseFile file;
  if (!file.Open(path, FILE_READ)) return false;
  text->assign(file.GetSize(), '\0');
  std::uint32_t read = 0;
  if (!text->empty()) file.Read(text->data(), static_cast<std::uint32_t>(text->size()), &read);
  text->resize(read);
  file.Close();
  return true;
}

// Values of a key file into a [groups][2][18] table in file order; a short file is
// reported by the position the reading stopped at.
void readKeyTable(const std::string& text, std::uint32_t* table, std::int32_t groups, const char* fileName,
                  const char* groupCheck) {
  const std::int32_t wanted = groups * KEY_COLUMNS * KEY_ROWS;
  std::vector<std::uint32_t> values(static_cast<std::size_t>(wanted));
  const std::int32_t read = readKeyValues(text.data(), text.size(), values.data(), wanted, fileName);
  for (std::int32_t i = 0; i < read; ++i) table[i] = values[static_cast<std::size_t>(i)];
  if (read == wanted) return;
  ASSERT_TEXT(false, groupCheck);
  if ((read % (KEY_COLUMNS * KEY_ROWS)) / KEY_ROWS != 0) ASSERT_TEXT(false, "Type == 0");
  if (read % KEY_ROWS != 0) ASSERT_TEXT(false, "Offset == 0");
}

}  // namespace

void CFEGameLink::LoadKeyAssignments() {
  std::string text;
  if (readWholeFile(DEFAULT_KEYS_FILE, &text)) {
    readKeyTable(text, &DefaultKeyTable[0][0][0], KEY_DEFAULT_GROUPS, DEFAULT_KEYS_FILE, "Group == 4");
  } else {
    ASSERT_TEXT(false, "Missing DefaultKeyAssignments.txt");
  }
  // While the front-end pack is being built the player's own file must not go into it.
  bool opened = false;
  const char* name = USER_KEYS_FILE;
  if (FrontEnd != 2) {
    CBaseFile::SetPackFileMode(true);
    opened = readWholeFile(USER_KEYS_FILE, &text);
    CBaseFile::SetPackFileMode(false);
  }
  if (!opened) {
    name = DEFAULT_KEYS_FILE;
    opened = readWholeFile(DEFAULT_KEYS_FILE, &text);
    if (!opened) ASSERT_TEXT(false, "Missing DefaultKeyAssignments.txt");
  }
  if (opened) readKeyTable(text, &KeyTable[0][0][0], KEY_STYLES, name, "Group == 3");
}

bool CFEGameLink::SaveKeyAssignments() {
  // While a rolling demo plays with its own keys of one style, the file keeps the player's.
  std::uint32_t table[KEY_STYLES][KEY_COLUMNS][KEY_ROWS];
  std::copy(&KeyTable[0][0][0], &KeyTable[0][0][0] + KEY_STYLES * KEY_COLUMNS * KEY_ROWS, &table[0][0][0]);
  if (RollingDemo)
    std::copy(&SavedDemoKeyTable[0][0], &SavedDemoKeyTable[0][0] + KEY_COLUMNS * KEY_ROWS,
              &table[SavedDemoKeyStyle][0][0]);
  const std::string text = keyAssignmentFileText(table);
  CBaseFile::SetPackFileMode(true);
  SetLastError(0);
  const bool written = writeBytesToFile(USER_KEYS_FILE, text.data(), static_cast<std::uint32_t>(text.size()));
  const DWORD error = GetLastError();
  CBaseFile::SetPackFileMode(false);
  ASSERT_TEXT(written, "OK");
  reportSettingsWrite(USER_KEYS_FILE, written, error);
  return written;
}

bool CFEGameLink::IsLinkedRow(std::int32_t style, std::int32_t row) const { return isLinkedKeyRow(style, row); }

void CFEGameLink::BuildBindings() {
  if (Player0ControlStyleIdx < 0 || Player0ControlStyleIdx >= KEY_STYLES) return;
  buildKeyBindings(Player0ControlStyleIdx, KeyTable[Player0ControlStyleIdx], Binding);
}
