#pragma once
// Hands the back end's events to every DirectInput device that reads the same
// hardware, and answers questions that span devices (exclusive ownership,
// event sequence numbers).
#include "platform/dinput/InputBackend.h"

#include <vector>

namespace platform::dinput {

class DirectInputDevice;

class DeviceHub {
 public:
  static DeviceHub& instance();

  void attach(DirectInputDevice* device);
  void detach(DirectInputDevice* device);

  // Drains the back end's queue; every device call does this first so that
  // what it reports is current.
  void pump();

  // Whether another device object holds this hardware in exclusive mode.
  bool heldExclusivelyByOther(std::uint32_t hardware, const DirectInputDevice* asking) const;

  DWORD nextSequence() { return ++sequence_; }

 private:
  std::vector<DirectInputDevice*> devices_;
  DWORD sequence_ = 0;
};

// Finds an attached device of the current back end by its instance id.
const BackendDevice* findBackendDevice(REFGUID instance);

}  // namespace platform::dinput
