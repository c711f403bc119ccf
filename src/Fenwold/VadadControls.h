#pragma once
// CVadadControls: the action masks a player machine tests its player's input map with, one
// per slot, built by its brain from the player's control style (twin stick, single stick,
// keyboard and mouse) and the resolved action bindings. The functions below are the brain's
// control set-up without the brain, so that tests and the fuzz target reach them directly.
//
//   std::int32_t style = mapControlStyleId(link.PlayerControlStyle[n], true);   // 0, 1 or 5 after fill
//   fillVadadControls(style, proj->resolvedBindings, &inputMap, &controls, &brainStyle);
#include <cstdint>

class CBlock;
class CInputMap;

enum VadadControlSlot : std::int32_t {
  VC_TURN_LEFT, VC_TURN_RIGHT, VC_FREE_AIM, VC_STRAFE, VC_STRAFE_LEFT, VC_STRAFE_RIGHT,
  VC_FIRE_PRIMARY, VC_FIRE_SECONDARY, VC_PLANE_FIRE_PRIMARY, VC_PLANE_FIRE_SECONDARY,
  VC_MOVE_FORWARD, VC_MOVE_BACKWARD, VC_PLANE_AIM_UP, VC_PLANE_AIM_DOWN, VC_PLANE_TURN_LEFT,
  VC_PLANE_TURN_RIGHT, VC_AIM_UP, VC_AIM_DOWN, VC_MANOEUVRE, VC_MANOEUVRE_LEFT, VC_MANOEUVRE_RIGHT,
  VC_MANOEUVRE_UP, VC_MANOEUVRE_DOWN, VC_JUMP, VC_BOOST, VC_BRAKE, VC_CYCLE_WEAPON,
  VC_PLANE_CYCLE_WEAPON, VC_TRANSFORM, VC_AUTO_AIM_TOGGLE, VC_SELECT_WEAPON_1, VC_SELECT_WEAPON_2,
  VC_SELECT_WEAPON_3, VC_SELECT_WEAPON_4,
  VC_SLOTS
};

struct CVadadControls {
  std::uint32_t mask[VC_SLOTS] = {};  // 0 matches nothing
  std::uint8_t freeAimDisabled = 0;   // set by the brain's update: 1 in the twin-stick style
};

// Brain control styles after the set-up.
constexpr std::int32_t VADAD_STYLE_TWIN_STICK = 0;
constexpr std::int32_t VADAD_STYLE_SINGLE_STICK = 1;
constexpr std::int32_t VADAD_STYLE_KEYBOARD_MOUSE = 5;

// The value of a control style id (0..5) through {1, 3, 0, 2, 4, 5}: 5 keyboard and mouse,
// 2 single stick, others twin stick. An id outside 0..5 comes from the player's settings
// file: it is taken as 5, reported ("joystyleID < 6") when report is set.
std::int32_t mapControlStyleId(std::int32_t id, bool report);

// A value of data\ControlConfig.txt as an input-map code: kind -1 a key name or
// "MOUSE_BUTTON_0".."2", kind 1 a pad name ("BUTTON_0".."15", "LSTICKLEFT", ...). False
// for a name of neither table.
bool controlConfigValue(const char* name, std::int32_t kind, std::uint32_t* code);
// Every key of the style family's sub-block of the file's first block into bindings (34
// input-map codes by action); absent keys and unknown values leave their entry.
void readControlConfigBlock(CBlock* first, std::int32_t mappedStyle, std::uint32_t bindings[34]);
// One key of a style block into its entry; true when it was written.
bool readControlConfigKey(CBlock* block, const char* action, std::uint32_t* binding, std::int32_t kind);

// The masks of a mapped style from the resolved bindings; in the keyboard-and-mouse style
// keyboard bindings join the input map's key table (map may be null: the slots are the
// same, no key entry is written). brainStyle gets 0, 1 or 5.
void fillVadadControls(std::int32_t mappedStyle, const std::uint32_t resolved[34], CInputMap* map,
                       CVadadControls* controls, std::int32_t* brainStyle);
