/*
 * Maps element type numbers to the functions that create the elements, and gathers the text of
 * command lists from script blocks. One static table, filled with the built-in kinds during static
 * initialisation, backs both the setter and the getter, so a replaced entry affects every engine
 * loaded afterwards until the reset. Command text flows from CollectCommandLines through
 * ParseCommandList into FECommandList::Set, which takes over the array. The checked casts at the
 * top turn an element into its concrete kind, or into null with a report.
 */
#include "FrontEnd/FrontEndElement.h"

#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEImage.h"
#include "FrontEnd/FEIndirector.h"
#include "FrontEnd/FEMultiImage.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FERSM.h"
#include "FrontEnd/FEText.h"
#include "FrontEnd/FEValueImage.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cstring>

namespace {

frontendelement* makeButton(std::int32_t) { return new frontendelement_button; }
frontendelement* makeImage(std::int32_t) { return new frontendelement_image; }
frontendelement* makeMultiImage(std::int32_t) { return new frontendelement_multiimage; }
frontendelement* makeValueImage(std::int32_t) { return new frontendelement_valueimage; }
frontendelement* makeText(std::int32_t) { return new frontendelement_text; }
frontendelement* makeMultiText(std::int32_t) { return new frontendelement_multitext; }
frontendelement* makeRSM(std::int32_t) { return new frontendelement_rsm; }
frontendelement* makeIndirector(std::int32_t) { return new frontendelement_indirector; }

// The element as its kind after checking its type; null (reported) otherwise.
template <typename Kind>
Kind* asKind(frontendelement* e, std::int32_t type, const char* check) {
  // Both the Type number and the real class must agree. Type is -1 until the loader sets it after
  // construction, so a cast made from an element's constructor is refused.
  auto* kind = dynamic_cast<Kind*>(e);
  if (e->GetType() != type || !kind) {
    feReportCheck("FrontEnd: element is not of the kind asked for", check);
    return nullptr;
  }
  return kind;
}

std::int32_t buttonTarget(const FECommandList& list) {
  // A list without an owner, or owned by another kind of element, yields -1, so its target is used
  // as written.
  const auto* button = dynamic_cast<const frontendelement_button*>(list.Owner);
  return button ? button->FindEnabledTarget(list) : -1;
}

void builtKinds(FEElementConstructor* table) {
  table[ET_BUTTON] = makeButton;
  table[ET_IMAGE] = makeImage;
  table[ET_MULTIIMAGE] = makeMultiImage;
  table[ET_VALUEIMAGE] = makeValueImage;
  table[ET_TEXT] = makeText;
  table[ET_MULTITEXT] = makeMultiText;
  table[ET_RSM] = makeRSM;
  table[ET_INDIRECTOR] = makeIndirector;
}

struct Constructors {
  FEElementConstructor table[ET_NUMTYPES];
  Constructors() { builtKinds(table); }
};
// Lives in static storage, so a constructor registered from another file's static initialiser may
// be overwritten when this table is filled.
Constructors s_kinds;

}  // namespace

frontendelement_text* frontendelement::AsText() { return asKind<frontendelement_text>(this, ET_TEXT, "GetType() == ET_TEXT"); }
frontendelement_multitext* frontendelement::AsMultiText() {
  return asKind<frontendelement_multitext>(this, ET_MULTITEXT, "GetType() == ET_MULTITEXT");
}
frontendelement_valueimage* frontendelement::AsValueImage() {
  return asKind<frontendelement_valueimage>(this, ET_VALUEIMAGE, "GetType() == ET_VALUEIMAGE");
}

// Null until the loader has set Screen, which happens after construction; constructors cannot
// reach the engine through this.
CFrontEnd* frontendelement::GetFrontEnd() const { return Screen ? Screen->GetFrontEnd() : nullptr; }

void FECommandList::Set(FECommand* commands, std::int32_t count) {
  // Takes ownership of commands, which must come from new[] and must not be the array already
  // held, as that one is deleted first. A null array forces the count to 0.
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
  // Gaps do not end the walk: with key = "A" and key2 = "B" the result is "A B ". The zeroed name
  // buffer supplies the terminator after the digit.
  for (int i = 0; i < 10; ++i) {
    name[keyLength] = i == 0 ? '\0' : static_cast<char>('0' + i);
    if (!block->parseString(name, value, sizeof value)) continue;
    // Set before the size check, so a value that is present but too long still counts as found.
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
  // A second read keeps the first list and still returns true, because the key does exist. A list
  // that parsed to no commands may be read again.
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
  // Null stands both for a number out of range and for an entry registered as null; the loader
  // reports it and leaves the element out.
  return type >= 0 && type < ET_NUMTYPES ? s_kinds.table[type] : nullptr;
}

void resetFEElementConstructors() {
  // Restores the text append filter and the target finder along with the table, since all three
  // are shared by every engine.
  builtKinds(s_kinds.table);
  setTextAppendFilter(nullptr, nullptr);
  setFEEnabledTargetFinder(buttonTarget);
}

namespace {
FEEnabledTargetFinder s_enabledTargetFinder = buttonTarget;
}

void setFEEnabledTargetFinder(FEEnabledTargetFinder finder) { s_enabledTargetFinder = finder; }
FEEnabledTargetFinder getFEEnabledTargetFinder() { return s_enabledTargetFinder; }
