#include "Fenwold/flow/ReplayControlStyle.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/DemoWeapons.h"
#include "winfile/BaseFile.h"

namespace {

constexpr std::int32_t KEYBOARD_MOUSE_STYLE = CFEGameLink::DEMO_KEYBOARD_MOUSE_STYLE;

// The player's own style while a replay plays with the recording's; -1 while none is set aside.
std::int32_t g_playersStyle = -1;

bool readByte(CBaseFile& file, std::uint8_t* byte) {
  std::uint32_t read = 0;
  return file.Read(byte, 1, &read) && read == 1;
}

}  // namespace

bool demoRecordedWithKeyboardMouse(const char* demoFileName) {
  if (!demoFileName || demoFileName[0] == '\0') return false;
  CBaseFile file;
  if (!file.Open(demoFileName, FILE_READ | FILE_NOPACK)) return false;
  std::uint32_t id = 0;
  bool found = false;
  if (file.ReadU32(&id) && id == CDemoFile::DEMOID && file.Seek(1, CDemoFile::NUM_OPTION_WORDS * 4)) {
    // Steps in which no pad was sampled hold no frame; the first that does tells the style:
    // the keyboard-and-mouse style writes its bindings or its keyboard and mouse after it.
    std::uint8_t opcode = 0;
    bool more = readByte(file, &opcode);
    // The weapons the recording kept come before its first step.
    std::uint8_t length[2] = {};
    if (more && opcode == demo_weapons::OP_WEAPONS)
      more = readByte(file, &length[0]) && readByte(file, &length[1]) &&
             file.Seek(1, length[0] | (length[1] << 8)) && readByte(file, &opcode);
    while (more && opcode == CDemoFile::OP_END_OF_FRAME) more = readByte(file, &opcode);
    if (opcode == CDemoFile::OP_FRAME && file.Seek(1, static_cast<std::int32_t>(sizeof(TInputFrame))) &&
        readByte(file, &opcode))
      found = opcode == CDemoFile::OP_KEY_BINDINGS || opcode == CDemoFile::OP_KEYBOARD_MOUSE;
  }
  file.Close();
  return found;
}

void takeRecordedControlStyle(const char* demoFileName) {
  CFEGameLink& link = feLink();
  std::int32_t style = link.PlayerControlStyle[0];
  if (demoRecordedWithKeyboardMouse(demoFileName))
    style = KEYBOARD_MOUSE_STYLE;
  else if (link.DemoControlStyle >= 0)
    style = link.DemoControlStyle;
  if (g_playersStyle < 0) g_playersStyle = link.PlayerControlStyle[0];
  link.PlayerControlStyle[0] = style;
}

bool givePlayerControlStyleBack() {
  if (g_playersStyle < 0) return false;
  feLink().PlayerControlStyle[0] = g_playersStyle;
  g_playersStyle = -1;
  return true;
}

void resetRecordedControlStyle() { g_playersStyle = -1; }
