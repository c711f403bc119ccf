#pragma once
// GameInfo: the networked game object (type 0xFF000000) that carries the state of a game to
// every machine: the kind of game, the server's state and a table of up to 32 named integer
// counters. The game logic makes it on the serving side (and without a network); a client
// gets it from a create message. The game logic steps only while it reports the server
// running.
//
// Update messages are told apart by size: 15 an acknowledgement, 19 the flags, 31 a new
// entry, 23 one entry's value.
#include "GameObjects/InertGameObject.h"

#include <cstdint>
#include <vector>

class GameInfo final : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0xFF000000;
  static constexpr std::uint32_t MAX_ENTRIES = 32;
  static constexpr std::uint32_t NAME_BYTES = 12;
  static constexpr std::uint32_t FREE_ENTRY = 0xFFFFFFFF;
  static constexpr std::uint16_t HEADER_SIZE = 15;
  static constexpr std::uint16_t FLAGS_MESSAGE_SIZE = 19;
  static constexpr std::uint16_t VALUE_MESSAGE_SIZE = 23;
  static constexpr std::uint16_t ENTRY_MESSAGE_SIZE = 31;
  static constexpr std::uint16_t CREATE_MESSAGE_SIZE = 35;
  static constexpr std::uint8_t CREATE_MESSAGE_TYPE = 7;

  enum : std::uint32_t {
    DEATHMATCH = 0x01, COOPERATIVE = 0x02, CAPTURE_THE_FLAG = 0x04, TEAM_PLAY = 0x08, KIND_MASK = 0x0F,
    SERVER_RUNNING = 0x10, SERVER_INTERMISSION = 0x20, SERVER_QUITTING = 0x40, SERVER_WAITING = 0x80,
    STATE_MASK = 0xF0,
  };

  struct Entry {
    std::uint32_t id;
    char name[NAME_BYTES];  // not terminated when all 12 are used
    std::int32_t value;
  };
  struct PendingEntry {
    std::uint32_t id;
    char name[NAME_BYTES];
  };

  GameInfo();
  ~GameInfo() override;

  const char* getTypeName() const override { return "GameInfo"; }
  bool initialise(std::uint32_t, std::va_list*) override { return true; }
  bool readParameters(CBlock*, std::uint32_t) override { return true; }
  bool isStatic() override { return true; }
  bool isReplicated() override { return true; }
  // Draws the used entries as "name = value" lines from (10, 320) down.
  void render() override;

  void setServerRunning();
  void setDeathmatch();
  bool isDeathmatch() const { return (flags & DEATHMATCH) != 0; }
  bool isCooperative() const { return (flags & COOPERATIVE) != 0; }
  bool isCaptureTheFlag() const { return (flags & CAPTURE_THE_FLAG) != 0; }
  bool isTeamPlay() const { return (flags & TEAM_PLAY) != 0; }
  bool isServerRunning() const { return (flags & SERVER_RUNNING) != 0; }
  bool isServerIntermission() const { return (flags & SERVER_INTERMISSION) != 0; }
  bool isServerQuitting() const { return (flags & SERVER_QUITTING) != 0; }
  bool isServerWaiting() const { return (flags & SERVER_WAITING) != 0; }

  // CNetworkObject
  std::uint16_t getUpdateMessageSize() override { return getPendingMessageSize(); }
  std::uint16_t getPendingMessageSize();
  bool writeUpdateMessage(std::uint8_t* message, std::uint32_t size) override;
  bool readUpdateMessage(const std::uint8_t* message, std::uint32_t size) override;
  bool needsUpdate() override;
  bool writeCreateMessage(std::uint8_t* message, std::uint32_t size) override;
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override;
  std::uint16_t getCreateMessageSize() override { return CREATE_MESSAGE_SIZE; }
  bool netHookA(std::uint16_t) override { return true; }
  bool netHookB(std::uint8_t*, std::uint32_t) override { return true; }
  bool netHookC(const std::uint8_t*, std::uint32_t) override { return true; }

  // A used entry's name as text (at most 12 characters).
  static void entryName(const char (&name)[NAME_BYTES], char (&out)[NAME_BYTES + 1]);

  std::uint8_t flagsChanged = 0;
  std::uint32_t flags = SERVER_WAITING;
  std::uint8_t reserved[12] = {};
  Entry scores[MAX_ENTRIES];
  std::uint8_t valuesChanged = 0;
  std::vector<PendingEntry> pending;  // entries to announce to the clients
  // The entry whose value was sent last; starts at the last, so the round-robin begins at 0.
  std::uint8_t valueCursor = MAX_ENTRIES - 1;
  char text[256] = {};
  std::uint8_t createdFromNetwork = 0;

 private:
  bool anyEntryUsed() const;
};
