#pragma once
// The front end's shared code space and small records: message codes (element events and
// script commands share one space), element kinds, navigation inputs, the game message an
// engine hands its owner, and parsed command lists.
#include <cstdint>

class frontendelement;

enum FEMessageCode : std::int32_t {
  FE_SELECT = 0,
  FE_DESELECT = 1,
  FE_PRESS = 2,
  FE_LEFT = 3,
  FE_RIGHT = 4,
  FE_LEFTT = 5,
  FE_RIGHTT = 6,
  FE_UP = 7,
  FE_DOWN = 8,
  FE_INCREMENT = 9,
  FE_DECREMENT = 10,
  FE_CHANGE = 11,
  FE_SET = 12,
  FE_GET = 13,
  FE_FORCESET = 14,
  FE_CLONE = 15,
  FE_RESETANIM = 16,
  FE_APPENDTEXT = 17,
  FE_DELETETEXT = 18,
  FE_APPENDSPACE = 19,
  FE_CLEARTEXT = 20,
  FE_SAMPLE = 21,
  FE_STOPSAMPLE = 22,
  FE_DISABLE = 23,
  FE_WIDESCREEN = 24,  // the wide-screen mode changed (value 0 or 1); no command sends it
  FE_GOTO = 25,
  FE_SWITCH = 26,
  FE_GOTOSCREEN = 27,
  FE_SWITCHSCREEN = 28,
  FE_GOTOSCREENINDIRECT = 29,
  FE_WAIT = 30,
  FE_NOSKIP = 31,
  FE_SKIP = 32,
  FE_NEVERSKIP = 33,
  FE_BACKENABLE = 34,
  FE_EXITFRONTEND = 35,
};

enum FEElementType : std::int32_t {
  ET_BUTTON = 0,
  ET_IMAGE = 1,
  ET_MULTIIMAGE = 2,
  ET_VALUEIMAGE = 3,
  ET_TEXT = 4,
  ET_MULTITEXT = 5,
  ET_RSM = 6,
  ET_INDIRECTOR = 7,
  ET_NUMTYPES = 8,
};

enum FEInputCode : std::int32_t {
  FEINPUT_LEFT = 0,
  FEINPUT_RIGHT = 1,
  FEINPUT_UP = 2,
  FEINPUT_DOWN = 3,
  FEINPUT_PRESS = 4,
  FEINPUT_LEFTT = 5,
  FEINPUT_RIGHTT = 6,
  FEINPUT_BACK = 7,
};

// A state-holding element's state is 0 .. states - 1 or STATE_DISABLED; mapping lists use
// STATE_LEAVE for "keep the state".
constexpr std::int32_t STATE_DISABLED = -1;
constexpr std::int32_t STATE_LEAVE = -2;

// What an engine tells its owner. A sender fills only the fields of its kind: a button
// Code, ElementID, ScreenID and Value; a state-holding element Code, ElementID, ScreenID,
// OldState and NewState; ExitFrontEnd only Code. The rest are zero.
struct FEGameMessage {
  std::int32_t Code = 0;
  std::int32_t ElementID = 0;
  std::int32_t ScreenID = 0;
  std::int32_t NewState = 0;
  std::int32_t OldState = 0;
  std::int32_t Value = 0;
};

// One parsed command. Names are resolved at load time into indices.
struct FECommand {
  std::int32_t Code = 0;
  std::int32_t ID = -1;            // target element in screen ScreenID
  std::int32_t SenderID = -1;      // element that owns the list
  std::int32_t SenderScreen = -1;  // its screen
  std::int32_t ScreenID = -1;      // target screen
  float Param = 0.0f;              // -1 stands for STATE_DISABLED
};

// One event's command list, owned by its element; the queue only points at it.
struct FECommandList {
  FECommandList() = default;
  ~FECommandList() { delete[] Command; }
  FECommandList(const FECommandList&) = delete;
  FECommandList& operator=(const FECommandList&) = delete;

  // Takes the array (new[]) of count commands; the list must be empty before.
  void Set(FECommand* commands, std::int32_t count);
  void Clear();

  std::int32_t NumCommands = 0;
  bool FromButton = false;           // its Goto and Switch pass over disabled buttons
  frontendelement* Owner = nullptr;
  std::int32_t Direction = -1;       // a button's FE_LEFT, FE_RIGHT, FE_UP or FE_DOWN list
  FECommand* Command = nullptr;
  std::int32_t Sample = -1;          // played when the event fires
};

// trunc() of a command's value into an int32: scripts may write any number, so values
// beyond the range stop at its ends (and NaN reads 0) instead of overflowing.
inline std::int32_t feTruncate(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<std::int32_t>(value);
}

// Fixed capacities of the script format.
constexpr std::int32_t FE_MAX_SAMPLES = 16;
constexpr std::int32_t FE_QUEUE_SLOTS = 64;
constexpr std::int32_t FE_MESSAGE_RING = 16;
constexpr std::int32_t FE_MAX_COMMANDS = 64;           // in one list
constexpr std::int32_t FE_MAX_TOKEN = 255;             // characters of one command parameter
constexpr std::int32_t FE_COMMAND_TEXT_SIZE = 4096;    // a joined list with its terminator
constexpr std::int32_t FE_COMMANDS_PER_CALL = 500;     // commands one ProcessCommandQueue call runs
constexpr std::int32_t FE_FLUSH_PASSES = 100;
constexpr std::int32_t MAXTEXTELEMENTS = 2048;
constexpr std::int32_t FE_MAX_TEXT_LINE = 2047;        // characters of one language line
constexpr std::int32_t FE_MAX_POSITIONS = 1024;
constexpr std::int32_t FE_POS_LINE_SIZE = 512;         // a positions line with its terminator
constexpr std::int32_t MAXANIMS = 64;
constexpr std::int32_t MAXRSMS = 64;
constexpr std::int32_t FE_NAME_SIZE = 256;             // the engine's fixed text fields
