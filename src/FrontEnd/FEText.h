#pragma once
// The text element: one text record. With a MaxLength it is also an editable field: its
// first line grows, shrinks and clears by command (typed names, key names), can show
// another element's value as a number, and can take its text from the user's settings
// block. An invisible text holds text that other elements copy.
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FrontEnd.h"

#include <string>

class frontendelement_text;

// The engine-wide check of an append (the front-end link installs its name-length rule):
// the current first line and the text to add, both 8-bit or both 16-bit (wide). False
// refuses the append.
using FETextAppendFilter = bool (*)(void* context, frontendelement_text* element, std::int32_t screen,
                                    std::int32_t index, const void* current, const void* add, bool wide);
// Installs the filter (null for none, the start state).
void setTextAppendFilter(FETextAppendFilter filter, void* context);

class frontendelement_text : public frontendelement {
 public:
  ~frontendelement_text() override;
  void Load(CBlock* block, std::int32_t pass) override;
  void Render() override;
  void SetState(std::int32_t state) override;
  void ImportValue(CBlock* settings) override;
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t flag) override;
  bool Supported(std::int32_t code) override { return code == FE_CLONE || (code >= FE_APPENDTEXT && code <= FE_CLEARTEXT); }

  // For the front-end link: the one-line record's buffer replaced by a zeroed one of size
  // bytes for the caller to fill; null when the record has more lines.
  void* AllocText(std::size_t size);
  // Characters of the first line.
  std::size_t GetTextLength() const { return Atom.NumLines() > 0 ? Atom.LineLength(0) : 0; }
  bool IsUnicode() const { return Atom.Unicode; }

  FETextAtom Atom;
  std::string LoadStateText;
  bool ClearOnEdit = false;

 private:
  void SetFirstLine(const std::string& text);
  void SetFirstLine(const std::u16string& text);
  void Append(std::int32_t code, float value, std::int32_t flag);
  CFrontEnd* Engine = nullptr;  // kept for the font release at destruction
};
