#pragma once
// The campaign's progress record and the layout of a save file. TCampaignGame is written to
// and read from the save files byte for byte, so its layout is fixed here and checked at
// compile time; the link (CFEGameLink::Semi) holds the live record with the mission count.
//
// A save file ("data\savedgames\0" .. "6", GAMESAVESIZE bytes):
//   0    128  name, UTF-16, zero-terminated, zero-filled
//   128  16   UTC time of writing (SYSTEMTIME)
//   144  160  TCampaignGame, Magic first
//   304  4    checksum over bytes 0..303
//   308  ...  zero bytes up to GAMESAVESIZE
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t SAVEGAME_MAGIC = 0x23768A2F;
constexpr std::int32_t NO_BEST_TIME = 3420000;
constexpr std::uint32_t MAXMISSIONS = 20;
constexpr std::uint32_t MAX_WEAPON_GROUPS = 10;
constexpr std::uint32_t GAMESAVESIZE = 0x40000;
constexpr std::uint32_t SAVE_NAME_UNITS = 64;  // 63 characters and a terminator
constexpr std::uint32_t SAVE_NAME_BYTES = SAVE_NAME_UNITS * 2;
constexpr std::uint32_t SAVE_TIME_BYTES = 16;
constexpr std::uint32_t SAVE_HEADER_BYTES = 308;  // name, time, record and checksum
constexpr std::uint32_t SAVES_PER_SLOT = 7;
constexpr std::uint32_t SAVE_PORTS = 5;
constexpr std::uint32_t SAVE_SLOTS = 2;
constexpr std::int32_t DISK_PORT = 4;  // the only port this platform scans, loads or writes

struct TCampaignGame {
  std::uint32_t Magic;
  std::int32_t TotalMissionsCompleted;
  std::int32_t NextMission;
  std::int32_t WeaponChoice[MAX_WEAPON_GROUPS];
  std::uint8_t NewWeaponsToShow;
  std::uint8_t MainGameEntered;
  std::uint8_t padding0[2];
  std::int32_t BestTime[MAXMISSIONS];
  std::uint8_t BestTimeFlag[MAXMISSIONS];
  std::uint8_t Reserved;
  std::uint8_t GameCompleted;
  std::uint8_t padding1[2];
};
static_assert(sizeof(TCampaignGame) == 160, "a save holds the record byte for byte");
static_assert(offsetof(TCampaignGame, WeaponChoice) == 12);
static_assert(offsetof(TCampaignGame, NewWeaponsToShow) == 52);
static_assert(offsetof(TCampaignGame, BestTime) == 56);
static_assert(offsetof(TCampaignGame, BestTimeFlag) == 136);
static_assert(offsetof(TCampaignGame, Reserved) == 156);
static_assert(offsetof(TCampaignGame, GameCompleted) == 157);

struct TCampaignState {
  TCampaignGame CurrentGame;
  std::int32_t TotalMissions;  // at most MAXMISSIONS - 1: mission lists run 0..TotalMissions
};

// Index of a save in the link's slot tables.
constexpr std::uint32_t saveCell(std::int32_t port, std::int32_t slot, std::int32_t save) {
  return static_cast<std::uint32_t>((slot + port * 2) * 7 + save);
}

// Results of the workers' status queries.
enum AsyncStatus : std::int32_t {
  AL_NOTRUNNING = 0,
  AL_RUNNING = 1,
  AL_DONE = 2,
  AL_FAILED = 3,
  AL_UNUSABLE = 4,
  AL_NOSPACE = 5,
  AL_INVALID = 6,
};
