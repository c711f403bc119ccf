#pragma once
// DirectInput's hardware from SDL: the keyboard by scan code, the mouse's relative motion,
// wheel and eight buttons, and up to four pads through SDL's game-controller API (its
// mapping database, extended by SDL_GAMECONTROLLERCONFIG) reported as joysticks.
//
// Pad layout, as DirectInput reports a pad of this kind: axes X and Y the left stick, Z the
// two triggers together (the left one towards the minimum, the right one towards the
// maximum, centred when both rest), Rx and Ry
// the right stick; the d-pad is point-of-view hat 0; buttons A, B, X, Y, left and right
// shoulder, back, start, left and right stick, guide, misc and the four paddles.
#include "platform/dinput/InputBackend.h"
#include "platform/sdl/SdlEventPump.h"

#include <SDL2/SDL_gamecontroller.h>

#include <deque>
#include <memory>
#include <vector>

namespace platform::sdl {

class SdlInput final : public dinput::InputBackend, public EventSink {
 public:
  static constexpr std::uint32_t kKeyboardId = 1;
  static constexpr std::uint32_t kMouseId = 2;
  static constexpr int kMaxPads = 4;
  static constexpr int kPadAxes = 5;
  static constexpr int kPadButtons = 16;

  // SDL's game-controller subsystem must be running. Opens the pads already attached.
  SdlInput();
  ~SdlInput() override;

  // dinput::InputBackend. The device list follows hot-plugging as of the last pump; asking
  // for the count pumps first, so an enumeration sees what is attached now.
  int deviceCount() const override;
  const dinput::BackendDevice* deviceAt(int position) const override;
  bool pollEvent(dinput::BackendEvent& event) override;
  bool hasFocus() const override { return focus_; }
  dinput::AcquireVerdict acquire(std::uint32_t device, bool exclusive) override;
  void unacquire(std::uint32_t device) override;
  // Pads that report motors get the levels for a short while, renewed by every frame's call,
  // so that a stalled game does not leave them running.
  void rumble(std::uint32_t device, float left, float right) override;

  // EventSink.
  void handle(const SDL_Event& event) override;

  bool relativeMouse() const { return relativeMouse_; }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    dinput::BackendDevice device;
    std::int32_t hat = 0;
    std::int32_t leftTrigger = 0, rightTrigger = 0;
  };
  void openPad(int deviceIndex);
  void closePad(SDL_JoystickID instance);
  Pad* padOf(SDL_JoystickID instance);
  void padAxis(Pad& pad, int sdlAxis, std::int32_t value);
  void padButton(Pad& pad, int sdlButton, bool down);
  void post(dinput::BackendEventType type, std::uint32_t device, std::uint32_t index, std::int32_t value);
  void rebuildList();

  std::vector<std::unique_ptr<Pad>> pads_;  // in attach order
  std::vector<dinput::BackendDevice> list_;  // keyboard, mouse, then the pads
  std::deque<dinput::BackendEvent> pending_;
  std::uint32_t nextPadId_ = 16;
  bool focus_ = true;
  bool relativeMouse_ = false;
};

}  // namespace platform::sdl
