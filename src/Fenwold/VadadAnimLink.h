#pragma once
// ===========================================================================================
// The holder between the motion object and the animation control of the player machine:
// the motion object's animation requests and per-frame update pass through here, and the
// animation events set its four flag bytes. Requests and updates do nothing until the
// animation control of the player machine is built.
// ===========================================================================================
#include <cstdint>

class CVadadMotion;
class CAnimInstance;

class CVadadAnimLink {
 public:
  using EventCallback = void (*)(void* context, std::int32_t eventId);

  CVadadAnimLink(CVadadMotion* motion, CAnimInstance* legs, CAnimInstance* torso, EventCallback callback);
  void destroy() {}
  bool update() { return true; }
  // Identifier 0 to 14; only identifier 10 can answer true.
  bool request(std::int32_t /*id*/) { return false; }

  CVadadMotion* motion;
  CAnimInstance* legs;
  CAnimInstance* torso;
  EventCallback callback;
  std::uint8_t flags[4] = {0, 0, 0, 0};  // first, second, two transformation bytes
};
