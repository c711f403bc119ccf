#pragma once
// CVadadControlRecord (also CVadadControls): the action masks a player machine tests its
// player's input map with, one per slot, built by its brain from the player's control style
// (twin stick, single stick, keyboard and mouse) and the resolved action bindings. The functions below are the brain's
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

// The brain's action-code record: one input-map code per slot, and the queries that turn the
// player's input map into signed axes (the negative slot first; up to 500) and yes/no
// answers. The queries keep no state: they read the record and the input map of this step.
// Each query is named after the slot it reads; the slots are the enum above.
struct CVadadControlRecord {
  std::uint32_t mask[VC_SLOTS] = {};  // 0 matches nothing
  std::uint8_t freeAimDisabled = 0;   // set by the brain's update: 1 in the twin-stick style

  // (x * 0.002)^2 * 500: full deflection 500 stays 500, half deflection 250 gives 125.
  static float responseCurve(float x);

  float value(const CInputMap& map, std::int32_t slot) const;
  bool held(const CInputMap& map, std::int32_t slot) const;
  bool pressed(const CInputMap& map, std::int32_t slot) const;

  // Axes: -f(negative slot) when that is above 1e-6, else f(positive slot).
  float curvedAxis0(const CInputMap& map) const;   // turn left / right, response curve
  float linearAxis4(const CInputMap& map) const;   // strafe left / right, raw
  float linearAxis10(const CInputMap& map) const;  // move forward / backward, raw
  float curvedAxis16(const CInputMap& map) const;  // aim up / down, response curve
  // Plane aim up / down and plane turn left / right: a deflection of 380 already gives 500.
  float stickAxis12(const CInputMap& map) const;
  float stickAxis14(const CInputMap& map) const;

  bool held24(const CInputMap& map) const { return held(map, VC_BOOST); }
  bool held25(const CInputMap& map) const { return held(map, VC_BRAKE); }
  bool held3(const CInputMap& map) const { return held(map, VC_STRAFE); }
  bool pressed26(const CInputMap& map) const { return pressed(map, VC_CYCLE_WEAPON); }
  bool pressed27(const CInputMap& map) const { return pressed(map, VC_PLANE_CYCLE_WEAPON); }
  bool pressed28(const CInputMap& map) const { return pressed(map, VC_TRANSFORM); }
  bool pressed30(const CInputMap& map) const { return pressed(map, VC_SELECT_WEAPON_1); }
  bool pressed31(const CInputMap& map) const { return pressed(map, VC_SELECT_WEAPON_2); }
  bool pressed32(const CInputMap& map) const { return pressed(map, VC_SELECT_WEAPON_3); }
  bool pressed33(const CInputMap& map) const { return pressed(map, VC_SELECT_WEAPON_4); }
  bool active6(const CInputMap& map) const { return active(map, VC_FIRE_PRIMARY); }
  bool active7(const CInputMap& map) const { return active(map, VC_FIRE_SECONDARY); }
  bool active8(const CInputMap& map) const { return active(map, VC_PLANE_FIRE_PRIMARY); }
  bool active9(const CInputMap& map) const { return active(map, VC_PLANE_FIRE_SECONDARY); }
  bool active23(const CInputMap& map) const { return active(map, VC_JUMP); }

  // A selection pressed, or an analog selection pushed past 450.
  bool anySelection(const CInputMap& map) const;
  // False while freeAimDisabled; else slot 2 held with a value above 51.
  bool forwardFirm(const CInputMap& map) const;
  // The manoeuvre direction (19 left, 20 right, 21 up, 22 down) held beyond 400 with slot 18
  // held or pressed in the same step.
  bool combo19(const CInputMap& map) const { return combo(map, VC_MANOEUVRE_LEFT); }
  bool combo20(const CInputMap& map) const { return combo(map, VC_MANOEUVRE_RIGHT); }
  bool combo21(const CInputMap& map) const { return combo(map, VC_MANOEUVRE_UP); }
  bool combo22(const CInputMap& map) const { return combo(map, VC_MANOEUVRE_DOWN); }
  // Slot 10 or 11 above 0.
  bool anyPositive10(const CInputMap& map) const;
  // False while bit 0x20 of the first bank is held; else slots 10 and 11 both below 25.
  bool bothBelow25(const CInputMap& map) const;

 private:
  bool active(const CInputMap& map, std::int32_t slot) const { return pressed(map, slot) || held(map, slot); }
  bool combo(const CInputMap& map, std::int32_t slot) const;
};
// The name the controls set-up and its callers have always used for the record.
using CVadadControls = CVadadControlRecord;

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

// The masks of a machine that a program drives by writing an input map (a computer-driven
// walker): the single-stick style over the pad's left stick, X turning and Y walking, and the
// one pad button the driver presses to fire its primary weapon (fireEntry of the map's input
// table). Nothing else is bound: a driver never strafes, jumps, transforms or changes weapons.
// brainStyle gets the single-stick style.
void fillDrivenControls(const std::uint32_t* inputTable, std::uint32_t fireEntry, CVadadControls* controls,
                        std::int32_t* brainStyle);
