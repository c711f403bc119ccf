#include "Fenwold/flow/DemoFile.h"

#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "Fenwold/flow/DemoRecovery.h"
#include "Fenwold/flow/DemoWeapons.h"
#include "Fenwold/flow/ReplayControlStyle.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "winfile/TemporaryWrite.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

TInputFrame g_livePads{};

namespace {
constexpr std::uint32_t OPEN_PLAYBACK = FILE_READ | FILE_NOPACK;    // 0x41
constexpr std::uint32_t OPEN_RECORDING = FILE_WRITE | FILE_NOPACK;  // 0x42
constexpr std::uint32_t OPEN_APPEND = FILE_WRITE | FILE_APPEND;     // 0x06
constexpr std::uint32_t MAX_DEMO_NAME = 284;
constexpr std::uint32_t FRAME_QUEUE_LIMIT = 5;
constexpr int KEY_ESCAPE = 0x01;
// Half the settings' default screen, the units of a keyboard-and-mouse record in pixels.
constexpr float OLD_HALF_WIDTH = 320.0f;
constexpr float OLD_HALF_HEIGHT = 240.0f;

// The mission ends as won.
void endLevelAsWon() { getProjData()->getWorldMgr()->requestLevelEnd(false); }

// How long a finish from another thread waits for the recording thread's write in progress.
// A step is one short write: a thread that holds the file longer is stopped (a debugger, a
// hung shut-down), and the finish goes on without it.
constexpr auto FINISH_WAIT = std::chrono::seconds(2);

// A fatal stop during play, on whatever thread, keeps the steps recorded so far as a whole
// demo under its name: they replay the way to the fault, and the player's recording is not lost.
void finishRecordingOnFatalStop() { getDemoFile().finishFromAnyThread(); }

// The recording's file lock, noting its holder: a fatal stop raised by the holder itself
// must not wait for it.
class HeldFileLock {
 public:
  HeldFileLock(std::timed_mutex& lock, std::atomic<std::thread::id>& holder) : m_guard(lock), m_holder(holder) {
    m_holder = std::this_thread::get_id();
  }
  ~HeldFileLock() { m_holder = std::thread::id(); }
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;

 private:
  std::lock_guard<std::timed_mutex> m_guard;
  std::atomic<std::thread::id>& m_holder;
};

void putF32(std::uint8_t* at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float getF32(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
}  // namespace

void packKeyboardMouse(const TMouseInput& input, std::uint8_t out[CDemoFile::KEYBOARD_MOUSE_SIZE]) {
  std::memset(out, 0, CDemoFile::KEYBOARD_MOUSE_SIZE);
  putF32(out + 0, input.deltaX);
  putF32(out + 4, input.deltaY);
  putF32(out + 8, input.cursorX);
  putF32(out + 12, input.cursorY);
  for (std::uint32_t b = 0; b < 7; ++b)
    if (input.buttons[b]) out[16] = static_cast<std::uint8_t>(out[16] | (1u << b));
  out[17] = static_cast<std::uint8_t>((input.wheelUp ? 1u : 0u) | (input.wheelDown ? 2u : 0u));
  out[18] = CDemoFile::UNITS_HALF_SCREENS;
  std::memcpy(out + 20, input.keys, TMouseInput::KEY_BYTES);
}

bool unpackKeyboardMouse(const std::uint8_t in[CDemoFile::KEYBOARD_MOUSE_SIZE], TMouseInput* input) {
  TMouseInput read;
  read.deltaX = getF32(in + 0);
  read.deltaY = getF32(in + 4);
  read.cursorX = getF32(in + 8);
  read.cursorY = getF32(in + 12);
  // Only what a recording writes: finite numbers, no unknown flags, zero padding.
  for (float v : {read.deltaX, read.deltaY, read.cursorX, read.cursorY})
    if (!std::isfinite(v)) return false;
  if ((in[16] & 0x80) != 0 || (in[17] & ~3u) != 0 || in[19] != 0) return false;
  if (in[18] == CDemoFile::UNITS_PIXELS_640X480) {
    // The cursor of the default screen, the one such a demo could have been made at and
    // replayed identically: its pixels in halves of that screen, kept on it.
    read.deltaX /= OLD_HALF_WIDTH;
    read.cursorX = std::fmax(-1.0f, std::fmin(1.0f, read.cursorX / OLD_HALF_WIDTH));
    read.deltaY /= OLD_HALF_HEIGHT;
    read.cursorY = std::fmax(-1.0f, std::fmin(1.0f, read.cursorY / OLD_HALF_HEIGHT));
  } else if (in[18] != CDemoFile::UNITS_HALF_SCREENS || std::fabs(read.cursorX) > 1.0f ||
             std::fabs(read.cursorY) > 1.0f) {
    return false;
  }
  for (std::uint32_t b = 0; b < 7; ++b) read.buttons[b] = (in[16] >> b) & 1u;
  read.wheelUp = in[17] & 1u;
  read.wheelDown = (in[17] >> 1) & 1u;
  std::memcpy(read.keys, in + 20, TMouseInput::KEY_BYTES);
  *input = read;
  return true;
}

namespace {
constexpr std::uint32_t INVERT_AIM = 1;

void putBindingWord(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t bindingWordAt(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return value;
}

// A key code, or one bit of either bank of the input map.
bool namesAnInput(std::uint32_t code) {
  if (code < 256) return true;
  const std::uint32_t bits = code & ~CInputMap::BANK1;
  return bits != 0 && (bits & (bits - 1)) == 0;
}
}  // namespace

void packKeyBindings(const TDemoBindings& bindings, std::uint8_t out[CDemoFile::KEY_BINDINGS_SIZE]) {
  putBindingWord(out, bindings.invertAim ? INVERT_AIM : 0u);
  for (std::uint32_t i = 0; i < TDemoBindings::ACTIONS; ++i) putBindingWord(out + 4 + 4 * i, bindings.resolved[i]);
}

bool unpackKeyBindings(const std::uint8_t in[CDemoFile::KEY_BINDINGS_SIZE], TDemoBindings* bindings) {
  TDemoBindings read;
  const std::uint32_t flags = bindingWordAt(in);
  if ((flags & ~INVERT_AIM) != 0) return false;
  read.invertAim = (flags & INVERT_AIM) != 0;
  for (std::uint32_t i = 0; i < TDemoBindings::ACTIONS; ++i) {
    read.resolved[i] = bindingWordAt(in + 4 + 4 * i);
    if (!namesAnInput(read.resolved[i])) return false;
  }
  *bindings = read;
  return true;
}

CDemoFile& getDemoFile() {
  static CDemoFile demo;
  return demo;
}

std::string demoFileFault(const char* name) {
  if (!name || name[0] == '\0') return "the demo has no name";
  CBaseFile file;
  if (!file.Open(name, OPEN_PLAYBACK)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "it is missing" : "it cannot be read";
  }
  std::uint32_t id = 0, read = 0;
  const bool ok = file.Read(&id, 4, &read);
  std::uint32_t options[CDemoFile::NUM_OPTION_WORDS];
  const bool header = ok && read == 4 && file.Read(options, sizeof options, &read) && read == sizeof options;
  file.Close();
  if (!ok) return "it cannot be read";
  if (!header || id != CDemoFile::DEMOID) return "it is not a demo";
  return "";
}

CDemoFile::CDemoFile() = default;

CDemoFile::~CDemoFile() {
  if (m_file.IsOpen()) m_file.Close();
}

bool CDemoFile::openForPlayback() {
  ASSERT_TEXT(!m_playingInputStream && !m_writingInputStream, "!m_playingInputStream && !m_writingInputStream");
  if (m_playingInputStream || m_writingInputStream) return false;
  const char* name = getProjData()->demoFileName;
  if (name[0] == '\0' || !m_file.Open(name, OPEN_PLAYBACK)) return false;
  std::uint32_t id = 0, read = 0;
  const bool ok = m_file.Read(&id, 4, &read);
  ASSERT_TEXT(ok && read == 4, "OK && BytesRead == 4");
  // A file that is not a demo is not played.
  if (ok && read == 4 && id != DEMOID) assertFailedMsg("Invalid Demo ID", "DemoID == DEMOID", __FILE__, __LINE__);
  if (!ok || read != 4 || id != DEMOID) {
    m_file.Close();
    return false;
  }
  const bool skipped = m_file.Seek(1, NUM_OPTION_WORDS * 4);
  ASSERT_TEXT(skipped, "OK");
  if (!skipped || !skipRecordedWeapons()) {
    m_file.Close();
    return false;
  }
  m_playingInputStream = true;
  m_hasReplayBindings = false;
  m_bindingsChanged = false;
  // The replay's cursor starts where its recording's did.
  centreVirtualCursor();
  return true;
}

// Record 250 before the first step is the level load's (takeRecordedWeapons): the steps
// start after it. False only when the file cannot be read on from there.
bool CDemoFile::skipRecordedWeapons() {
  const std::uint32_t start = m_file.GetPosition();
  std::uint8_t head[3] = {};
  if (!readBytes(head, sizeof head) || head[0] != demo_weapons::OP_WEAPONS) return m_file.Seek(0, static_cast<std::int32_t>(start));
  const std::uint32_t length = head[1] | (static_cast<std::uint32_t>(head[2]) << 8);
  return m_file.Seek(1, static_cast<std::int32_t>(length));
}

bool CDemoFile::openForRecording(bool flushAfterFrame) {
  ASSERT_TEXT(!m_playingInputStream && !m_writingInputStream, "!m_playingInputStream && !m_writingInputStream");
  if (m_playingInputStream || m_writingInputStream) return false;
  m_flushAfterFrame = flushAfterFrame;
  const char* name = getProjData()->demoFileName;
  const std::size_t length = std::strlen(name);
  if (length == 0) return false;
  // Every refusal below is one line naming the demo: the player asked for a recording.
  const auto refuse = [name](const std::string& why) {
    sayAndLog((std::string("the demo ") + name + " is not recorded: " + why).c_str());
    return false;
  };
  // The files of the game have names of at most FILE_NAME_SIZE - 1 characters.
  if (length >= sizeof m_demoName) return refuse("its name is too long");
  std::memcpy(m_demoName, name, length + 1);
  if (!makeTemporaryPath(m_demoName, m_temporaryName)) return refuse("no temporary file can be named beside it");
  // The steps of a recording cut short that could not be kept yet are named by the journal
  // (and, for this demo, lie in this temporary): recording now would lose them.
  if (demoRecordingUnkept())
    return refuse(std::string(DEMO_JOURNAL_FILE) + " names a recording cut short whose steps are not kept yet");
  // Opening for writing truncates whatever a link there points at.
  const std::string temporaryFault = demoTemporaryFault(m_temporaryName);
  if (!temporaryFault.empty())
    return refuse(std::string("its temporary file ") + m_temporaryName + " is " + temporaryFault);
  // Without flush after frame the demo takes its name only when the recording finishes: the
  // journal lets the next start keep the steps of a recording that never did.
  if (!flushAfterFrame) noteDemoRecording(m_demoName);
  // A full disk or a read-only folder is the player's to mend: said, and the game plays on.
  const auto fail = [&](const char* what) {
    const std::string why = std::string(what) + ": " + fileErrorText(GetLastError());
    if (m_file.IsOpen()) m_file.Close();
    CBaseFile::RemoveFile(m_temporaryName);
    if (!m_flushAfterFrame) forgetDemoRecording();
    return refuse(why);
  };
  if (!m_file.Open(m_temporaryName, OPEN_RECORDING)) return fail("it cannot be created");
  bool ok = m_file.WriteU32(DEMOID);
  const CFEGameLink& link = feLink();
  for (std::uint32_t i = 0; ok && i < NUM_OPTION_WORDS; ++i) ok = m_file.WriteU32(link.gameOptions[i]);
  // The weapons the machine was armed with, for a replay to arm it the same way.
  const CGlobal* proj = getProjData();
  const std::vector<std::uint8_t> weapons = packDemoWeapons(proj->playerWeaponsBlock(true), proj->playerWeaponsBlock(false));
  if (ok && !weapons.empty()) ok = writeBytes(weapons.data(), static_cast<std::uint32_t>(weapons.size()));
  if (!ok) return fail("its header cannot be written");
  if (m_flushAfterFrame) {
    // The header takes the demo's name whole; from then on every finished step is in it.
    m_file.Close();
    if (MoveFileExA(m_temporaryName, m_demoName, MOVEFILE_REPLACE_EXISTING) == FALSE)
      return fail("it cannot take its name");
  }
  m_pendingStep.clear();
  m_hasWrittenBindings = false;
  m_bindingsChanged = false;
  m_writeFailed = false;
  m_stepsRecorded = 0;
  std::memcpy(m_recordingName, m_flushAfterFrame ? m_demoName : m_temporaryName, sizeof m_recordingName);
  m_committed = static_cast<std::uint32_t>(4 + NUM_OPTION_WORDS * 4 + weapons.size());
  m_writingInputStream = true;
  m_unsealed = true;
  addFatalFinish(finishRecordingOnFatalStop);
  return true;
}

bool CDemoFile::putRecord(const void* bytes, std::uint32_t count, bool endsStep) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  m_pendingStep.insert(m_pendingStep.end(), p, p + count);
  return !endsStep || appendPendingStep();
}

// The step's records in one write after the steps before it (with flush after frame the
// file is opened for it and closed again): a kill lands before or after a whole step, and
// the step counts as committed once it is all written.
bool CDemoFile::appendPendingStep() {
  if (m_pendingStep.empty()) return true;
  const auto size = static_cast<std::uint32_t>(m_pendingStep.size());
  HeldFileLock held(m_fileLock, m_lockHolder);
  // Finished from another thread: the process is ending, nothing more goes into the demo.
  if (!m_unsealed) {
    m_pendingStep.clear();
    return true;
  }
  // After a failed write the file's end is no step's end: nothing more is committed.
  if (m_writeFailed) {
    m_pendingStep.clear();
    return false;
  }
  bool ok = !m_flushAfterFrame || m_file.Open(m_demoName, OPEN_APPEND);
  if (ok) ok = writeBytes(m_pendingStep.data(), size);
  const DWORD error = GetLastError();
  if (m_flushAfterFrame && m_file.IsOpen()) m_file.Close();
  m_pendingStep.clear();
  if (!ok) {
    // A full disk ends the recording (its caller closes it) with the steps before kept.
    m_writeFailed = true;
    sayAndLog((std::string("the demo ") + m_demoName + " stops recording after " + std::to_string(m_stepsRecorded) +
               " steps: a step cannot be written: " + fileErrorText(error))
                  .c_str());
    return false;
  }
  m_committed += size;
  ++m_stepsRecorded;
  return true;
}

bool CDemoFile::sealRecording() {
  if (!m_unsealed) return true;
  bool ok = false;
  // A handle of its own: the recording thread's may be half-way through anything.
  HANDLE file = CreateFileA(m_recordingName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const std::uint32_t committed = m_committed;
    const std::uint8_t end = OP_END_OF_DEMO;
    DWORD written = 0;
    // Whatever lies beyond the last whole step (a write cut short) goes.
    ok = SetFilePointer(file, static_cast<LONG>(committed), nullptr, FILE_BEGIN) == committed &&
         WriteFile(file, &end, 1, &written, nullptr) && written == 1 && SetEndOfFile(file);
    if (!ok) m_sealError = GetLastError();
    CloseHandle(file);
  } else {
    m_sealError = GetLastError();
  }
  if (!m_flushAfterFrame) {
    // Only a finished recording replaces the previous demo. A temporary file already gone was
    // moved into place by a finish that was stopped before it could say so. One that cannot
    // take the demo's name (its folder made read-only) stays with its journal: the next start
    // keeps its whole steps.
    if (ok) {
      ok = MoveFileExA(m_recordingName, m_demoName, MOVEFILE_REPLACE_EXISTING) != FALSE;
      if (!ok) m_sealError = GetLastError();
    }
    if (ok || !CBaseFile::FileExists(m_recordingName, FILE_NOPACK)) forgetDemoRecording();
  }
  m_unsealed = false;
  return ok;
}

void CDemoFile::finishFromAnyThread() {
  if (!m_unsealed) return;
  if (m_lockHolder.load() == std::this_thread::get_id()) {
    sealRecording();
    return;
  }
  const bool locked = m_fileLock.try_lock_for(FINISH_WAIT);
  sealRecording();
  if (locked) m_fileLock.unlock();
}

bool CDemoFile::writeBytes(const void* bytes, std::uint32_t count) {
  std::uint32_t written = 0;
  return m_file.Write(bytes, count, &written) && written == count;
}

bool CDemoFile::readBytes(void* bytes, std::uint32_t count) {
  std::uint32_t read = 0;
  return m_file.Read(bytes, count, &read) && read == count;
}

bool CDemoFile::writeFrame(const TInputFrame& frame) {
  if (!m_writingInputStream) return false;
  std::uint8_t record[1 + sizeof frame];
  record[0] = OP_FRAME;
  std::memcpy(record + 1, &frame, sizeof frame);
  return putRecord(record, sizeof record, false);
}

bool CDemoFile::writeKeyboardMouse(const TMouseInput& input) {
  if (!m_writingInputStream) return false;
  std::uint8_t record[1 + KEYBOARD_MOUSE_SIZE];
  record[0] = OP_KEYBOARD_MOUSE;
  packKeyboardMouse(input, record + 1);
  return putRecord(record, sizeof record, false);
}

bool CDemoFile::writeKeyBindings(const TDemoBindings& bindings) {
  if (!m_writingInputStream) return false;
  if (m_hasWrittenBindings && bindings == m_writtenBindings) return true;
  std::uint8_t record[1 + KEY_BINDINGS_SIZE];
  record[0] = OP_KEY_BINDINGS;
  packKeyBindings(bindings, record + 1);
  if (!putRecord(record, sizeof record, false)) return false;
  m_writtenBindings = bindings;
  m_hasWrittenBindings = true;
  return true;
}

bool CDemoFile::takeBindingsChange() {
  const bool changed = m_bindingsChanged;
  m_bindingsChanged = false;
  return changed;
}

bool CDemoFile::writeOpcode(std::uint8_t opcode, const void* payload) {
  if (!m_writingInputStream) return false;
  std::uint32_t size = 0;
  if (opcode < NUM_OPCODES) {
    size = opcodes[opcode].size & ~OBJECT_HANDLER;
    if (size != 0 && payload == nullptr) return false;
  }
  std::vector<std::uint8_t> record(1 + size);
  record[0] = opcode;
  if (size != 0) std::memcpy(record.data() + 1, payload, size);
  return putRecord(record.data(), static_cast<std::uint32_t>(record.size()),
                   opcode == OP_END_OF_FRAME || opcode == OP_END_OF_DEMO);
}

void CDemoFile::close() {
  if (m_writingInputStream) {
    // A step not ended is not recorded: the demo ends after the last whole one.
    m_pendingStep.clear();
    HeldFileLock held(m_fileLock, m_lockHolder);
    if (m_file.IsOpen()) m_file.Close();
    const bool finishing = m_unsealed;
    if (!sealRecording() && finishing) {
      const bool left = !m_flushAfterFrame && demoRecordingUnkept();
      sayAndLog((std::string("the demo ") + m_demoName + " could not be finished: " + fileErrorText(m_sealError) +
                 (left ? std::string("; its ") + std::to_string(m_stepsRecorded) + " steps are left in " +
                             m_recordingName + ", for the next start"
                       : std::string()))
                    .c_str());
    }
  } else if (m_file.IsOpen()) {
    m_file.Close();
  }
  if (m_playingInputStream) endReplay();
  m_playingInputStream = false;
  m_writingInputStream = false;
  m_hasStepKeyboardMouse = false;
}

void CDemoFile::stopPlayback() {
  if (m_playingInputStream) endReplay();
  m_playingInputStream = false;
  if (m_file.IsOpen()) m_file.Close();
}

void CDemoFile::endReplay() {
  // Live play goes on from the middle, not from where the replay left the cursor, and with
  // the player's own bindings.
  centreVirtualCursor();
  if (m_hasReplayBindings) m_bindingsChanged = true;
  if (givePlayerControlStyleBack()) m_bindingsChanged = true;
  m_hasReplayBindings = false;
}

bool CDemoFile::readFrame(TInputFrame* frame) {
  m_hasStepKeyboardMouse = false;
  if (!m_playingInputStream) return false;
  std::uint8_t opcode = 0;
  if (!readBytes(&opcode, 1)) return false;
  if (opcode == OP_END_OF_DEMO) {
    endLevelAsWon();
    return true;
  }
  if (opcode == OP_END_OF_FRAME) {
    // A step in which no pad was sampled.
    std::memset(frame, 0, sizeof *frame);
    return true;
  }
  if (opcode != OP_FRAME) return false;
  // The step is taken only when all of its records read: a short one leaves the live record.
  TInputFrame read;
  if (!readBytes(&read, sizeof read)) return false;
  TMouseInput keyboardMouse;
  bool hasKeyboardMouse = false;
  TDemoBindings bindings;
  bool hasBindings = false;
  const auto take = [&]() {
    *frame = read;
    m_stepKeyboardMouse = keyboardMouse;
    m_hasStepKeyboardMouse = hasKeyboardMouse;
    if (hasBindings && (!m_hasReplayBindings || !(bindings == m_replayBindings))) {
      m_replayBindings = bindings;
      m_hasReplayBindings = true;
      m_bindingsChanged = true;
    }
    return true;
  };
  for (;;) {
    if (!readBytes(&opcode, 1)) return false;
    if (opcode == OP_END_OF_FRAME) return take();
    if (opcode == OP_END_OF_DEMO) {
      endLevelAsWon();
      return take();
    }
    if (opcode == OP_KEYBOARD_MOUSE) {
      std::uint8_t payload[KEYBOARD_MOUSE_SIZE];
      if (hasKeyboardMouse || !readBytes(payload, sizeof payload) || !unpackKeyboardMouse(payload, &keyboardMouse))
        return false;
      hasKeyboardMouse = true;
      continue;
    }
    if (opcode == OP_KEY_BINDINGS) {
      // Before the step's keyboard and mouse, once.
      std::uint8_t payload[KEY_BINDINGS_SIZE];
      if (hasBindings || hasKeyboardMouse || !readBytes(payload, sizeof payload) ||
          !unpackKeyBindings(payload, &bindings))
        return false;
      hasBindings = true;
      continue;
    }
    // No event opcodes are registered: anything else is not a demo this game wrote.
    if (opcode >= NUM_OPCODES || opcodes[opcode].pFn == nullptr) {
      ASSERT_TEXT(opcode >= NUM_OPCODES || opcodes[opcode].pFn != nullptr, "opcodes[opcode].pFn");
      return false;
    }
    const std::uint32_t size = opcodes[opcode].size & ~OBJECT_HANDLER;
    if (size != 0 && (m_payload == nullptr || !readBytes(m_payload, size))) return false;
    opcodes[opcode].pFn(opcode, size != 0 ? m_payload : nullptr);
  }
}

void DemoInputFrame() {
  CGlobal* proj = getProjData();
  TInputFrame frame{};
  bool sampled = false;
  for (std::uint32_t i = 0; i < TInputFrame::NUM_PADS; ++i) {
    if (proj->controllerPlayer[i] == 0x7FFF) continue;
    if (joystickPoll(static_cast<int>(i), &frame.pads[i])) {
      frame.present[i] = 1;
      sampled = true;
    } else {
      std::memset(&frame.pads[i], 0, sizeof frame.pads[i]);
    }
  }
  g_livePads = frame;
  if (theObjectManager == nullptr || !(theObjectManager->m_objectsRunning || theObjectManager->m_objectsStep)) return;

  CDemoFile& demo = getDemoFile();
  if (demo.isPlaying()) {
    if (!demo.readFrame(&frame)) demo.close();
    // Escape held now or pressed since the last read, as the menus take their keys: a tap
    // let go between two steps ends the replay too. The window's own note of a tap since the
    // last pass (in the link's keys) counts as well: the opening doors read the keyboard's
    // presses after the steps, and would otherwise take a tap made just then.
    BYTE keys[KEYBOARD_KEYS] = {};
    const bool read = keyboardReadSnapshot(keys);
    const bool escape = (read && (keys[KEY_ESCAPE] & 0x80)) || (feLink().KeyState[KEY_ESCAPE] & 0x80);
    if (escape && demo.isPlaying()) {
      demo.close();
      endLevelAsWon();
      trace("replay ended by Escape");
      // The press was the replay's: the menus that follow (the doors closing, the title) see
      // the key as held from before and its buffered press gone, so it acts on none of them.
      ResetPadInput();
    }
    proj->queueFrame(frame);
    return;
  }
  if (proj->getFrameQueueCount() >= FRAME_QUEUE_LIMIT) return;
  bool queue = sampled;
  if (!joystickPresent) {
    BYTE keys[KEYBOARD_KEYS] = {};  // as above: no device leaves the keys unread
    if (keyboardGetState(keys)) {
      JoystickState& pad = frame.pads[0];
      std::memset(&pad, 0, sizeof pad);
      // Hats centred: an emulated pad has none pushed.
      for (DWORD& hat : pad.rgdwPOV) hat = 0xFFFFFFFFu;
      auto down = [&](int key) { return (keys[key] & 0x80) != 0; };
      if (down(0x48)) pad.lY = -500;
      if (down(0x4C)) pad.lY = 500;
      if (down(0x4B)) pad.lX = -500;
      if (down(0x4D)) pad.lX = 500;
      const int buttons[][2] = {{0x47, 0}, {0x50, 1}, {0x49, 3}, {0x4E, 4}, {0x51, 6}, {0x4F, 7}, {0x52, 8}};
      for (const auto& b : buttons)
        if (down(b[0])) pad.rgbButtons[b[1]] = 1;
      frame.present[0] = 1;
    }
    queue = true;
  }
  // While recording every step has its frame, sampled or not, so playback keeps step.
  if (demo.isRecording() && !demo.writeFrame(frame)) {
    demo.close();
    ASSERTMSG(false, "Failed to write demo frame");
  }
  if (queue) proj->queueFrame(frame);
}

void MakeDemoFileName() {
  CGlobal* proj = getProjData();
  const bool high = feLink().TerrainDetail == 1;
  char name[sizeof proj->demoFileName + 64];
  // The mission's letter as the settings hold it now (the front end's choice or the settings
  // file's): the level load copies it for the level's files only after the name is made.
  const int length = std::snprintf(name, sizeof name, "%sdemo%s%03d_%s.dmo", proj->getCurrentLevelPath(),
                                    proj->currentmissionext, proj->currentDemoIdx, high ? "HI" : "LO");
  const bool fits = length >= 0 && static_cast<std::uint32_t>(length) <= MAX_DEMO_NAME;
  ASSERT_TEXT(fits, "strlen( demoFileName ) <= 284");
  // A name that does not fit is no name: nothing is recorded or played under a cut one.
  if (!fits) {
    proj->demoFileName[0] = '\0';
    return;
  }
  std::memcpy(proj->demoFileName, name, static_cast<std::size_t>(length) + 1);
}

namespace {
// The step rule, player 0's control style and the recording switch the rolling demo set aside;
// -1 while none plays.
std::int32_t g_variableUpdateBeforeRollingDemo = -1;
std::int32_t g_controlStyleBeforeRollingDemo = 0;
std::int32_t g_recordDemoBeforeRollingDemo = 0;
}  // namespace

void beginRollingDemoPlayback() {
  CFEGameLink& link = feLink();
  if (!link.RollingDemo) return;
  CGlobal* proj = getProjData();
  proj->playDemo = 1;
  link.DemoReplay = true;
  if (g_variableUpdateBeforeRollingDemo < 0) {
    g_variableUpdateBeforeRollingDemo = proj->variableUpdate;
    g_controlStyleBeforeRollingDemo = link.PlayerControlStyle[0];
    // The title's demo records nothing; the recording asked for is the player's next mission's
    // (the level's unload would otherwise clear the switch with the demo's level).
    g_recordDemoBeforeRollingDemo = std::exchange(proj->recordDemo, 0);
  }
  if (link.DemoControlStyle >= 0) link.PlayerControlStyle[0] = link.DemoControlStyle;
  // Recorded one step a frame: played back the same way, as start-up does for a demo.
  proj->variableUpdate = 0;
}

void resetRollingDemoPlayback() { g_variableUpdateBeforeRollingDemo = -1; }

void endRollingDemoPlayback() {
  if (g_variableUpdateBeforeRollingDemo < 0) return;
  // The player's own style, not the demo's, goes into the settings from here on.
  getProjData()->variableUpdate = g_variableUpdateBeforeRollingDemo;
  getProjData()->recordDemo = g_recordDemoBeforeRollingDemo;
  g_variableUpdateBeforeRollingDemo = -1;
  // A demo cut short by a won mission is still open.
  if (getDemoFile().isPlaying()) getDemoFile().close();
  CFEGameLink& link = feLink();
  link.PlayerControlStyle[0] = g_controlStyleBeforeRollingDemo;
  link.DemoReplay = false;
}
