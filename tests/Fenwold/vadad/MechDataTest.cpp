// The mech data file: every key against an independent Python reading of the same file, the
// defaults and reloads, and the hostile inputs (long texts, texts on numbers, bad scale).
#include "Fenwold/vadad/MechData.h"

#include "Fenwold/camera/CameraRig.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace mech_data_test {

namespace {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

// Every field as the oracle prints it: ints in decimal, floats as their bits, texts bracketed.
std::map<std::string, std::string> dump(const CMechData& d) {
  // QUARNEL_MECH_DATA_FIELDS is expanded with DUMP, and each entry becomes one write into this map
  // under its key. A field added to that list is therefore dumped without a change here.
  std::map<std::string, std::string> out;
  char buffer[32];
#define DUMP_INT(field, key)                                       \
  std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(d.field)); \
  out[key] = buffer;
// Comparing bits leaves no room for rounding: 1.0f becomes 3f800000, and a value one bit away from
// it fails. The memcpy reads the bits without breaking the aliasing rules.
#define DUMP_FLOAT(field, key)                     \
  {                                                \
    std::uint32_t bits = 0;                        \
    std::memcpy(&bits, &d.field, sizeof bits);     \
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(bits)); \
    out[key] = buffer;                             \
  }
// The memchr check fails the test when a text fills its array without a terminator, and strnlen
// then keeps the copy inside the array. The brackets make an empty text visible as [] and show
// stray blanks at either end.
#define DUMP_TEXT(field, key)                                                  \
  EXPECT_NE(std::memchr(d.field, 0, sizeof d.field), nullptr) << key << " unterminated"; \
  out[key] = "[" + std::string(d.field, strnlen(d.field, sizeof d.field)) + "]";
#define DUMP_NAME50(field, key) DUMP_TEXT(field, key)
#define DUMP_NAME12(field, key) DUMP_TEXT(field, key)
#define DUMP_SCRIPT256(field, key) DUMP_TEXT(field, key)
// The kind is pasted onto DUMP_ to choose the macro, so INT leads to DUMP_INT. A new kind in the
// field list does not compile until it has a macro of its own here.
#define DUMP(kind, field, key, section) DUMP_##kind(field, key)
  QUARNEL_MECH_DATA_FIELDS(DUMP)
  return out;
}

#ifdef QUARNEL_PYTHON3
// Runs the oracle, which writes the file and prints the expected fields.
std::map<std::string, std::string> oracle(const ScratchDir& dir, const std::string& file, int seed,
                                          const char* mode) {
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_MECH_DATA_ORACLE + " " + dir.path() +
                              "/" + file + " " + std::to_string(seed) + " " + mode;
  std::FILE* pipe = popen(command.c_str(), "r");
  std::map<std::string, std::string> out;
  // If the pipe cannot be opened the map comes back empty, and the size check after the full run
  // stops the test.
  if (!pipe) return out;
  char line[2048];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t tab = text.find('\t');
    // Only the first tab separates key from value, so a value may hold further tabs. Lines without
    // a tab are passed over.
    if (tab != std::string::npos) out[text.substr(0, tab)] = text.substr(tab + 1);
  }
  // pclose waits for the oracle and returns its exit status, so a script that broke off halfway
  // fails the test even if it printed some fields.
  EXPECT_EQ(pclose(pipe), 0);
  return out;
}

TEST(MechData, EveryFieldMatchesThePythonReadingOverSeeds) {
  ScratchDir dir;
  for (int seed = 1; seed <= 6; ++seed) {
    auto expected = oracle(dir, "full.txt", seed, "full");
    // Without this check an empty or short answer would let the comparison loop pass with little
    // or nothing compared.
    ASSERT_EQ(expected.size(), 211u);
    CMechData data;
    AssertCapture capture;  // cut texts are reported
    EXPECT_TRUE(data.LoadMechDataConfig("full.txt"));
    const auto got = dump(data);
    for (const auto& [key, value] : expected) {
      // The word keep marks a key that the file leaves out and that has no default. A full file
      // may not contain one.
      ASSERT_NE(value, "keep") << key;
      EXPECT_EQ(got.at(key), value) << key << " seed " << seed;
    }

    // A second load from a file without the defaulted keys and a third of the rest: the
    // defaults come back, the others keep the first load's values.
    const auto first = got;
    expected = oracle(dir, "partial.txt", seed, "partial");
    EXPECT_TRUE(data.LoadMechDataConfig("partial.txt"));
    const auto again = dump(data);
    for (const auto& [key, value] : expected) {
      // For keep the value of the first load is expected, which works because both loads go into
      // the same record. For the other keys the oracle's value counts, defaults included.
      EXPECT_EQ(again.at(key), value == "keep" ? first.at(key) : value) << key << " seed " << seed;
    }
    EXPECT_EQ(data.UseSecondariesTotalDamage, 100000);
  }
}
#endif

TEST(MechData, AFreshRecordIsZeroAndAMissingFileGivesTheDefaultsAndFalse) {
  ScratchDir dir;
  CMechData data;
  EXPECT_EQ(data.MaxHealth, 0.0f);
  EXPECT_EQ(data.Name[0], '\0');
  AssertCapture capture;
  // The failed load still fills in the defaults, as the next checks show, while a field without a
  // default, such as WalkingSpeedMps, stays at the 0 of the fresh record.
  EXPECT_FALSE(data.LoadMechDataConfig("nothere.txt"));
  EXPECT_TRUE(capture.sawMessage("Mech data file nothere.txt could not be read; defaults kept"));
  EXPECT_EQ(data.UseSecondariesTotalDamage, 100000);
  EXPECT_EQ(data.MechDeathModelRemoveDelay, 2500);
  EXPECT_FLOAT_EQ(data.TwinStickYawAcceleration, 3.14f);
  EXPECT_FLOAT_EQ(data.FreeAimAllowWalkThreshold, 1.0f);
  EXPECT_EQ(data.WalkingSpeedMps, 0.0f);
  EXPECT_FALSE(data.LoadMechDataConfig(nullptr));
}

TEST(MechData, TextsAreCutToTheirFieldsAndNamesKeepTheirLastValue) {
  ScratchDir dir;
  // The lengths sit on the limits. Eleven characters and a terminator just fill the 12 bytes of
  // Name, fifty are one too many for a 50-byte field, and 300 overflow the 50-byte and the
  // 256-byte fields alike. The 49 and 255 characters used below are the longest texts that fit
  // uncut.
  const std::string fifty(50, 'f'), eleven(11, 'n'), long300(300, 'x');
  dir.writeFile("m.txt", "[UNITS]\nWorldUnitsPerMeter = <float> 8\n[PLAYER]\nName = <string> " + eleven +
                             "\n[WEAPON]\nWeaponsFile = <string> " + fifty + "\nWeapon2 = <string> " + long300 +
                             "\nMeleeWeaponName = <string> \"data\\weapons\\melee.txt\"\n"
                             "[MECH]\nMechDataConfig = <string> " + std::string(49, 'c') +
                             "\nLegsAnimStateScript = <string> " + long300 + "\nTorsoAnimStateScript = <string> " +
                             std::string(255, 't') + "\nSecondaryWeaponAnimation = <string> " + long300 + "\n");
  CMechData data;
  AssertCapture capture;
  EXPECT_TRUE(data.LoadMechDataConfig("m.txt"));
  EXPECT_EQ(std::string(data.Name), eleven);
  EXPECT_EQ(std::string(data.WeaponsFile), std::string(49, 'f'));
  EXPECT_EQ(std::string(data.Weapon2), std::string(49, 'x'));
  EXPECT_EQ(std::string(data.MeleeWeaponName), "data\\weapons\\melee.txt");
  EXPECT_EQ(std::string(data.MechDataConfig), std::string(49, 'c'));
  EXPECT_EQ(std::string(data.LegsAnimStateScript), std::string(255, 'x'));
  EXPECT_EQ(std::string(data.TorsoAnimStateScript), std::string(255, 't'));
  EXPECT_TRUE(capture.sawMessage("Mech data WeaponsFile in m.txt is longer than 49 characters, cut"));

  // A longer name is cut to 11; a reload without the names keeps them.
  dir.writeFile("n.txt", "[PLAYER]\nName = <string> TwelveLetter\n[UNITS]\nWorldUnitsPerMeter = <float> 8\n");
  EXPECT_TRUE(data.LoadMechDataConfig("n.txt"));
  EXPECT_EQ(std::string(data.Name), "TwelveLette");
  EXPECT_EQ(std::string(data.WeaponsFile), std::string(49, 'f'));
  EXPECT_EQ(std::string(data.MeleeWeaponName), "data\\weapons\\melee.txt");
}

TEST(MechData, NumbersUnderTheWrongTagAreReportedWithTheFile) {
  ScratchDir dir;
  dir.writeFile("t.txt",
                "[UNITS]\nWorldUnitsPerMeter = <float> 8\n[MECH]\n"
                "CrashingPlaneFriction = <int> 1\n"          // an int's bits in a float field
                "MeleeAttack2Delay = <float> 1.5\n"          // a float's bits in an int field
                "MaxHealth = <string> \"300 points\"\n"      // text never reaches a number
                "WeaponChangeDelay = <string> 999999999999\n"
                "HoveringJetMaxSpeed = <char> x\n"
                "[WEAPON]\nWeaponsFile = <int> 5\n");        // a number is no name
  CMechData data;
  // The starting values differ from 0 and from anything in the file, so both a parsed 300 and a
  // cleared field would show up below.
  data.MaxHealth = 250.0f;
  data.WeaponChangeDelay = 7;
  std::strcpy(data.WeaponsFile, "data\\weapons\\beam.txt");
  AssertCapture capture;
  // A wrong tag is reported but does not make the load fail.
  EXPECT_TRUE(data.LoadMechDataConfig("t.txt"));
  std::int32_t bits = 0;
  // The integer 1 stored as raw bits makes a tiny denormal float, not 1.0f, so the field is read
  // back as an integer. MeleeAttack2Delay is the reverse case and is read back as a float.
  std::memcpy(&bits, &data.CrashingPlaneFriction, sizeof bits);
  EXPECT_EQ(bits, 1);
  float asFloat = 0.0f;
  std::memcpy(&asFloat, &data.MeleeAttack2Delay, sizeof asFloat);
  EXPECT_EQ(asFloat, 1.5f);
  EXPECT_EQ(data.MaxHealth, 250.0f);
  EXPECT_EQ(data.WeaponChangeDelay, 7);
  EXPECT_TRUE(capture.sawMessage(
      "Ini value of CrashingPlaneFriction in t.txt is tagged <int> but bound to a float, its bits stored"));
  EXPECT_TRUE(capture.sawMessage(
      "Ini value of MaxHealth in t.txt is tagged <string> but bound to a number, not assigned"));
  EXPECT_TRUE(capture.sawMessage(
      "Ini value of WeaponChangeDelay in t.txt is tagged <string> but bound to a number, not assigned"));
  EXPECT_STREQ(data.WeaponsFile, "data\\weapons\\beam.txt");
  EXPECT_TRUE(capture.sawMessage("Ini value of WeaponsFile in t.txt is a number but bound to a text, not assigned"));
}

TEST(MechData, AScaleOfZeroOrLessIsRefused) {
  ScratchDir dir;
  struct Case {
    const char* value;
    float before;
    float after;
  };
  // A refused scale leaves a positive earlier value alone, so 16 stays 16 and 4 stays 4. Only when
  // the record still holds 0 does it become 1, which leaves a positive scale in every case.
  const Case cases[] = {{"0", 0.0f, 1.0f}, {"-8", 0.0f, 1.0f}, {"-8", 16.0f, 16.0f}, {"0.0", 4.0f, 4.0f}};
  for (const Case& c : cases) {
    dir.writeFile("s.txt", std::string("[UNITS]\nWorldUnitsPerMeter = <float> ") + c.value +
                               "\n[MECH]\nMaxHealth = <float> 10\n");
    CMechData data;
    data.WorldUnitsPerMeter = c.before;
    AssertCapture capture;
    EXPECT_FALSE(data.LoadMechDataConfig("s.txt")) << c.value;
    EXPECT_EQ(data.WorldUnitsPerMeter, c.after) << c.value;
    // The load returns false because of the scale, yet the rest of the file has been taken over.
    EXPECT_EQ(data.MaxHealth, 10.0f);
    EXPECT_TRUE(capture.sawMessage("Mech data file s.txt gives WorldUnitsPerMeter of 0 or less, refused"));
  }
}

TEST(MechData, EveryPlayersRigGetsTheWalkingOffsetInAOnePlayerGame) {
  ScratchDir dir;
  resetProjData();
  CGameLogic* logic = getProjData()->getGameLogic();
  logic->numPlayers = 1;
  dir.writeFile("c.txt", "[CAMERA]\nWalkingOffsetX = <float> -120.5\nWalkingOffsetY = <float> 4\n"
                         "WalkingOffsetZ = <float> 75\nFlyingOffsetX = <float> 9\n[UNITS]\n"
                         "WorldUnitsPerMeter = <float> 8\n");
  CMechData data;
  EXPECT_TRUE(data.LoadMechDataConfig("c.txt"));
  // The loop covers all entries of players although numPlayers is 1, so rigs beyond the player
  // count must have the offset too. FlyingOffsetX is 9 in the file to show that it does not end up
  // in the rig's x.
  for (const CGamePlayer& player : logic->players) {
    const CCameraRig& rig = player.cameraRig;
    EXPECT_EQ(rig.m_offset.x, -120.5f);
    EXPECT_EQ(rig.m_offset.y, 4.0f);
    EXPECT_EQ(rig.m_offset.z, 75.0f);
  }
  // The player count and the rig offsets live in the shared project data and would otherwise carry
  // over into later tests.
  resetProjData();
}

}  // namespace

}  // namespace mech_data_test
