/*
 * Turns the player's control configuration into the mask record that the control queries test the
 * input map with. Data passes in three stages: a style id is mapped to a table value, the matching
 * sub-block of the configuration overwrites entries of a binding table ordered by action, and the
 * resolved table is then spread over the slots of the record. Keyboard bindings go through the
 * input map when there is one, while pad codes are copied straight into the slots. A
 * computer-driven machine skips the configuration and takes its masks from an input table.
 */
#include "Fenwold/vadad/VadadControls.h"

#include "Fenwold/flow/InputMap.h"
#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/blockFile.h"

#include <cstring>

namespace {

// Action indexes of the binding table.
enum Action : std::int32_t {
  // The order is the index into bindings[34] and resolved[34], ending with FREE_AIM at 33.
  // VadadControlSlot also has 34 entries but in another order (TURN_LEFT is 24 here, VC_TURN_LEFT
  // is 0), so an action must not index a mask.
  STRAFE_LEFT, STRAFE_RIGHT, MOVE_FORWARD, MOVE_BACKWARD, MANOEUVRE_ON, JUMP, BOOST, BRAKE, CYCLE_WEAPON,
  PLANE_CYCLE_WEAPON, TRANSFORM, AUTO_AIM_TOGGLE, SET_FIRST, SET_SECOND, SET_THIRD, SET_FOURTH,
  BARREL_ROLL_LEFT, BARREL_ROLL_RIGHT, DIVE, CLIMB, FIRE_PRIMARY, FIRE_SECONDARY, PLANE_FIRE_PRIMARY,
  PLANE_FIRE_SECONDARY, TURN_LEFT, TURN_RIGHT, AIM_UP, AIM_DOWN, PLANE_TURN_LEFT, PLANE_TURN_RIGHT,
  PLANE_AIM_UP, PLANE_AIM_DOWN, STRAFE_ON, FREE_AIM
};

// Id 3 gives 2, the single stick, and id 5 gives 5, keyboard and mouse; ids 0, 1, 2 and 4 give 1,
// 3, 0 and 4, which later code treats alike as twin stick.
constexpr std::int32_t STYLE_MAP[6] = {1, 3, 0, 2, 4, 5};
constexpr std::uint32_t NOTHING = 0x81000000u;  // the resolved "nothing assigned"

// A mask of no input for an action nothing is assigned to: the resolved "nothing" has a bit of
// the input map's second bank, which a written map (the direct-walk planner's, a driver's) can
// hold, and an unassigned action would then read as pushed.
std::uint32_t assigned(std::uint32_t resolved) { return resolved == NOTHING ? 0u : resolved; }

struct Named {
  const char* name;
  std::uint32_t value;
};

constexpr Named MOUSE_NAMES[] = {
    {"MOUSE_BUTTON_0", 0x20000000u}, {"MOUSE_BUTTON_1", 0x40000000u}, {"MOUSE_BUTTON_2", 0x01000000u}};

constexpr Named PAD_NAMES[] = {
    {"BUTTON_0", 0x1},         {"BUTTON_1", 0x2},          {"BUTTON_2", 0x4},        {"BUTTON_3", 0x8},
    {"BUTTON_4", 0x10},        {"BUTTON_5", 0x20},         {"BUTTON_6", 0x40},       {"BUTTON_7", 0x80},
    {"BUTTON_8", 0x100},       {"BUTTON_9", 0x200},        {"BUTTON_10", 0x400},     {"BUTTON_11", 0x800},
    {"BUTTON_12", 0x1000},     {"BUTTON_13", 0x2000},      {"BUTTON_14", 0x4000},    {"BUTTON_15", 0x800000},
    {"LSTICKLEFT", 0x8000},    {"LSTICKRIGHT", 0x10000},   {"LSTICKUP", 0x20000},    {"LSTICKDOWN", 0x40000},
    {"RSTICKLEFT", 0x80000},   {"RSTICKRIGHT", 0x100000},  {"RSTICKUP", 0x200000},   {"RSTICKDOWN", 0x400000},
};

struct ActionKey {
  const char* key;
  std::int32_t action;
};

// The keyboard-and-mouse block spells the turn-right key "TurnrRight".
constexpr ActionKey KEYBOARD_MOUSE_KEYS[] = {
    {"StrafeLeft", STRAFE_LEFT},       {"StrafeRight", STRAFE_RIGHT},
    {"MoveForward", MOVE_FORWARD},     {"MoveBackward", MOVE_BACKWARD},
    {"ManueovreOn", MANOEUVRE_ON},     {"Jump", JUMP},
    {"Boost", BOOST},                  {"Brake", BRAKE},
    {"CycleWeapon", CYCLE_WEAPON},     {"PlaneCycleWeapon", PLANE_CYCLE_WEAPON},
    {"TransForm", TRANSFORM},          {"AutoAimToggle", AUTO_AIM_TOGGLE},
    {"SetFirstPrimary", SET_FIRST},    {"SetSecondPrimary", SET_SECOND},
    {"SetThirdPrimary", SET_THIRD},    {"SetFourthPrimary", SET_FOURTH},
    {"BarrelRollLeft", BARREL_ROLL_LEFT}, {"BarrelRollRight", BARREL_ROLL_RIGHT},
    {"Climb", CLIMB},                  {"Dive", DIVE},
    {"FirePrimary", FIRE_PRIMARY},     {"FireSecondary", FIRE_SECONDARY},
    {"PlaneFirePrimary", PLANE_FIRE_PRIMARY}, {"PlaneFireSecondary", PLANE_FIRE_SECONDARY},
    {"TurnLeft", TURN_LEFT},           {"TurnrRight", TURN_RIGHT},
    {"AimUp", AIM_UP},                 {"AimDown", AIM_DOWN},
};

constexpr ActionKey PAD_KEYS[] = {
    {"TurnLeft", TURN_LEFT},           {"TurnRight", TURN_RIGHT},
    {"FreeAim", FREE_AIM},             {"MoveForward", MOVE_FORWARD},
    {"MoveBackward", MOVE_BACKWARD},   {"PlaneTurnLeft", PLANE_TURN_LEFT},
    {"PlaneTurnRight", PLANE_TURN_RIGHT}, {"PlaneAimUp", PLANE_AIM_UP},
    {"PlaneAimDown", PLANE_AIM_DOWN},  {"AimUp", AIM_UP},
    {"AimDown", AIM_DOWN},             {"ManueovreOn", MANOEUVRE_ON},
    {"BarrelRollLeft", BARREL_ROLL_LEFT}, {"BarrelRollRight", BARREL_ROLL_RIGHT},
    {"StrafeOn", STRAFE_ON},           {"StrafeLeft", STRAFE_LEFT},
    {"StrafeRight", STRAFE_RIGHT},     {"FirePrimary", FIRE_PRIMARY},
    {"FireSecondary", FIRE_SECONDARY}, {"PlaneFirePrimary", PLANE_FIRE_PRIMARY},
    {"PlaneFireSecondary", PLANE_FIRE_SECONDARY}, {"Jump", JUMP},
    {"Boost", BOOST},                  {"Brake", BRAKE},
    {"CycleWeapon", CYCLE_WEAPON},     {"PlaneCycleWeapon", PLANE_CYCLE_WEAPON},
    {"TransForm", TRANSFORM},          {"Dive", DIVE},
    {"Climb", CLIMB},                  {"SetFirstPrimary", SET_FIRST},
    {"SetSecondPrimary", SET_SECOND},  {"SetThirdPrimary", SET_THIRD},
    {"SetFourthPrimary", SET_FOURTH},
};

bool findNamed(const Named* table, std::size_t count, const char* name, std::uint32_t* value) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(table[i].name, name) == 0) {
      *value = table[i].value;
      return true;
    }
  }
  return false;
}

// Keyboard and mouse: a slot bound through the input map with its action bit.
struct KeyBit {
  std::int32_t slot, action;
  std::uint32_t bit;
};

// In the order the set-up binds them (a key shared by two actions gets both bits).
constexpr KeyBit KEY_BITS[] = {
    {VC_TURN_LEFT, TURN_LEFT, 0x00080000},       {VC_TURN_RIGHT, TURN_RIGHT, 0x00100000},
    {VC_AIM_UP, AIM_UP, 0x00200000},             {VC_AIM_DOWN, AIM_DOWN, 0x00400000},
    {VC_MOVE_FORWARD, MOVE_FORWARD, 0x1},        {VC_MOVE_BACKWARD, MOVE_BACKWARD, 0x2},
    {VC_STRAFE_LEFT, STRAFE_LEFT, 0x4},          {VC_STRAFE_RIGHT, STRAFE_RIGHT, 0x8},
    {VC_JUMP, JUMP, 0x10},                       {VC_BOOST, BOOST, 0x20},
    {VC_BRAKE, BRAKE, 0x40},                     {VC_CYCLE_WEAPON, CYCLE_WEAPON, 0x80},
    {VC_PLANE_CYCLE_WEAPON, PLANE_CYCLE_WEAPON, 0x100}, {VC_TRANSFORM, TRANSFORM, 0x200},
};
constexpr KeyBit SELECT_AND_MANOEUVRE_BITS[] = {
    {VC_SELECT_WEAPON_1, SET_FIRST, 0x800},           {VC_SELECT_WEAPON_2, SET_SECOND, 0x1000},
    {VC_SELECT_WEAPON_3, SET_THIRD, 0x2000},          {VC_SELECT_WEAPON_4, SET_FOURTH, 0x4000},
    {VC_MANOEUVRE_LEFT, BARREL_ROLL_LEFT, 0x00020000}, {VC_MANOEUVRE_RIGHT, BARREL_ROLL_RIGHT, 0x00040000},
    {VC_MANOEUVRE_UP, CLIMB, 0x00008000},             {VC_MANOEUVRE_DOWN, DIVE, 0x00010000},
};
constexpr KeyBit FIRE_BITS[] = {
    {VC_FIRE_PRIMARY, FIRE_PRIMARY, 0x00800000},             {VC_FIRE_SECONDARY, FIRE_SECONDARY, 0x20000000},
    {VC_PLANE_FIRE_PRIMARY, PLANE_FIRE_PRIMARY, 0x40000000}, {VC_PLANE_FIRE_SECONDARY, PLANE_FIRE_SECONDARY, 0x01000000},
};

// Mirrors the input map's key binding when there is no map: the slot is the same.
void vadadControlsBind(CInputMap* map, std::uint32_t* slot, std::uint32_t binding, std::uint32_t bit) {
  // This test comes first because NOTHING is above 255: without a map it would otherwise be stored
  // as if it were a mask.
  if (binding == NOTHING) {
    *slot = 0;
    return;
  }
  // Without a map a binding below 256 counts as a key and becomes its action bit, so key 57 for
  // VC_JUMP stores 0x10. Larger values, such as 0x20000000 for MOUSE_BUTTON_0, are already input
  // codes and are stored as they are.
  if (map) map->bindKey(slot, binding, bit);
  else *slot = binding < 256 ? bit : binding;
}

void fillKeyboardMouse(const std::uint32_t resolved[34], CInputMap* map, std::uint32_t* m) {
  // The four plane axes take fixed codes instead of resolved bindings, and none of the key tables
  // writes these slots.
  m[VC_PLANE_AIM_UP] = 0x08000000;
  m[VC_PLANE_AIM_DOWN] = 0x10000000;
  m[VC_PLANE_TURN_LEFT] = 0x02000000;
  m[VC_PLANE_TURN_RIGHT] = 0x04000000;
  for (const KeyBit& k : KEY_BITS) vadadControlsBind(map, &m[k.slot], resolved[k.action], k.bit);
  // NOTHING takes the early return, so the slot ends as 0 and the map gets no entry for 0x400.
  vadadControlsBind(map, &m[VC_AUTO_AIM_TOGGLE], NOTHING, 0x400);
  for (const KeyBit& k : SELECT_AND_MANOEUVRE_BITS) vadadControlsBind(map, &m[k.slot], resolved[k.action], k.bit);
  // Has to follow the loop above, which fills the four direction slots. MANOEUVRE_ON is not
  // consulted in this style; the union of the directions stands in for a modifier.
  m[VC_MANOEUVRE] = m[VC_MANOEUVRE_LEFT] | m[VC_MANOEUVRE_RIGHT] | m[VC_MANOEUVRE_UP] | m[VC_MANOEUVRE_DOWN];
  m[VC_FREE_AIM] = 0;
  m[VC_STRAFE] = m[VC_STRAFE_LEFT] | m[VC_STRAFE_RIGHT];
  for (const KeyBit& k : FIRE_BITS) vadadControlsBind(map, &m[k.slot], resolved[k.action], k.bit);
}

void fillSticks(bool singleStick, const std::uint32_t resolved[34], std::uint32_t* m) {
  std::uint32_t r[34];
  // The slots below read r, not resolved, so an unassigned action ends as 0 and the queries skip
  // the map for it.
  for (std::int32_t i = 0; i < 34; ++i) r[i] = assigned(resolved[i]);
  m[VC_TURN_LEFT] = r[TURN_LEFT];
  m[VC_TURN_RIGHT] = r[TURN_RIGHT];
  m[VC_FREE_AIM] = r[FREE_AIM];
  m[VC_FIRE_PRIMARY] = r[FIRE_PRIMARY];
  m[VC_FIRE_SECONDARY] = r[FIRE_SECONDARY];
  m[VC_PLANE_FIRE_PRIMARY] = r[PLANE_FIRE_PRIMARY];
  m[VC_PLANE_FIRE_SECONDARY] = r[PLANE_FIRE_SECONDARY];
  m[VC_MOVE_FORWARD] = r[MOVE_FORWARD];
  m[VC_MOVE_BACKWARD] = r[MOVE_BACKWARD];
  m[VC_PLANE_AIM_UP] = r[PLANE_AIM_UP];
  m[VC_PLANE_AIM_DOWN] = r[PLANE_AIM_DOWN];
  m[VC_PLANE_TURN_LEFT] = r[PLANE_TURN_LEFT];
  m[VC_PLANE_TURN_RIGHT] = r[PLANE_TURN_RIGHT];
  m[VC_MANOEUVRE] = r[MANOEUVRE_ON];
  // The stick that steers the plane also gives the manoeuvre direction, and only VC_MANOEUVRE
  // tells the two apart. These copies must come after the plane slots above are set.
  m[VC_MANOEUVRE_LEFT] = m[VC_PLANE_TURN_LEFT];
  m[VC_MANOEUVRE_RIGHT] = m[VC_PLANE_TURN_RIGHT];
  m[VC_MANOEUVRE_UP] = m[VC_PLANE_AIM_UP];
  m[VC_MANOEUVRE_DOWN] = m[VC_PLANE_AIM_DOWN];
  m[VC_JUMP] = r[JUMP];
  m[VC_BOOST] = r[BOOST];
  m[VC_BRAKE] = r[BRAKE];
  m[VC_CYCLE_WEAPON] = r[CYCLE_WEAPON];
  m[VC_PLANE_CYCLE_WEAPON] = r[PLANE_CYCLE_WEAPON];
  m[VC_TRANSFORM] = r[TRANSFORM];
  // Needs SET_FIRST to SET_FOURTH and the four selection slots to stay consecutive and in the same
  // order in both enums.
  for (std::int32_t i = 0; i < 4; ++i) m[VC_SELECT_WEAPON_1 + i] = r[SET_FIRST + i];
  if (singleStick) {
    // One stick serves for turning and strafing: both slot pairs carry the same masks, and the
    // STRAFE_ON button in VC_STRAFE is what a caller can tell them apart by.
    m[VC_STRAFE_LEFT] = m[VC_TURN_LEFT];
    m[VC_STRAFE_RIGHT] = m[VC_TURN_RIGHT];
    m[VC_STRAFE] = r[STRAFE_ON];
    m[VC_AIM_UP] = r[PLANE_AIM_UP];
    m[VC_AIM_DOWN] = r[PLANE_AIM_DOWN];
  } else {
    m[VC_STRAFE_LEFT] = r[STRAFE_LEFT];
    m[VC_STRAFE_RIGHT] = r[STRAFE_RIGHT];
    m[VC_STRAFE] = m[VC_STRAFE_LEFT] | m[VC_STRAFE_RIGHT];
    m[VC_AIM_UP] = r[AIM_UP];
    m[VC_AIM_DOWN] = r[AIM_DOWN];
    m[VC_AUTO_AIM_TOGGLE] = r[AUTO_AIM_TOGGLE];
  }
}

}  // namespace

std::int32_t mapControlStyleId(std::int32_t id, bool report) {
  const bool valid = id >= 0 && id < 6;
  if (report) ASSERT_TEXT(valid, "joystyleID < 6");
  // The same test guards the table index whether or not report is set, so a negative id never
  // reaches STYLE_MAP.
  return valid ? STYLE_MAP[id] : VADAD_STYLE_KEYBOARD_MOUSE;
}

bool controlConfigValue(const char* name, std::int32_t kind, std::uint32_t* code) {
  if (!name || !code) return false;
  // Only kind 1 reads the pad table; any other kind, not just -1, tries the key names and then the
  // mouse names.
  if (kind == 1) return findNamed(PAD_NAMES, sizeof PAD_NAMES / sizeof PAD_NAMES[0], name, code);
  DWORD key = 0;
  if (lookupKeyCode(name, &key)) {
    *code = key;
    return true;
  }
  return findNamed(MOUSE_NAMES, sizeof MOUSE_NAMES / sizeof MOUSE_NAMES[0], name, code);
}

bool readControlConfigKey(CBlock* block, const char* action, std::uint32_t* binding, std::int32_t kind) {
  if (!block || !binding) return false;
  char value[256] = {};
  if (!block->parseString(action, value, sizeof value)) return false;
  std::uint32_t code = 0;
  if (!controlConfigValue(value, kind, &code)) return false;
  *binding = code;
  return true;
}

void readControlConfigBlock(CBlock* first, std::int32_t mappedStyle, std::uint32_t bindings[34]) {
  // Without a block the table keeps what the caller put in it, so defaults have to be in place
  // before the call.
  if (!first) return;
  // mappedStyle is the value after mapControlStyleId(), not the raw id: raw 2 maps to 0 and so
  // reads TwinStick.
  const char* family = mappedStyle == VADAD_STYLE_KEYBOARD_MOUSE ? "KeyboardMouse"
                       : mappedStyle == 2                         ? "SingleStick"
                                                                  : "TwinStick";
  CBlock* block = nullptr;
  if (!first->findSubBlock(family, &block) || !block) return;
  if (mappedStyle == VADAD_STYLE_KEYBOARD_MOUSE) {
    for (const ActionKey& k : KEYBOARD_MOUSE_KEYS) readControlConfigKey(block, k.key, &bindings[k.action], -1);
  } else {
    for (const ActionKey& k : PAD_KEYS) readControlConfigKey(block, k.key, &bindings[k.action], 1);
  }
}

void fillVadadControls(std::int32_t mappedStyle, const std::uint32_t resolved[34], CInputMap* map,
                       CVadadControls* controls, std::int32_t* brainStyle) {
  // Bindings made again replace the ones before: a key let go of must not press its old action.
  if (map) map->clearKeyBindings();
  if (mappedStyle == VADAD_STYLE_KEYBOARD_MOUSE) {
    *brainStyle = VADAD_STYLE_KEYBOARD_MOUSE;
    fillKeyboardMouse(resolved, map, controls->mask);
  } else {
    // The brain's numbers differ from the mapped ones: mapped 2 becomes brain style 1, while
    // mapped 1 is twin stick and becomes 0. Feeding brainStyle back in as mappedStyle would
    // therefore turn a single stick into a twin stick.
    const bool single = mappedStyle == 2;
    *brainStyle = single ? VADAD_STYLE_SINGLE_STICK : VADAD_STYLE_TWIN_STICK;
    fillSticks(single, resolved, controls->mask);
  }
}

void fillDrivenControls(const std::uint32_t* inputTable, std::uint32_t fireEntry, CVadadControls* controls,
                        std::int32_t* brainStyle) {
  *brainStyle = VADAD_STYLE_SINGLE_STICK;
  std::uint32_t* m = controls->mask;
  // Cleared first because only five slots are set below and the record may hold masks from an
  // earlier set-up.
  for (std::int32_t slot = 0; slot < VC_SLOTS; ++slot) m[slot] = 0;
  m[VC_TURN_LEFT] = inputTable[CInputMap::LSTICK_LEFT];
  m[VC_TURN_RIGHT] = inputTable[CInputMap::LSTICK_RIGHT];
  m[VC_MOVE_FORWARD] = inputTable[CInputMap::LSTICK_UP];
  m[VC_MOVE_BACKWARD] = inputTable[CInputMap::LSTICK_DOWN];
  // The caller must pass a fireEntry that lies inside inputTable.
  m[VC_FIRE_PRIMARY] = inputTable[fireEntry];
}
