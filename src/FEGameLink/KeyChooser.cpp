// The Control2 screen's side of the key assignments: the key texts, the per-style layout
// of the screen, and the chooser that waits for the player to press the wanted control.
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/KeyAssignments.h"
#include "FEGameLink/KeyChooserDevices.h"
#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

namespace {

bool realKeyboard(std::uint8_t keys[256]) { return keyboardGetState(keys); }
bool realMouse(DIMOUSESTATE2* state) {
  // The poll has to come first, as it is the shared mouseState that is copied out afterwards,
  // whether or not the poll succeeded.
  const bool ok = mousePoll();
  *state = mouseState;
  return ok;
}
bool realPad(int index, JoystickState* state) { return joystickPoll(index, state); }

// GetPressedCode and AllInputsReleased reach the devices only through this set, so replacing it
// redirects the whole chooser. It is shared by every link object.
KeyChooserDevices g_devices{realKeyboard, realMouse, realPad};

// Axis values from -100 to 100 count as centred; only values beyond them are a press.
constexpr std::int32_t AXIS_CENTRE = 100;
// The high bit of a key or button byte is set while it is held down.
constexpr std::uint8_t DOWN = 0x80;

// Gives null for a missing engine, a screen out of range or a negative element, so the helpers
// built on it can pass over elements the screen does not have.
frontendelement* keyChooserElementAt(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || element < 0) return nullptr;
  return engine->GetScreen(screen)->GetElement(element);
}

frontendelement_button* buttonAt(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  frontendelement* e = keyChooserElementAt(engine, screen, element);
  // The type is tested before AsButton; an element of any other type gives null.
  return e && e->GetType() == ET_BUTTON ? e->AsButton() : nullptr;
}

void setDisabled(CFrontEnd* engine, std::int32_t screen, std::int32_t element, bool disabled) {
  if (frontendelement_button* b = buttonAt(engine, screen, element)) b->Disabled = disabled;
}

void setInvisible(CFrontEnd* engine, std::int32_t screen, std::int32_t element, bool invisible) {
  if (frontendelement* e = keyChooserElementAt(engine, screen, element)) e->Invisible = invisible;
}

// The state-2 or state-3 text of a multitext, laid out again.
void setMultiTextState(CFrontEnd* engine, std::int32_t screen, std::int32_t element, std::int32_t state) {
  frontendelement* e = keyChooserElementAt(engine, screen, element);
  if (e && e->GetType() == ET_MULTITEXT) e->SetState(state);
}

// Which of the Control2 buttons are disabled (and their key texts hidden) in a style;
// rows are 0-based.
bool suitRowDisabled(std::int32_t style, std::int32_t row) {
  // Rows 13 and 14 are off in style 0, and rows 15 to 17 are on only in style 2. These are the
  // suit rows that the style's binding table takes nothing from, so keep the two in step.
  if (row == 13 || row == 14) return style == 0;
  if (row >= 15) return style != 2;
  return false;
}

bool jetRowDisabled(std::int32_t style, std::int32_t row) {
  if (row == 0 || row == 1) return style == 2;
  if (row == 12) return style == 0;
  if (row == 15 || row == 16) return style != 2;
  return row == 17;
}

// Left and right of a first-column button lead to this row of the other column, per style;
// suit rows lead to jet rows and the other way round.
struct Relink {
  // row and to count from 1, unlike the row arguments of the functions, so ApplyControlStyle
  // subtracts 1 from both.
  bool fromSuit;
  std::int32_t row;
  std::int32_t to[KEY_STYLES];
};
// The targets avoid disabled buttons: suit row 13 leads to jet row 14 in style 0 because jet row
// 13 is off there, and suit rows 1 and 2 lead to jet row 3 in style 2, where jet rows 1 and 2 are
// off.
constexpr Relink RELINKS[] = {
    {true, 13, {14, 13, 13}}, {false, 14, {13, 14, 14}}, {false, 15, {13, 15, 15}},
    {true, 1, {1, 1, 3}},     {true, 2, {2, 2, 3}},      {true, 18, {18, 18, 17}},
};

}  // namespace

// The chooser calls the three readers without testing them, so all of them must be set.
void setKeyChooserDevices(const KeyChooserDevices& devices) { g_devices = devices; }
void resetKeyChooserDevices() { g_devices = KeyChooserDevices{realKeyboard, realMouse, realPad}; }

bool fetchFEText(const CFrontEnd* engine, const char* id, FEText* out) {
  *out = FEText{};
  if (!engine) return false;
  if (engine->IsUnicode()) {
    char16_t buffer[256] = {};
    // Set before the lookup, so even a failed fetch tells which kind of text the engine uses; the
    // text itself is then empty.
    out->unicode = true;
    if (!engine->GetWideText(id, buffer, 256)) return false;
    out->wide = buffer;
    return true;
  }
  char buffer[256] = {};
  if (!engine->GetAsciiText(id, buffer, sizeof buffer)) return false;
  out->ascii = buffer;
  return true;
}

void CFEGameLink::SetKeyText(CFrontEnd* engine, std::int32_t column, std::int32_t row, const FEText& text) {
  // An invalid row or column is ignored, as are an element that is missing or is not a text, so
  // callers need not check the screen first.
  if (row < 0 || row >= KEY_ROWS || column < 0 || column >= KEY_COLUMNS) return;
  const std::int32_t id = column == 0 ? Options.suitKey[row] : Options.jetKey[row];
  frontendelement* e = keyChooserElementAt(engine, Options.control2, id);
  if (!e || e->GetType() != ET_TEXT) return;
  FETextAtom& atom = e->AsText()->Atom;
  if (text.unicode) atom.SetWideText(text.wide.c_str());
  else atom.SetText(text.ascii.c_str());
  // The layout is computed from the new text, so this has to follow the change.
  atom.ComputeLayout(engine);
}

void CFEGameLink::RefreshKeyTexts(CFrontEnd* engine, std::int32_t style) {
  if (style < 0 || style >= KEY_STYLES) return;
  for (std::int32_t column = 0; column < KEY_COLUMNS; ++column) {
    for (std::int32_t row = 0; row < KEY_ROWS; ++row) {
      FEText name;
      const bool found = fetchFEText(engine, keyNameId(KeyTable[style][column][row]).c_str(), &name);
      ASSERT_TEXT(found, "FindText(KeyName)");
      // When a name is missing the row keeps the text it showed before.
      if (found) SetKeyText(engine, column, row, name);
    }
  }
}

// Keeps a code from standing twice in one column of the current style. If row 2 has just been
// given code 30 and row 5 holds 30 too, row 5 becomes 311 and shows the text for nothing assigned.
void CFEGameLink::ClearDuplicates(CFrontEnd* engine, std::int32_t column, std::int32_t row, std::uint32_t code) {
  const std::int32_t style = Player0ControlStyleIdx;
  if (style < 0 || style >= KEY_STYLES || column < 0 || column >= KEY_COLUMNS) return;
  FEText none;
  ASSERT_TEXT(fetchFEText(engine, keyNameId(KEYCODE_NONE).c_str(), &none), "FindText(PC_KEY137)");
  for (std::int32_t other = 0; other < KEY_ROWS; ++other) {
    // The caller has already stored the new code in row, so that row must be skipped or it would
    // be cleared at once.
    if (other == row || KeyTable[style][column][other] != code) continue;
    KeyTable[style][column][other] = KEYCODE_NONE;
    SetKeyText(engine, column, other, none);
    // The linked column's code follows when that row is assigned again; its text now.
    if (IsLinkedRow(style, other)) SetKeyText(engine, 1 - column, other, none);
  }
}

// Returns the first control found down, in the order Escape, keyboard, mouse, pad, or -1 when
// there is none. The flags choose which devices may supply a code.
std::int32_t CFEGameLink::GetPressedCode(bool keyboard, bool mouse, bool pad) {
  std::uint8_t keys[256] = {};
  if (g_devices.readKeyboard(keys)) {
    // Tested before the keyboard flag, so Escape also cancels in the styles that take only pad
    // controls.
    if (keys[KEYCODE_ESCAPE] & DOWN) return static_cast<std::int32_t>(KEYCODE_ESCAPE);
    if (keyboard) {
      for (std::int32_t k = 0; k < 256; ++k) {
        if (keys[k] & DOWN) return k;
      }
    }
  }
  if (mouse) {
    DIMOUSESTATE2 state{};
    g_devices.pollMouse(&state);
    // The codes do not follow the button order, so they are listed: button 0 gives 285 and button
    // 2 gives 280.
    constexpr std::int32_t BUTTON_CODES[7] = {285, 286, 280, 314, 315, 316, 317};
    for (std::int32_t b = 0; b < 7; ++b) {
      if (state.rgbButtons[b] & DOWN) return BUTTON_CODES[b];
    }
    if (state.lZ < 0) return static_cast<std::int32_t>(KEYCODE_WHEEL_BACKWARD);
    if (state.lZ > 0) return static_cast<std::int32_t>(KEYCODE_WHEEL_FORWARD);
  }
  if (!pad) return -1;
  JoystickState state{};
  if (!g_devices.pollPad(0, &state)) return -1;
  LONG axes[8] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz, state.rglSlider[0], state.rglSlider[1]};
  for (std::int32_t a = 0; a < 8; ++a) {
    // A latched axis reads as 0 until it has been centred once. A throttle resting at 600 when the
    // choice begins is ignored; after it passes through -100..100 its latch clears and the next
    // push counts.
    if (axes[a] >= -AXIS_CENTRE && axes[a] <= AXIS_CENTRE) AxisLatch[a] = 0;
    if (AxisLatch[a]) axes[a] = 0;  // held since the choice began: counts as centred
  }
  // Axis, direction (-1 below -100, +1 above 100) and code, in the order they are tested.
  struct AxisCode {
    std::int32_t axis, sign, code;
  };
  // The first match wins when several axes are pushed. With axis 0 at -500 the result is 271,
  // whatever the later axes show.
  constexpr AxisCode AXIS_CODES[] = {{0, -1, 271}, {0, 1, 272}, {1, 1, 274},  {1, -1, 273}, {2, -1, 287}, {2, 1, 289},
                                     {3, -1, 275}, {3, 1, 276}, {4, 1, 278},  {4, -1, 277}, {5, -1, 288}, {5, 1, 290},
                                     {6, 1, 291},  {6, -1, 293}, {7, 1, 292}, {7, -1, 294}};
  for (const AxisCode& c : AXIS_CODES) {
    if ((c.sign < 0 && axes[c.axis] < -AXIS_CENTRE) || (c.sign > 0 && axes[c.axis] > AXIS_CENTRE)) return c.code;
  }
  for (std::int32_t b = 0; b < 16; ++b) {
    if (state.rgbButtons[b] & DOWN) {
      // Button 15 cannot continue the row: 256 + 15 is 271, already the code of axis 0 in its
      // negative direction, so it has the separate code 279.
      if (b < 15) return static_cast<std::int32_t>(KEYCODE_FIRST_PAD_BUTTON) + b;
      return static_cast<std::int32_t>(KEYCODE_PAD_BUTTON_15);
    }
  }
  for (std::int32_t hat = 0; hat < 4; ++hat) {
    const DWORD value = state.rgdwPOV[hat];
    // A low word of 0xFFFF means the hat is centred.
    if ((value & 0xFFFFu) == 0xFFFFu) continue;
    // Four codes per hat: hat 0 uses 295 to 298 and hat 3 uses 307 to 310, ending just below
    // KEYCODE_NONE.
    const std::int32_t base = 295 + 4 * hat;  // left, right, up, down
    // Angles are in hundredths of a degree, clockwise from up, so up lies on both sides of 0 and
    // needs an "or". Each direction accepts about 10 degrees either way; a diagonal such as 4500
    // matches none and the next hat is tried.
    if (value >= 35000 || value <= 1000) return base + 2;
    if (value >= 8000 && value <= 10000) return base + 1;
    if (value >= 17000 && value <= 19000) return base + 3;
    if (value >= 26000 && value <= 28000) return base;
  }
  return -1;
}

// A keyboard or pad that cannot be read counts as released, so a missing device does not hold up
// the chooser. Axes, hats and the wheel are not looked at; axes already pushed are handled by
// AxisLatch instead.
bool CFEGameLink::AllInputsReleased() {
  std::uint8_t keys[256] = {};
  if (g_devices.readKeyboard(keys)) {
    for (const std::uint8_t k : keys) {
      if (k & DOWN) return false;
    }
  }
  DIMOUSESTATE2 mouse{};
  g_devices.pollMouse(&mouse);
  for (std::int32_t b = 0; b < 3; ++b) {
    if (mouse.rgbButtons[b] & DOWN) return false;
  }
  JoystickState pad{};
  if (g_devices.pollPad(0, &pad)) {
    for (const BYTE b : pad.rgbButtons) {
      if (b & DOWN) return false;
    }
  }
  return true;
}

void CFEGameLink::ApplyControlStyle(std::int32_t style, CFrontEnd* engine) {
  // Kept for the comparison at the end, since the member is overwritten before the screen is
  // updated.
  const std::int32_t previous = Player0ControlStyleIdx;
  Player0ControlStyleIdx = style;
  if (style >= 0 && style < KEY_STYLES) {
    const std::int32_t s = Options.control2;
    // The invert button and its parts can be used only in style 0; the other styles disable the
    // button and hide the rest.
    const bool pad = style != 0;
    setDisabled(engine, s, Options.invertButton, pad);
    for (const std::int32_t e : {Options.invertChoice2, Options.invertFlasher, Options.invertImage,
                                 Options.invertLeftArrow, Options.invertRightArrow, Options.invertText})
      setInvisible(engine, s, e, pad);
    for (std::int32_t row = 0; row < KEY_ROWS; ++row) {
      // Each style's descriptions are three states apart: styles 0, 1 and 2 show states 0, 3 and
      // 6.
      if (frontendelement* desc = keyChooserElementAt(engine, s, Options.desc[row])) desc->SetState(style * 3);
      setDisabled(engine, s, Options.suitButton[row], suitRowDisabled(style, row));
      // The key text is hidden by the same test that disables its button, so no code is shown for
      // a row that cannot be chosen.
      setInvisible(engine, s, Options.suitKey[row], suitRowDisabled(style, row));
      setDisabled(engine, s, Options.jetButton[row], jetRowDisabled(style, row));
      setInvisible(engine, s, Options.jetKey[row], jetRowDisabled(style, row));
    }
    for (const Relink& r : RELINKS) {
      const std::int32_t from = r.fromSuit ? Options.suitButton[r.row - 1] : Options.jetButton[r.row - 1];
      const std::int32_t to = r.fromSuit ? Options.jetButton[r.to[style] - 1] : Options.suitButton[r.to[style] - 1];
      frontendelement_button* button = buttonAt(engine, s, from);
      // Both ends must be buttons; otherwise the existing targets stay and the cursor is not sent
      // to an element that cannot take it.
      if (!button || !buttonAt(engine, s, to)) continue;
      // With only two columns, left and right both lead to the other one.
      button->SetGotoTarget(FE_LEFT, to);
      button->SetGotoTarget(FE_RIGHT, to);
    }
  }
  RefreshKeyTexts(engine, style);
  // Applying the style that is already set redraws the screen without committing the settings
  // again.
  if (style != previous) CommitSettings(engine);
}

void CFEGameLink::SyncDescriptions(CFrontEnd* engine) {
  // Does nothing unless Control2 is the current screen, which makes it cheap to call at other
  // times.
  if (!engine || Options.control2 < 0 || engine->CurrentScreen != Options.control2) return;
  for (std::int32_t row = 0; row < KEY_ROWS; ++row) {
    if (frontendelement* desc = keyChooserElementAt(engine, Options.control2, Options.desc[row]))
      desc->SetState(Player0ControlStyleIdx * 3);
  }
}

void CFEGameLink::StartChooseKey(CFrontEnd* engine, std::int32_t column, std::int32_t row) {
  // A choice already running is not disturbed. ChooseKeyState is 0 when idle, 1 while waiting for
  // everything to be released, 2 while waiting for the new control and 3 while waiting for its
  // release. The column must be 0 or 1, because ChooseKeyUpdate uses it as an index into KeyTable.
  if (ChooseKeyState != 0 || row < 0 || row >= KEY_ROWS) return;
  ChooseKeyState = 1;
  ChooseKeyColumn = column;
  ChooseKeyRow = row;
  FEText choose;
  const bool found = fetchFEText(engine, "PC_CHOOSEKEY", &choose);
  ASSERT_TEXT(found, "FindText(PC_CHOOSEKEY)");
  if (found) SetKeyText(engine, column, row, choose);

  FEText configure;
  FEText action;
  char id[32];
  // Row and style count from 1 in the text id: row 4, style 0, jet column gives PC_05_1C.
  std::snprintf(id, sizeof id, "PC_%02d_%d%c", row + 1, Player0ControlStyleIdx + 1, column == 0 ? 'B' : 'C');
  const bool haveConfigure = fetchFEText(engine, "PC_CONFIGURE", &configure);
  const bool haveAction = fetchFEText(engine, id, &action);
  ASSERT_TEXT(haveConfigure, "FindText(PC_CONFIGURE)");
  ASSERT_TEXT(haveAction, "FindText(ActionName)");
  frontendelement* help = keyChooserElementAt(engine, Options.control2, Options.control2Help);
  // Without the help element only the prompt is missing; the state is already 1, so the choice
  // goes on.
  if (!help || help->GetType() != ET_MULTITEXT) return;
  FETextAtom* atom = help->AsMultiText()->GetStateAtom(2);
  if (!atom) return;
  // One wide text is enough to make the whole line wide, as the two halves go into a single atom.
  if (configure.unicode || action.unicode) atom->SetWideText((configure.wide + u" " + action.wide).c_str());
  else atom->SetText((configure.ascii + " " + action.ascii).c_str());
  atom->ComputeLayout(engine);
  help->SetState(2);
}

void CFEGameLink::ChooseKeyUpdate(CFrontEnd* engine) {
  FEText none;
  FEText choose;
  ASSERT_TEXT(fetchFEText(engine, keyNameId(KEYCODE_NONE).c_str(), &none), "FindText(PC_KEY137)");
  ASSERT_TEXT(fetchFEText(engine, "PC_CHOOSEKEY", &choose), "FindText(PC_CHOOSEKEY)");
  const std::int32_t style = Player0ControlStyleIdx;
  // Each call does at most one step of the choice, so it has to be called repeatedly until the
  // state is back at 0.
  switch (ChooseKeyState) {
    case 1:
      // The press that opened the chooser must end first, or it would be taken as the new control
      // at once.
      if (AllInputsReleased()) ChooseKeyState = 2;
      // Latched on every pass, including the one that moves to state 2. The first GetPressedCode
      // that reads the pad then frees the axes that are centred.
      for (std::int32_t& latch : AxisLatch) latch = 1;
      return;
    case 2: {
      if (style < 0 || style >= KEY_STYLES) return;
      // Style 0 accepts keyboard and mouse, the other styles only the pad; Escape works in all of
      // them.
      const bool keyboardMouse = style == 0;
      const std::int32_t code = GetPressedCode(keyboardMouse, keyboardMouse, !keyboardMouse);
      if (code < 0) return;
      const std::int32_t column = ChooseKeyColumn;
      const std::int32_t row = ChooseKeyRow;
      FEText name;
      bool named = fetchFEText(engine, keyNameId(static_cast<std::uint32_t>(code)).c_str(), &name);
      ASSERT_TEXT(named, "FindText(KeyName)");
      if (code == static_cast<std::int32_t>(KEYCODE_ESCAPE)) {
        // Escape keeps the old code, so its name is fetched to replace the prompt on the button.
        // The table and the file stay unchanged.
        named = fetchFEText(engine, keyNameId(KeyTable[style][column][row]).c_str(), &name);
        ASSERT_TEXT(named, "FindText(KeyName)");
      } else {
        // The state stays at 2, so the player can go on and press something else.
        if (named && name.IsBlank()) return;  // a control that cannot be assigned
        const auto value = static_cast<std::uint32_t>(code);
        // Stored before ClearDuplicates, which skips this row and clears the other rows holding
        // the same code.
        KeyTable[style][column][row] = value;
        ClearDuplicates(engine, column, row, value);
        if (IsLinkedRow(style, row)) {
          // A linked row gets the code in both columns, and each column is cleared of duplicates
          // separately.
          KeyTable[style][1 - column][row] = value;
          ClearDuplicates(engine, 1 - column, row, value);
          if (named) SetKeyText(engine, 1 - column, row, name);
        }
        SaveKeyAssignments();
      }
      if (named) SetKeyText(engine, column, row, name);
      const std::int32_t button = column == 0 ? Options.suitButton[row] : Options.jetButton[row];
      if (frontendelement* b = keyChooserElementAt(engine, Options.control2, button)) b->Message(FE_SELECT, -1, -1, 0.0f, 0);
      setMultiTextState(engine, Options.control2, Options.control2Help, 3);
      if (engine) engine->FlushCommandQueue();
      CommitSettings(engine);
      ChooseKeyState = 3;
      return;
    }
    case 3:
      // Waits for the release so that the press which chose the control does not act on the menu
      // as well. The pad input is reset before the state returns to 0 and a new choice can start.
      if (AllInputsReleased()) {
        ResetPadInput();
        ChooseKeyState = 0;
      }
      return;
    default:
      return;
  }
}

void CFEGameLink::RestoreDefaultKeys(CFrontEnd* engine) {
  const std::int32_t style = Player0ControlStyleIdx;
  if (style < 0 || style >= KEY_STYLES) return;
  // Only the current style goes back to its defaults; the other two keep the player's keys, though
  // the save below writes all three.
  std::memcpy(KeyTable[style], DefaultKeyTable[style], sizeof KeyTable[style]);
  RefreshKeyTexts(engine, style);
  SaveKeyAssignments();
  CommitSettings(engine);
}
