#pragma once
// The button: an invisible element that carries a menu entry's nine event lists (Select,
// Deselect, Press, Left, Right, LeftT, RightT, Up, Down). Navigation lists pass over
// disabled buttons: a Goto to a disabled button follows that button's own list for the
// same direction instead. Each event may be inhibited; an inhibited Press plays the error
// sample.
#include "FrontEnd/FrontEnd.h"

constexpr std::int32_t FE_BUTTON_EVENTS = 9;
constexpr std::int32_t FE_MAX_TARGET_HOPS = 100;

class frontendelement_button : public frontendelement {
 public:
  void Load(CBlock* block, std::int32_t pass) override;
  void SetState(std::int32_t state) override;
  void Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
               std::int32_t flag) override;
  bool Supported(std::int32_t code) override { return (code >= FE_SELECT && code <= FE_DOWN) || code == FE_CLONE; }

  void SetEventInhibit(std::int32_t event, bool inhibit);
  // Retargets every Goto and Switch of the event's list to a button of this screen; true
  // when at least one changed.
  bool SetGotoTarget(std::int32_t event, std::int32_t destination);
  // The first enabled button the list's Gotos lead to: its index; -1 when the list has no
  // Goto or Switch (or is no navigation list); -2 when every target is disabled (or the
  // walk passes 100 hops, as a cycle of disabled buttons would).
  std::int32_t FindEnabledTarget(const FECommandList& list) const;
  const FECommandList& List(std::int32_t event) const { return Event[event]; }

  FECommandList Event[FE_BUTTON_EVENTS];
  bool EventInhibit[FE_BUTTON_EVENTS] = {};
  bool Disabled = false;
  std::int32_t ErrorSample = -1;
};

// Reads a mapping list ("inmap", "outmap"): up to 16 integers, "disable" for -1 and "leave"
// for -2; an absent key gives an empty list.
void ParseMapList(frontendelement* element, CBlock* block, const char* key, std::vector<std::int32_t>* out);
// A value through a mapping list: entry v + 1 where the list has one, else v.
std::int32_t MapThrough(const std::vector<std::int32_t>& map, std::int32_t value);
