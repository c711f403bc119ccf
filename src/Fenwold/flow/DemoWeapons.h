#pragma once
// The player's weapon lists a recording was played with, kept in the demo so that its replay
// arms the machine the same way whatever the replaying game's armoury or settings say. A
// recording writes them as record 250 straight after the header (before the first step); a
// demo without one (made before it existed) replays with the replaying game's lists.
//
// Record 250, after the opcode, little-endian:
//   0  u16  n, the bytes of text that follow (at most MAX_TEXT)
//   2  n bytes  one line per entry of the two lists, "<list>\t<key>\t<value>\n": list
//       "MechWeapons" or "PlaneWeapons", key that list's prefix and a number from 1 to 19
//       ("MechWeapon3"), value the settings' text (a weapons file, "MELEE " before a melee one)
//       of printable characters without a tab
#include "utility/blockFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace demo_weapons {
constexpr std::uint8_t OP_WEAPONS = 250;
constexpr std::size_t MAX_TEXT = 8192;
}  // namespace demo_weapons

// Record 250 (opcode included) of the two lists (either may be null: no entry of it); no
// bytes when both are null (a game without settings lists: nothing to keep).
std::vector<std::uint8_t> packDemoWeapons(const CBlock* planeWeapons, const CBlock* mechWeapons);
// The lists of record 250's text as a block holding the sub-blocks PlaneWeapons and
// MechWeapons (each there, perhaps empty); null when the text is not one a recording writes.
std::unique_ptr<CBlock> unpackDemoWeapons(const std::uint8_t* text, std::size_t size);
// The size of the record 250 at the start of bytes (opcode included), 0 when they start with
// none: another opcode, too few bytes, or text that is not a record's.
std::size_t demoWeaponsRecordSize(const std::uint8_t* bytes, std::size_t size);

// At a level load: the lists of the demo about to replay (null: no replay), which the
// player's machine then takes in place of the settings' lists for the whole level; a demo
// without them leaves the settings' lists. Returns whether the demo had them.
bool takeRecordedWeapons(const char* demoFileName);
// The lists a replay plays with; null when none.
const CBlock* recordedWeapons();
