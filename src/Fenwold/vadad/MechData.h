#pragma once
// ===========================================================================================
// The mech data record: every tuning value of one player machine, read from its mech data
// file (an ini file of the sections PLAYER, CAMERA, MECH, UNITS and WEAPON). The record lives
// inside the machine's motion object for the machine's whole life; the motion, the behaviour
// states, the brain and the weapon code read its fields directly. The file is loaded at the
// spawn and again, into the same record, at every reset.
//
//   CMechData data;
//   if (!data.LoadMechDataConfig(def->MechDataFile)) ...   // reported; defaults kept
//   body.setUnitScale(data.WorldUnitsPerMeter);
// ===========================================================================================
#include "Fenwold/vadad/MechDataFields.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t MECH_DATA_NAME_SIZE = 50;     // file and weapon names
constexpr std::size_t MECH_DATA_SCRIPT_SIZE = 256;  // animation script names
constexpr std::size_t MECH_DATA_PLAYER_NAME_SIZE = 12;
// The file names are read through buffers a little wider than their fields.
constexpr std::size_t MECH_DATA_READ_BUFFER_SIZE = 52;

#define QUARNEL_MECH_FIELD_TYPE_INT std::int32_t
#define QUARNEL_MECH_FIELD_TYPE_FLOAT float
#define QUARNEL_MECH_FIELD_DECLARE_INT(field) std::int32_t field;
#define QUARNEL_MECH_FIELD_DECLARE_FLOAT(field) float field;
#define QUARNEL_MECH_FIELD_DECLARE_NAME50(field) char field[MECH_DATA_NAME_SIZE];
#define QUARNEL_MECH_FIELD_DECLARE_SCRIPT256(field) char field[MECH_DATA_SCRIPT_SIZE];
#define QUARNEL_MECH_FIELD_DECLARE_NAME12(field) char field[MECH_DATA_PLAYER_NAME_SIZE];
#define QUARNEL_MECH_FIELD_DECLARE(kind, field, key, section) QUARNEL_MECH_FIELD_DECLARE_##kind(field)

class CMechData {
 public:
  // Every field zero and every text empty until the first load.
  CMechData();

  // Fills the record from the named mech data file: the fields with defaults take them,
  // every key the file holds is read, the others keep their values, and every player's
  // camera rig gets the walking offset. False, with a report naming the file, when the file
  // cannot be read (the defaults are in place then) or gives WorldUnitsPerMeter of 0 or less
  // (refused: the earlier scale stays, 1 when there was none).
  bool LoadMechDataConfig(const char* fileName);

  QUARNEL_MECH_DATA_FIELDS(QUARNEL_MECH_FIELD_DECLARE)

 private:
  void applyDefaults();
};
