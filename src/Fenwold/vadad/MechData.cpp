// The mech data file read into CMechData through the ini manager.
#include "Fenwold/vadad/MechData.h"

#include "Fenwold/camera/CameraRig.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "utility/iniManager.h"

#include <cmath>
#include <cstring>
#include <type_traits>

// The constructor runs memset over the whole object, which would wipe a virtual table pointer;
// standard layout rules out virtual functions.
static_assert(std::is_standard_layout_v<CMechData>, "the record is plain data");

namespace {

// The working buffers of the five names read through 52 characters.
struct NameBuffers {
  char WeaponsFile[MECH_DATA_READ_BUFFER_SIZE];
  char Weapon2[MECH_DATA_READ_BUFFER_SIZE];
  char MeleeWeaponName[MECH_DATA_READ_BUFFER_SIZE];
  char MechDataConfig[MECH_DATA_READ_BUFFER_SIZE];
  char Name[MECH_DATA_READ_BUFFER_SIZE];
};

// Numbers and scripts are bound to the record itself, so a load writes them in place. Names go
// through NameBuffers instead, so a NAME50 or NAME12 field added to the list needs a buffer of the
// same name there.
#define BIND_INT(field, key, section) ini.registerItem(#section, key, &data.field, INITYPE_INT, sizeof(data.field))
#define BIND_FLOAT(field, key, section) \
  ini.registerItem(#section, key, &data.field, INITYPE_FLOAT, sizeof(data.field))
#define BIND_NAME50(field, key, section) ini.registerItem(#section, key, names.field, INITYPE_STRING)
#define BIND_NAME12(field, key, section) ini.registerItem(#section, key, names.field, INITYPE_STRING)
#define BIND_SCRIPT256(field, key, section) ini.registerItem(#section, key, data.field, INITYPE_STRING)
#define BIND(kind, field, key, section) \
  ASSERTMSG(BIND_##kind(field, key, section), concatStrings("Mech data key ", key, " could not be bound"));

// Expands the field list into one registration per field. The addresses handed over must stay
// valid until the load is done.
void bindAll(CIniManager& ini, CMechData& data, NameBuffers& names) { QUARNEL_MECH_DATA_FIELDS(BIND) }

// The names start from the record's texts, so that a key missing on a reload keeps its text.
#define FILL_INT(field)
// Empty on purpose: numbers and scripts are read straight into the record, so a key missing from
// the file leaves their value there anyway.
#define FILL_FLOAT(field)
#define FILL_SCRIPT256(field)
#define FILL_NAME50(field) boundedCopy(names.field, sizeof names.field, data.field);
#define FILL_NAME12(field) boundedCopy(names.field, sizeof names.field, data.field);
#define FILL(kind, field, key, section) FILL_##kind(field)

// Each copy cut to its field, ended by a zero byte.
#define COPY_INT(field, key)
#define COPY_FLOAT(field, key)
#define COPY_SCRIPT256(field, key)
// The buffer is two bytes wider than the field, so a name slightly too long arrives whole enough
// to be noticed: one of 51 characters fits the buffer, is cut to 49 here and is reported.
#define COPY_NAME50(field, key)                                                                            \
  ASSERTMSG(boundedCopy(data.field, sizeof data.field, names.field),                                       \
            concatStrings("Mech data ", key, " in ", fileName, " is longer than 49 characters, cut"));
#define COPY_NAME12(field, key)                                                                            \
  ASSERTMSG(boundedCopy(data.field, sizeof data.field, names.field),                                       \
            concatStrings("Mech data ", key, " in ", fileName, " is longer than 11 characters, cut"));
#define COPY(kind, field, key, section) COPY_##kind(field, key)

void fillNames(NameBuffers& names, const CMechData& data) { QUARNEL_MECH_DATA_FIELDS(FILL) }
void copyNames(CMechData& data, const NameBuffers& names, const char* fileName) { QUARNEL_MECH_DATA_FIELDS(COPY) }

// Every player record's rig, whether or not the game has that many players.
void handWalkingOffsetToRigs(float x, float y, float z) {
  CGameLogic* logic = getProjData()->getGameLogic();
  for (CGamePlayer& player : logic->players) {
    player.cameraRig.setOffsetVector(Vector3(x, y, z));
  }
}

}  // namespace

// The fields generated from the list have no initialisers, so this is what gives them their zero
// start. LoadMechDataConfig relies on it: a WorldUnitsPerMeter of 0 means that no scale has been
// loaded yet.
CMechData::CMechData() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// Runs at the head of every load, so on a reload these fields fall back to their defaults when the
// file lacks them, while fields not set here keep the value of the load before.
void CMechData::applyDefaults() {
  PlaneMouseMaxYawTurnThreshold = 0;
  PlaneMouseMaxPitchTurnThreshold = 0;
  MechMouseMaxYawTurnThreshold = 0;
  MechMouseMaxPitchTurnThreshold = 0;
  MousePitchTurnMaxSpeed = 0.1f;
  MouseYawTurnMaxSpeed = 0.1f;
  MouseYawTurnThreshold = 0.1f;
  MousePitchTurnThreshold = 0.1f;
  PlaneMouseYawTurnThreshold = 0.1f;
  PlaneMousePitchTurnThreshold = 0.1f;
  TwinStickYawAcceleration = 3.14f;
  TwinStickYawMaxSpeed = 3.14f;
  TwinStickPitchSpeed = 0.6f;
  TwinStickYawSpeed = 0.6f;
  UseSecondariesTotalDamage = 100000;
  UseReEnergiserLowHealthThreshold = 0.5f;
  UsePickupAmmoThreshold = 0.5f;
  LowHealthAlarmThreshold = 0.1f;
  MechDeathModelRemoveDelay = 2500;
  PlaneDeathModelRemoveDelay = 2500;
  RumbleLargeDamageThreshold = 100;
  RumbleJetGroundLargeDamageThreshold = 100;
  WalkingTransformJumpSpeed = 0.0f;
  FreeAimAllowStrafeThreshold = 1.0f;
  FreeAimAllowWalkThreshold = 1.0f;
  FlyingObjectImpactDamagePerLogicUpdate = 0.0f;
}

bool CMechData::LoadMechDataConfig(const char* fileName) {
  const char* shownName = fileName ? fileName : "(none)";
  applyDefaults();
  // Saved before the read, which may overwrite the field; applyDefaults does not touch it.
  const float earlierScale = WorldUnitsPerMeter;

  // Declared outside the block below because the ini manager is bound to these buffers and they
  // are still needed after it is gone.
  NameBuffers names{};
  fillNames(names, *this);
  bool loaded = false;
  {
    CIniManager ini;
    // A number's bits written under the other number tag are stored as they come (reported);
    // text is never written into a number.
    ini.setReportTypeMismatch(true);
    bindAll(ini, *this, names);
    loaded = ini.load(fileName);
  }
  // Leaving here skips copyNames and the rigs, so the record's names and the cameras' walking
  // offsets stay as they were.
  if (!loaded) {
    ASSERTMSG(0, concatStrings("Mech data file ", shownName, " could not be read; defaults kept"));
    return false;
  }

  bool sound = true;
  // Written as a negated comparison so that NaN fails too; isfinite catches infinity. On a first
  // load a file without the key is also refused, since the field is still 0, and the scale becomes
  // 1. With an earlier scale of 10, a file giving -2 leaves 10.
  if (!(WorldUnitsPerMeter > 0.0f) || !std::isfinite(WorldUnitsPerMeter)) {
    ASSERTMSG(0, concatStrings("Mech data file ", shownName, " gives WorldUnitsPerMeter of 0 or less, refused"));
    WorldUnitsPerMeter = earlierScale > 0.0f ? earlierScale : 1.0f;
    sound = false;
  }

  // A refused scale does not stop the load: offsets and names are still taken over, and only the
  // result tells the caller.
  handWalkingOffsetToRigs(WalkingOffsetX, WalkingOffsetY, WalkingOffsetZ);
  copyNames(*this, names, shownName);
  return sound;
}
