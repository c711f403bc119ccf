#pragma once
// CDemoFile: records one mission's controller input, one input frame per logic step, and
// plays it back in place of the live pads. A ".dmo" file is the identifier, the ten game
// option words of the recording, then records: 253 and a frame, 254 at the end of each
// step, 255 at the end of the demo.
//
// The keyboard-and-mouse styles read no pad: for them each step that sampled the keyboard
// and mouse also carries record 252 after its frame, what the input map used (below). A
// replay takes it in place of the live keyboard and mouse. A reader that does not know 252
// stops the playback at the first one and leaves the mission to the live controls.
//
// Record 252, 52 bytes after the opcode, little-endian:
//   0  f32  mouse delta x (scaled by the sensitivity)
//   4  f32  mouse delta y
//   8  f32  virtual cursor x (from the screen centre)
//  12  f32  virtual cursor y
//  16  u8   mouse buttons 0 to 6 (bit n: button n down)
//  17  u8   wheel: bit 0 up, bit 1 down
//  18  u8   units of the four numbers: 1 halves of the screen (the cursor -1 to 1, what
//           a recording writes), 0 pixels of a 640 x 480 screen (demos written before
//           the cursor was resolution-free, made at the settings' default screen)
//  19  u8   0
//  20  32 bytes  keys: bit (k mod 8) of byte k / 8 set when key code k is down
// So a replay reads the same cursor whatever the size of its window.
//
// Keys mean what the player's bindings made of them, and a front-end game takes the player's
// key table where a game without the front end takes data\ControlConfig.txt: so the first
// keyboard-and-mouse step, and any step after the bindings changed (the pause menu's options),
// carries record 251 before its record 252, the bindings player 0's machine played with. A
// replay plays through them, whatever the replaying game's own bindings; a demo without one
// (made before it existed) plays through the replaying game's.
//
// Record 251, 140 bytes after the opcode, little-endian:
//   0  u32  flags: bit 0 invert the mouse's aim; no other bit is set
//   4  34 x u32  the input-map code of each action (keys below 256, a mouse or pad bit, the
//           second bank's top bit with one bit; 0x81000000 nothing assigned), in the order
//           of the key assignments' actions
//
// Recording goes to a temporary file beside the demo that takes the demo's name when it is
// closed, so a recorder that dies leaves the previous demo in place. It is closed by the
// level's unload (however play ends: the window closed, a signal, the menu, the mission's end)
// and finished by a fatal stop on any thread. With flush after frame the demo is under its
// own name from the start. Either way each step's records go to the file in one write at the
// step's end, so the file always holds the header and whole steps: finishing it is writing the
// end record after the last whole step and giving the file the demo's name, which a fatal stop
// can do from its own thread even while the recording thread is stopped inside a write.
//
// A recording that cannot be written (a full disk, a read-only folder) is the player's to
// mend, not an assertion: one line names the demo and why. A header that fails leaves the
// stored demo as it was; a step that fails ends the recording with the steps before it.
#include "Fenwold/flow/InputFrame.h"
#include "Fenwold/flow/InputMap.h"
#include "winfile/BaseFile.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The bindings of player 0's keyboard and mouse, as record 251 carries them.
struct TDemoBindings {
  static constexpr std::uint32_t ACTIONS = 34;
  std::uint32_t resolved[ACTIONS] = {};
  bool invertAim = false;
  bool operator==(const TDemoBindings&) const = default;
};

class CDemoFile {
 public:
  static constexpr std::uint32_t DEMOID = 0x109DCEDA;
  static constexpr std::uint32_t NUM_OPTION_WORDS = 10;
  static constexpr std::uint8_t OP_KEY_BINDINGS = 251;
  static constexpr std::uint32_t KEY_BINDINGS_SIZE = 140;
  static constexpr std::uint8_t OP_KEYBOARD_MOUSE = 252;
  static constexpr std::uint32_t KEYBOARD_MOUSE_SIZE = 52;
  static constexpr std::uint8_t UNITS_PIXELS_640X480 = 0;
  static constexpr std::uint8_t UNITS_HALF_SCREENS = 1;
  static constexpr std::uint8_t OP_FRAME = 253;
  static constexpr std::uint8_t OP_END_OF_FRAME = 254;
  static constexpr std::uint8_t OP_END_OF_DEMO = 255;
  static constexpr std::uint32_t NUM_OPCODES = 252;
  static constexpr std::uint32_t OBJECT_HANDLER = 0x80000000u;

  using Handler = void (*)(std::uint8_t opcode, void* payload);
  struct Opcode {
    Handler pFn;
    std::uint32_t size;  // payload bytes in the low 31 bits
  };

  CDemoFile();
  virtual ~CDemoFile();
  CDemoFile(const CDemoFile&) = delete;
  CDemoFile& operator=(const CDemoFile&) = delete;

  // Both read the project data's demo file name; false when it cannot be opened (or, for
  // playback, is not a demo).
  bool openForPlayback();
  bool openForRecording(bool flushAfterFrame);
  // One step of playback into frame; false when the demo cannot give one, which leaves
  // frame as it was (the step's live record).
  bool readFrame(TInputFrame* frame);
  bool writeFrame(const TInputFrame& frame);
  bool writeOpcode(std::uint8_t opcode, const void* payload);
  // The keyboard and mouse the input map used in this step (record 252).
  bool writeKeyboardMouse(const TMouseInput& input);
  // The keyboard and mouse of the step readFrame last gave; null when it had none.
  const TMouseInput* stepKeyboardMouse() const { return m_hasStepKeyboardMouse ? &m_stepKeyboardMouse : nullptr; }
  // Record 251 when the bindings differ from the ones this recording last wrote (always
  // the first time); true when nothing had to be written or the record was.
  bool writeKeyBindings(const TDemoBindings& bindings);
  // The bindings of the replay so far (its last record 251); null while none has come, and
  // when no demo plays.
  const TDemoBindings* replayBindings() const {
    return m_playingInputStream && m_hasReplayBindings ? &m_replayBindings : nullptr;
  }
  // True once after the bindings a replay plays through changed: a record 251 with other
  // bindings than the replay's last, or the end of a replay that had some. The machine's
  // controls are then made again.
  bool takeBindingsChange();
  void close();
  // The recording finished from any thread (a fatal stop's): the end record after the last
  // whole step, under the demo's name. It waits a moment for a write in progress on the
  // recording thread, then finishes without it (that thread is stopped). The recording
  // thread writes nothing after it; close() is still the recording thread's to call.
  void finishFromAnyThread();

  bool isPlaying() const { return m_playingInputStream; }
  bool isRecording() const { return m_writingInputStream; }

  std::uint8_t* m_payload = nullptr;
  CBaseFile m_file;
  bool m_playingInputStream = false;
  bool m_writingInputStream = false;
  bool m_flushAfterFrame = false;
  Opcode opcodes[NUM_OPCODES] = {};

 private:
  // One record of the recording; endsStep: the last record of a logic step (or the demo).
  bool putRecord(const void* bytes, std::uint32_t count, bool endsStep);
  bool appendPendingStep();
  // Lock held (or the recording thread stopped): the end record after the committed steps,
  // then the demo's name. Once only; true when the demo is under its name.
  bool sealRecording();
  bool writeBytes(const void* bytes, std::uint32_t count);
  bool skipRecordedWeapons();
  bool readBytes(void* bytes, std::uint32_t count);
  void stopPlayback();
  void endReplay();

  char m_demoName[FILE_NAME_SIZE] = "";
  char m_temporaryName[FILE_NAME_SIZE] = "";
  // The records of the step in progress.
  std::vector<std::uint8_t> m_pendingStep;
  // The file the steps go to: the temporary file, or the demo itself with flush after frame.
  char m_recordingName[FILE_NAME_SIZE] = "";
  // Held around every write to the recording's file and its finish, by whichever thread.
  std::timed_mutex m_fileLock;
  std::atomic<std::thread::id> m_lockHolder{};
  // Bytes of the recording's file that are its header and whole steps.
  std::atomic<std::uint32_t> m_committed{0};
  // A recording is open and not finished yet: what a finish from another thread looks at.
  std::atomic<bool> m_unsealed{false};
  bool m_writeFailed = false;
  // Whole steps written so far, for the line that says a recording stopped.
  std::uint32_t m_stepsRecorded = 0;
  // Why the last finish failed.
  DWORD m_sealError = 0;
  TMouseInput m_stepKeyboardMouse{};
  bool m_hasStepKeyboardMouse = false;
  TDemoBindings m_writtenBindings{};
  bool m_hasWrittenBindings = false;
  TDemoBindings m_replayBindings{};
  bool m_hasReplayBindings = false;
  bool m_bindingsChanged = false;
};

// Record 252's payload and back, in halves of the screen (false when the bytes are not one:
// unknown units or flags, a non-zero pad byte, a cursor off the screen).
void packKeyboardMouse(const TMouseInput& input, std::uint8_t out[CDemoFile::KEYBOARD_MOUSE_SIZE]);
bool unpackKeyboardMouse(const std::uint8_t in[CDemoFile::KEYBOARD_MOUSE_SIZE], TMouseInput* input);

// Record 251's payload and back (false when the bytes are not one: an unknown flag, a code
// that names no input).
void packKeyBindings(const TDemoBindings& bindings, std::uint8_t out[CDemoFile::KEY_BINDINGS_SIZE]);
bool unpackKeyBindings(const std::uint8_t in[CDemoFile::KEY_BINDINGS_SIZE], TDemoBindings* bindings);

// The one demo file of the game.
CDemoFile& getDemoFile();

// Why the named file cannot be played as a demo, for a line that names it ("" when it can):
// it is missing, it cannot be read, or it does not start as a demo does.
std::string demoFileFault(const char* name);

// The pads of one logic step: sampled, copied to the live pad table and, while the objects
// run, played back from the demo or queued (and recorded) for the game logic.
void DemoInputFrame();

// "%sdemo%s%03d_HI.dmo" (or "_LO" below the high terrain detail) from the level path, the
// mission extension and the demo index, into the project data's demo file name; a name that
// does not fit leaves it empty, so nothing is recorded or played.
void MakeDemoFileName();

// The rolling demo the title starts (the link's RollingDemo): at its level load the demo
// plays back (playDemo) as a demo replay, player 0 takes the demo's control style, and the
// steps run one a frame as when the demo was recorded. Nothing happens without RollingDemo.
void beginRollingDemoPlayback();
// Its end, on the way back to the main front end: the demo file closed, and the frame's step
// rule, player 0's control style and the demo-replay flag as they were before it. Nothing
// happens when none began.
void endRollingDemoPlayback();
// Forgets a rolling demo begun and not ended, touching nothing else (test fixtures).
void resetRollingDemoPlayback();
