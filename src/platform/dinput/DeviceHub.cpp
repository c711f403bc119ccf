/*
 * Routes back-end events to the registered device objects and answers lookups that span devices.
 * Devices register raw pointers in their constructor and remove them in their destructor, so the
 * hub owns none of them.
 */
#include "platform/dinput/DeviceHub.h"

#include "platform/dinput/DirectInputDevice.h"

#include <algorithm>

namespace platform::dinput {

DeviceHub& DeviceHub::instance() {
  static DeviceHub hub;
  return hub;
}

void DeviceHub::attach(DirectInputDevice* device) { devices_.push_back(device); }

void DeviceHub::detach(DirectInputDevice* device) {
  devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

// Loss of focus goes to every device, while other events go only to those with the matching
// hardware id. Several objects may share one id and each gets the event. The handlers must not
// attach or detach devices, which would invalidate the loop over devices_.
void DeviceHub::pump() {
  InputBackend& backend = currentInputBackend();
  BackendEvent event;
  while (backend.pollEvent(event)) {
    for (DirectInputDevice* device : devices_) {
      if (event.type == BackendEventType::FocusLost) {
        device->loseFocus();
      } else if (device->hardwareId() == event.device) {
        if (event.type == BackendEventType::Lost) {
          device->loseInput();
        } else {
          device->deliver(event);
        }
      }
    }
  }
}

bool DeviceHub::heldExclusivelyByOther(std::uint32_t hardware, const DirectInputDevice* asking) const {
  for (const DirectInputDevice* device : devices_) {
    if (device != asking && device->hardwareId() == hardware && device->isAcquiredExclusively()) return true;
  }
  return false;
}

const BackendDevice* findBackendDevice(REFGUID instance) {
  InputBackend& backend = currentInputBackend();
  for (int i = 0; i < backend.deviceCount(); ++i) {
    const BackendDevice* device = backend.deviceAt(i);
    if (device != nullptr && device->instanceGuid == instance) return device;
  }
  return nullptr;
}

}  // namespace platform::dinput
