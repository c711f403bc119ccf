#include "FrontEnd/FrontEndElement.h"

#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEImage.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cstring>

namespace {

frontendelement* makeButton(std::int32_t) { return new frontendelement_button; }
frontendelement* makeImage(std::int32_t) { return new frontendelement_image; }

std::int32_t buttonTarget(const FECommandList& list) {
  const auto* button = dynamic_cast<const frontendelement_button*>(list.Owner);
  return button ? button->FindEnabledTarget(list) : -1;
}

// The kinds built so far.
void builtKinds(FEElementConstructor* table) {
  for (std::int32_t t = 0; t < ET_NUMTYPES; ++t) table[t] = nullptr;
  table[ET_BUTTON] = makeButton;
  table[ET_IMAGE] = makeImage;
}

struct Constructors {
  FEElementConstructor table[ET_NUMTYPES];
  Constructors() { builtKinds(table); }
};
Constructors s_kinds;

}  // namespace

CFrontEnd* frontendelement::GetFrontEnd() const { return Screen ? Screen->GetFrontEnd() : nullptr; }

void FECommandList::Set(FECommand* commands, std::int32_t count) {
  delete[] Command;
  Command = commands;
  NumCommands = commands ? count : 0;
}

void FECommandList::Clear() {
  delete[] Command;
  Command = nullptr;
  NumCommands = 0;
}

bool frontendelement::CollectCommandLines(CBlock* block, const char* key, std::size_t bufferSize, char* out) {
  if (bufferSize == 0) return false;
  out[0] = 0;
  std::size_t used = 0;
  bool found = false;
  // The key, then the key with 1 .. 9 appended (names compare by 32 characters at most).
  char name[MAX_PARAMETER_NAME_LENGTH + 2] = {};
  const std::size_t keyLength = std::min(std::strlen(key), MAX_PARAMETER_NAME_LENGTH);
  std::memcpy(name, key, keyLength);
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  for (int i = 0; i < 10; ++i) {
    name[keyLength] = i == 0 ? '\0' : static_cast<char>('0' + i);
    if (!block->parseString(name, value, sizeof value)) continue;
    found = true;
    const std::size_t length = std::strlen(value);
    // The value, its blank and the terminator.
    if (used + length + 2 > bufferSize) {
      feReport("Output buffer too small for command line");
      continue;
    }
    std::memcpy(out + used, value, length);
    used += length;
    out[used++] = ' ';
    out[used] = 0;
  }
  return found;
}

bool frontendelement::LoadCommandList(CBlock* block, const char* key, FECommandList* list) {
  char text[FE_COMMAND_TEXT_SIZE];
  if (!CollectCommandLines(block, key, sizeof text, text)) return false;
  if (list->NumCommands != 0) {
    feReportCheck(std::string("Frontend Script: Command list <") + key + "> read twice", "NumCommands == 0");
    return true;
  }
  std::int32_t count = 0;
  FECommand* commands = ParseCommandList(text, key, &count);
  list->Set(commands, count);
  list->Owner = this;
  return true;
}

void setFEElementConstructor(std::int32_t type, FEElementConstructor constructor) {
  if (type >= 0 && type < ET_NUMTYPES) s_kinds.table[type] = constructor;
}

FEElementConstructor getFEElementConstructor(std::int32_t type) {
  return type >= 0 && type < ET_NUMTYPES ? s_kinds.table[type] : nullptr;
}

void resetFEElementConstructors() {
  builtKinds(s_kinds.table);
  setFEEnabledTargetFinder(buttonTarget);
}

namespace {
FEEnabledTargetFinder s_enabledTargetFinder = buttonTarget;
}

void setFEEnabledTargetFinder(FEEnabledTargetFinder finder) { s_enabledTargetFinder = finder; }
FEEnabledTargetFinder getFEEnabledTargetFinder() { return s_enabledTargetFinder; }
