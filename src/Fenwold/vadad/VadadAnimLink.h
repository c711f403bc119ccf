#pragma once
// ===========================================================================================
// The holder between the motion object and the animation control of the player machine: it
// creates and destroys the control (over the motion object's legs and torso instances and
// the two anim-state scripts of its mech data), forwards the per-frame update, turns the
// machine's movement into walk and strafe cycle speeds, and maps the motion object's
// animation requests (0 to 14) onto the control. The motion object's animation-event handler
// sets the four flag bytes.
// ===========================================================================================
#include <cstdint>
#include <memory>

class CVadadMotion;
class CAnimInstance;
class CAnimAccess;
class CVadadAnimControl;

class CVadadAnimLink {
 public:
  using EventCallback = void (*)(void* context, std::int32_t eventId);
  enum MoveClass : std::int32_t { MOVE_STRAFE_ONE = 0, MOVE_STRAFE_OTHER = 1, MOVE_FORWARD = 2, MOVE_BACKWARD = 3, MOVE_STILL = 4 };

  // Over the motion object's boned instances (either may be none: its channel then plays nothing).
  CVadadAnimLink(CVadadMotion* motion, CAnimInstance* torso, CAnimInstance* legs, EventCallback callback);
  // Over channels the caller keeps alive (scripted channels of the tests).
  CVadadAnimLink(CVadadMotion* motion, CAnimAccess* torso, CAnimAccess* legs, EventCallback callback);
  ~CVadadAnimLink();

  void destroy();
  std::int32_t update();
  // Identifier 0 to 14; only identifier 10 answers, with the legs' acceptance of its call.
  bool request(std::int32_t id);
  MoveClass classifyMove() const;
  void updateWalkSpeed();

  CVadadAnimControl* control() const { return animControl.get(); }

  CVadadMotion* motion;
  EventCallback callback;
  std::uint8_t flags[4] = {0, 0, 0, 0};  // first, second, two transformation bytes

 private:
  void createControl(CAnimAccess* torso, CAnimAccess* legs);
  bool altGait() const;

  std::unique_ptr<CAnimAccess> ownedTorso, ownedLegs;
  std::unique_ptr<CVadadAnimControl> animControl;
};
