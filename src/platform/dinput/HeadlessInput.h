#pragma once
// A back end without hardware: a keyboard and a mouse are attached from the
// start, pads are attached by script, and every key press, mouse move, axis,
// hat and button change is an event posted by a test (or a demo driver).
#include "platform/dinput/InputBackend.h"

#include <deque>
#include <vector>

namespace platform::dinput {

class HeadlessInput final : public InputBackend {
 public:
  static constexpr std::uint32_t kKeyboardId = 1;
  static constexpr std::uint32_t kMouseId = 2;

  HeadlessInput();

  // Back to a fresh state: keyboard and mouse attached, no pads, focus held,
  // nothing pending, every device willing to be acquired.
  void reset();

  // Keyboard (DirectInput scan codes).
  void pressKey(int code);
  void releaseKey(int code);
  void tapKey(int code);  // a press and a release before anyone reads

  // Mouse.
  void moveMouse(int dx, int dy, int wheel = 0);
  void setMouseButton(int button, bool down);

  // Pads: attach returns the pad number (0, 1, ...), or -1 past kMaxPads.
  static constexpr int kMaxPads = 8;
  int attachPad(const std::string& instanceName, const std::string& productName, int axes = 8,
                int buttons = 16, int hats = 1);
  void detachPad(int pad);
  std::uint32_t padDeviceId(int pad) const;
  void setPadAxis(int pad, int axis, std::int32_t raw);  // kAxisRawMin .. kAxisRawMax
  void setPadHat(int pad, int hat, std::int32_t directions);
  void setPadButton(int pad, int button, bool down);

  // Device loss and acquisition.
  void loseDevice(std::uint32_t device);
  // Every later acquire of the device gets this verdict until set back to Granted.
  void setAcquireVerdict(std::uint32_t device, AcquireVerdict verdict);
  // Losing the focus posts FocusLost; foreground devices are then refused.
  void setFocus(bool focus);
  int acquireRequests(std::uint32_t device) const;

  // The motor levels the last rumble call gave a pad, and how many calls it had.
  struct RumbleRecord {
    float left = 0.0f;
    float right = 0.0f;
    int calls = 0;
  };
  RumbleRecord padRumble(int pad) const;

  // InputBackend.
  int deviceCount() const override;
  const BackendDevice* deviceAt(int position) const override;
  bool pollEvent(BackendEvent& event) override;
  bool hasFocus() const override { return focus_; }
  AcquireVerdict acquire(std::uint32_t device, bool exclusive) override;
  void unacquire(std::uint32_t device) override;
  void rumble(std::uint32_t device, float left, float right) override;

 private:
  struct Slot {
    BackendDevice device;
    RumbleRecord rumble{};
    AcquireVerdict verdict = AcquireVerdict::Granted;
    int acquireRequests = 0;
    bool attached = true;
  };
  Slot* find(std::uint32_t id);
  const Slot* find(std::uint32_t id) const;
  Slot* padSlot(int pad);
  void post(BackendEventType type, std::uint32_t device, std::uint32_t index, std::int32_t value);

  std::vector<Slot> slots_;   // keyboard, mouse, then pads in attach order
  std::vector<int> padSlots_; // slot position of each pad number
  std::deque<BackendEvent> pending_;
  bool focus_ = true;
};

// The headless back end that DirectInput uses unless another one is set.
HeadlessInput& headlessInput();

}  // namespace platform::dinput
