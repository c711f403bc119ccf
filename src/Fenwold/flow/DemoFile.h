#pragma once
// CDemoFile: records one mission's controller input, one input frame per logic step, and
// plays it back in place of the live pads. A ".dmo" file is the identifier, the ten game
// option words of the recording, then records: 253 and a frame, 254 at the end of each
// step, 255 at the end of the demo.
//
// Recording goes to a temporary file beside the demo that takes the demo's name when it is
// closed, so a recorder that dies leaves the previous demo in place; with flush after frame
// the temporary file is closed after every record and is a readable demo after every step.
#include "Fenwold/flow/InputFrame.h"
#include "winfile/BaseFile.h"

#include <cstdint>

class CDemoFile {
 public:
  static constexpr std::uint32_t DEMOID = 0x109DCEDA;
  static constexpr std::uint32_t NUM_OPTION_WORDS = 10;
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
  // One step of playback into frame; false when the demo cannot give one.
  bool readFrame(TInputFrame* frame);
  bool writeFrame(const TInputFrame& frame);
  bool writeOpcode(std::uint8_t opcode, const void* payload);
  void close();

  bool isPlaying() const { return m_playingInputStream; }
  bool isRecording() const { return m_writingInputStream; }

  std::uint8_t* m_payload = nullptr;
  CBaseFile m_file;
  bool m_playingInputStream = false;
  bool m_writingInputStream = false;
  bool m_flushAfterFrame = false;
  Opcode opcodes[NUM_OPCODES] = {};

 private:
  bool reopenForAppend();
  void closeAfterRecord();
  bool writeBytes(const void* bytes, std::uint32_t count);
  bool readBytes(void* bytes, std::uint32_t count);
  void stopPlayback();

  char m_demoName[FILE_NAME_SIZE] = "";
  char m_temporaryName[FILE_NAME_SIZE] = "";
};

// The one demo file of the game.
CDemoFile& getDemoFile();

// The pads of one logic step: sampled, copied to the live pad table and, while the objects
// run, played back from the demo or queued (and recorded) for the game logic.
void DemoInputFrame();

// "%sdemo%s%03d_HI.dmo" (or "_LO" below the high terrain detail) from the level path, the
// mission extension and the demo index, into the project data's demo file name; a name that
// does not fit leaves it empty, so nothing is recorded or played.
void MakeDemoFileName();
