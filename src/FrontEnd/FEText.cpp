/*
 * Keeps the first line of a text record editable: append, delete, clear and clone commands arrive
 * in Message, which works out the new text and stores it through SetFirstLine. That line is padded
 * with zeros up to MaxLength, so the editing code reads it back through textOf, which stops at the
 * first zero. One append filter, shared by all text elements, can refuse an addition. Atom.Unicode
 * decides whether Atom.WText or Atom.Text is used, and appended text in the other encoding is
 * converted first.
 */
#include "FrontEnd/FEText.h"

#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FEStateElement.h"
#include "platform/win32/Win32Strings.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <vector>

namespace {

// Null lets an append through to the length check in Append, which applies with or without a
// filter.
FETextAppendFilter s_filter = nullptr;
void* s_filterContext = nullptr;

// Drops the zero padding that SetFirstLine adds. Joining onto the raw string would put new
// characters after the padding, where a reader of c_str() does not reach them.
template <typename Char>
std::basic_string<Char> textOf(const std::basic_string<Char>& line) {
  return std::basic_string<Char>(line.c_str());
}

// 8-bit and 16-bit through the system code page (CP_ACP).
std::u16string widen(const std::string& text) {
  if (text.empty()) return {};
  // One unit per source byte is enough, as a code page character does not become more UTF-16 units
  // than it had bytes. The extra element takes the terminator, which the length of -1 makes the
  // call convert as well.
  std::vector<WCHAR> out(text.size() + 1, 0);
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
  return n > 0 ? std::u16string(out.data()) : std::u16string();
}
std::string narrow(const std::u16string& text) {
  if (text.empty()) return {};
  std::vector<char> out(text.size() + 1, 0);
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr,
                                    nullptr);
  return n > 0 ? std::string(out.data()) : std::string();
}

}  // namespace

void setTextAppendFilter(FETextAppendFilter filter, void* context) {
  s_filter = filter;
  s_filterContext = context;
}

frontendelement_text::~frontendelement_text() {
  // Engine stays null until Load has run and a handle below 0 means no font is held, so an element
  // that was never loaded releases nothing.
  if (Engine && Atom.FontHandle >= 0) Engine->ReleaseFont(Atom.FontHandle);
  Atom.FontHandle = -1;
}

void frontendelement_text::Load(CBlock* block, std::int32_t pass) {
  Engine = GetFrontEnd();
  if (pass != 0) return;
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (block->parseString("loadstatetext", value, sizeof value)) {
    // A place already held is kept; the second one is only reported.
    if (!LoadStateText.empty())
      feReport("FrontEnd Script: multiple loadstatetext not allowed" + Engine->WhereText(false));
    else
      LoadStateText = value;
  }
  LoadTextAtom(this, block, &Atom, nullptr);
}

void frontendelement_text::Render() {
  if (!Invisible) Atom.Draw(GetFrontEnd());
}

void frontendelement_text::SetState(std::int32_t) { feReport("Can't set state for button"); }

// With MaxLength 5, "ab" is stored as five characters, the last three of them zero, so size() is
// not the text length. Text longer than MaxLength is stored whole; Append and the Clone branch of
// Message do their own length checks.
void frontendelement_text::SetFirstLine(const std::string& text) {
  if (Atom.Text.empty()) Atom.Text.emplace_back();
  std::string& line = Atom.Text[0];
  line = text;
  // The buffer keeps room for MaxLength characters, as at load.
  if (line.size() < static_cast<std::size_t>(Atom.MaxLength)) line.resize(static_cast<std::size_t>(Atom.MaxLength), '\0');
}

void frontendelement_text::SetFirstLine(const std::u16string& text) {
  if (Atom.WText.empty()) Atom.WText.emplace_back();
  std::u16string& line = Atom.WText[0];
  line = text;
  if (line.size() < static_cast<std::size_t>(Atom.MaxLength)) line.resize(static_cast<std::size_t>(Atom.MaxLength), u'\0');
}

// The pointer leads into the record's own string, so it goes stale once the line is set again.
void* frontendelement_text::AllocText(std::size_t size) {
  if (Atom.NumLines() != 1) {
    feReportCheck("FrontEnd: AllocText of a multi-line record", "Atom.Lines == 1");
    return nullptr;
  }
  if (Atom.Unicode) {
    // Rounding down and adding one unit covers an odd size too: 7 bytes give 3 + 1 units, which is
    // 8 bytes.
    Atom.WText[0].assign(size / sizeof(char16_t) + 1, u'\0');
    return Atom.WText[0].data();
  }
  Atom.Text[0].assign(size + 1, '\0');
  return Atom.Text[0].data();
}

void frontendelement_text::Append(std::int32_t code, float value, std::int32_t flag) {
  // The first edit replaces the old text instead of adding to it. This comes before the source,
  // filter and length checks, so the line stays cleared even when the append is then refused.
  if (ClearOnEdit) {
    if (Atom.Unicode) SetFirstLine(std::u16string()); else SetFirstLine(std::string());
    ClearOnEdit = false;
  }
  std::string add8;
  std::u16string add16;
  bool addWide = false;
  if (code == FE_APPENDSPACE) {
    add8 = " ";
  } else if (flag != 0) {
    // One character by its code.
    const std::int32_t c = feTruncate(value);
    if (Atom.Unicode) {
      add16.push_back(static_cast<char16_t>(c));
      addWide = true;
    } else {
      add8.push_back(static_cast<char>(c));
    }
  } else {
    // Without the flag, value is the index of an element on this element's own screen.
    frontendelement* source = GetScreen()->GetElement(feTruncate(value));
    const FETextAtom* atom = nullptr;
    if (auto* text = dynamic_cast<frontendelement_text*>(source)) {
      atom = &text->Atom;
    } else if (auto* multi = dynamic_cast<frontendelement_multitext*>(source)) {
      const std::int32_t s = multi->GetState();
      // A multitext gives the record of its current state. A disabled one (-1) fails the range
      // check, leaves atom null and is reported below.
      if (multi->Atom && s >= 0 && s < multi->NumStates) atom = &multi->Atom[static_cast<std::size_t>(s)];
    }
    if (!atom) {
      feReportCheck(std::string("Element <") + (source && source->GetName() ? source->GetName() : "?") +
                        "> must be text/multitext for append source",
                    "false");
      return;
    }
    if (atom->NumLines() == 0) return;
    if (atom->Unicode) {
      add16 = textOf(atom->WText[0]);
      addWide = true;
    } else {
      add8 = textOf(atom->Text[0]);
    }
  }
  // Into this record's encoding.
  if (Atom.Unicode && !addWide) add16 = widen(add8), addWide = true;
  // Converting before the checks means that the filter sees this record's encoding and that the
  // length is counted in its units.
  if (!Atom.Unicode && addWide) add8 = narrow(add16), addWide = false;

  const std::size_t length = GetTextLength();
  const std::int32_t screen = GetScreen() ? GetScreen()->Index : -1;
  if (Atom.Unicode) {
    const std::u16string current = textOf(Atom.WText[0]);
    if (s_filter && !s_filter(s_filterContext, this, screen, Index, current.c_str(), add16.c_str(), true)) return;
    // An addition goes in whole or not at all: with MaxLength 16, a line of 14 characters refuses
    // 3 more, since 17 > 16.
    if (length + add16.size() > static_cast<std::size_t>(Atom.MaxLength)) return;
    SetFirstLine(current + add16);
  } else {
    const std::string current = textOf(Atom.Text[0]);
    if (s_filter && !s_filter(s_filterContext, this, screen, Index, current.c_str(), add8.c_str(), false)) return;
    if (length + add8.size() > static_cast<std::size_t>(Atom.MaxLength)) return;
    SetFirstLine(current + add8);
  }
}

void frontendelement_text::Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
                                   std::int32_t flag) {
  if (code == FE_CLONE) {
    frontendelement* source = CloneSource(this, fromScreen, fromElement);
    if (!source) return;
    // The source's MapOut is applied, so the number shown is the one it gives to other elements,
    // not its raw state.
    const std::int32_t v = source->MapOut(source->GetState());
    if (v == STATE_DISABLED) {
      Atom.Hidden = true;
      return;
    }
    if (Atom.MaxLength == 0) return;
    if (v < 0) {
      feReportCheck("FrontEnd: cloned value below 0", "NewState >= 0");
      return;
    }
    std::string digits = std::to_string(v);
    if (digits.size() > static_cast<std::size_t>(Atom.MaxLength)) {
      // The line holds MaxLength characters: the leading digits that fit.
      feReportCheck("FrontEnd: cloned value longer than the line",
                    ("Atom.MaxLength >= " + std::to_string(digits.size())).c_str());
      // With MaxLength 3, the value 1234 shows as "123".
      digits.resize(static_cast<std::size_t>(Atom.MaxLength));
    }
    // The digits can be widened one by one because ASCII codes have the same values in UTF-16.
    if (Atom.Unicode)
      SetFirstLine(std::u16string(digits.begin(), digits.end()));
    else
      SetFirstLine(digits);
    return;
  }
  const bool editing = code == FE_APPENDTEXT || code == FE_DELETETEXT || code == FE_APPENDSPACE || code == FE_CLEARTEXT;
  if (!editing) {
    feReportCheck("FrontEnd: text message not supported", "false");
    return;
  }
  if (Atom.MaxLength == 0 || Atom.NumLines() == 0) return;
  switch (code) {
    case FE_APPENDTEXT:
    case FE_APPENDSPACE: Append(code, value, flag); return;
    case FE_DELETETEXT: {
      // As in Append, the first edit clears the whole line, which leaves the delete below nothing
      // to remove.
      if (ClearOnEdit) {
        if (Atom.Unicode) SetFirstLine(std::u16string()); else SetFirstLine(std::string());
        ClearOnEdit = false;
      }
      const std::size_t length = GetTextLength();
      if (length == 0) return;
      if (Atom.Unicode)
        SetFirstLine(textOf(Atom.WText[0]).substr(0, length - 1));
      else
        SetFirstLine(textOf(Atom.Text[0]).substr(0, length - 1));
      return;
    }
    case FE_CLEARTEXT:
      if (Atom.Unicode) SetFirstLine(std::u16string()); else SetFirstLine(std::string());
      return;
    default: return;
  }
}

void frontendelement_text::ImportValue(CBlock* settings) {
  if (LoadStateText.empty()) return;
  std::string text;
  if (!ImportSettingText(LoadStateText, settings, &text)) return;
  // The setting arrives as 8-bit text and is not converted here, so a 16-bit record or one without
  // exactly one line is refused.
  if (Atom.Unicode || Atom.NumLines() != 1) {
    feReportCheck("FrontEnd: loadstatetext needs one 8-bit line", "!Atom.IsUnicode() && Atom.Lines == 1");
    return;
  }
  SetFirstLine(text);
  // The layout must follow the new text. Render skips an invisible element, so that one needs no
  // layout.
  if (!Invisible) Atom.ComputeLayout(GetFrontEnd());
}
