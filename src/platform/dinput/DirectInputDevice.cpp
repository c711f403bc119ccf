/*
 * Implements one DirectInput device on top of the back end. Calls that acquire or read first pump
 * the hub, which feeds events back through deliver, loseInput and loseFocus; the reads then use
 * the stored state or the event buffer. An object's index n is shared by objects_, shapes_,
 * motion_ and the mapping's offsets, so these must stay the same length and order. A data format
 * must be set before Acquire, and format, cooperative level and buffer size can change only while
 * the device is not acquired.
 */
#include "platform/dinput/DirectInputDevice.h"

#include "platform/dinput/DeviceHub.h"

#include <cstdio>
#include <cstring>

namespace platform::dinput {

namespace {

bool isAbsoluteAxis(const DeviceObject& object) { return (DIDFT_GETTYPE(object.type) & DIDFT_ABSAXIS) != 0; }
bool isRelativeAxis(const DeviceObject& object) { return (DIDFT_GETTYPE(object.type) & DIDFT_RELAXIS) != 0; }

void copyName(char* out, const std::string& name) { std::snprintf(out, MAX_PATH, "%s", name.c_str()); }

}  // namespace

// The caller's dwSize is saved across the clearing and put back, so the caller must have set it
// beforehand. Names are cut to MAX_PATH - 1 characters.
void fillDeviceInstance(const BackendDevice& hardware, DIDEVICEINSTANCEA& out) {
  const DWORD size = out.dwSize;
  std::memset(&out, 0, sizeof(out));
  out.dwSize = size;
  out.guidInstance = hardware.instanceGuid;
  out.guidProduct = hardware.productGuid;
  out.dwDevType = deviceTypeWord(hardware.type);
  copyName(out.tszInstanceName, hardware.instanceName);
  copyName(out.tszProductName, hardware.productName);
  if (hardware.type == BackendDeviceType::Joystick) {
    out.wUsagePage = 0x01;  // generic desktop
    out.wUsage = 0x05;      // game pad
  }
}

DirectInputDevice::DirectInputDevice(IUnknown* owner, const BackendDevice& hardware)
    : owner_(owner), hardware_(hardware), objects_(deviceObjectsFor(hardware)) {
  // The device holds a reference on its owner until the destructor releases it, so the owner
  // outlives it.
  owner_->AddRef();
  shapes_.resize(objects_.size());
  motion_.assign(objects_.size(), 0);
  // From here on a pump can reach this object, so it comes after the per-object arrays are sized.
  DeviceHub::instance().attach(this);
}

DirectInputDevice::~DirectInputDevice() {
  if (acquired_) currentInputBackend().unacquire(hardware_.id);
  // The hub keeps a raw pointer, so it must be removed before the members go away, or the next
  // pump would use a dead object.
  DeviceHub::instance().detach(this);
  owner_->Release();
}

HRESULT DirectInputDevice::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The device ids listed here all give the same pointer, since one interface serves them. The
  // wide device id is not among them and gets E_NOINTERFACE.
  if (riid == IID_IUnknown || riid == IID_IDirectInputDeviceA || riid == IID_IDirectInputDevice2A ||
      riid == IID_IDirectInputDevice7A) {
    *object = static_cast<IDirectInputDevice7A*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DirectInputDevice::AddRef() { return addReference(); }

ULONG DirectInputDevice::Release() { return releaseReference(); }

HRESULT DirectInputDevice::GetCapabilities(LPDIDEVCAPS caps) {
  if (caps == nullptr || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
  std::memset(caps, 0, sizeof(*caps));
  caps->dwSize = sizeof(DIDEVCAPS);
  caps->dwFlags = DIDC_ATTACHED;
  caps->dwDevType = deviceTypeWord(hardware_.type);
  for (const DeviceObject& object : objects_) {
    const DWORD kind = DIDFT_GETTYPE(object.type);
    // DIDFT_AXIS covers both axis bits and DIDFT_BUTTON both button bits, so relative and absolute
    // axes are counted together, and keys count as buttons.
    if (kind & DIDFT_AXIS) ++caps->dwAxes;
    if (kind & DIDFT_BUTTON) ++caps->dwButtons;
    if (kind & DIDFT_POV) ++caps->dwPOVs;
  }
  return DI_OK;
}

HRESULT DirectInputDevice::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) {
  if (callback == nullptr) return DIERR_INVALIDPARAM;
  // Only the kind byte of flags filters; 0 lists everything.
  const DWORD wanted = DIDFT_GETTYPE(flags);
  for (int n = 0; n < static_cast<int>(objects_.size()); ++n) {
    if (wanted != 0 && (DIDFT_GETTYPE(objects_[n].type) & wanted) == 0) continue;
    DIDEVICEOBJECTINSTANCEA instance;
    // The record lives on the stack for one callback, so a callback that wants to keep it must
    // copy it.
    fillObjectInstance(n, instance);
    if (callback(&instance, ref) == DIENUM_STOP) break;
  }
  return DI_OK;
}

// Turns a property header into the indices of the absolute axes it addresses. Naming the whole
// device selects all of them, so a setter changes each one while a getter reports the first.
// Relative axes have no range or dead zone, so a mouse gives DIERR_UNSUPPORTED. On success the
// list is not empty, which GetProperty relies on when it takes front().
HRESULT DirectInputDevice::resolveAxes(const DIPROPHEADER& header, std::vector<int>& axes) const {
  axes.clear();
  if (header.dwHow == DIPH_DEVICE) {
    if (header.dwObj != 0) return DIERR_INVALIDPARAM;
    for (int n = 0; n < static_cast<int>(objects_.size()); ++n) {
      if (isAbsoluteAxis(objects_[n])) axes.push_back(n);
    }
    return axes.empty() ? DIERR_UNSUPPORTED : DI_OK;
  }
  if (header.dwHow != DIPH_BYOFFSET && header.dwHow != DIPH_BYID) return DIERR_INVALIDPARAM;
  const int n = findByHow(header.dwObj, header.dwHow);
  if (n < 0) return DIERR_OBJECTNOTFOUND;
  if (!isAbsoluteAxis(objects_[n])) return DIERR_UNSUPPORTED;
  axes.push_back(n);
  return DI_OK;
}

// Offsets are those of the caller's format, so a lookup by offset finds nothing until one is set.
// An id must equal the whole type word: the second pad axis is 0x0102, and 0x0100 alone does not
// match.
int DirectInputDevice::findByHow(DWORD obj, DWORD how) const {
  for (int n = 0; n < static_cast<int>(objects_.size()); ++n) {
    if (how == DIPH_BYOFFSET && formatSet_ && mapping_.offsetOf[n] == obj) return n;
    if (how == DIPH_BYID && objects_[n].type == obj) return n;
  }
  return -1;
}

HRESULT DirectInputDevice::GetProperty(REFGUID property, LPDIPROPHEADER header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  if (property == DIPROP_BUFFERSIZE) {
    if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
    reinterpret_cast<DIPROPDWORD*>(header)->dwData = bufferSize_;
    return DI_OK;
  }
  const bool range = property == DIPROP_RANGE;
  if (!range && property != DIPROP_DEADZONE && property != DIPROP_SATURATION) return DIERR_UNSUPPORTED;
  // The size check must precede the casts below, because the header is only the start of a larger
  // record: 20 bytes for a DWORD property, 24 for a range.
  if (header->dwSize != (range ? sizeof(DIPROPRANGE) : sizeof(DIPROPDWORD))) return DIERR_INVALIDPARAM;
  std::vector<int> axes;
  const HRESULT found = resolveAxes(*header, axes);
  if (FAILED(found)) return found;
  const AxisShape& shape = shapes_[axes.front()];
  if (range) {
    auto* out = reinterpret_cast<DIPROPRANGE*>(header);
    out->lMin = shape.min;
    out->lMax = shape.max;
  } else {
    reinterpret_cast<DIPROPDWORD*>(header)->dwData =
        property == DIPROP_DEADZONE ? shape.deadZone : shape.saturation;
  }
  return DI_OK;
}

HRESULT DirectInputDevice::SetProperty(REFGUID property, LPCDIPROPHEADER header) {
  if (header == nullptr || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
  if (property == DIPROP_BUFFERSIZE) {
    if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
      return DIERR_INVALIDPARAM;
    }
    if (acquired_) return DIERR_ACQUIRED;
    bufferSize_ = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    while (buffer_.size() > bufferSize_) buffer_.pop_front();
    return DI_OK;
  }
  // A range may be changed while acquired. GetDeviceState shapes the raw axis value at each read
  // and so uses the new range at once, while records already buffered keep the values they were
  // given on arrival.
  if (property == DIPROP_RANGE) {
    if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
    const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
    std::vector<int> axes;
    const HRESULT found = resolveAxes(*header, axes);
    if (FAILED(found)) return found;
    for (int n : axes) {
      shapes_[n].min = range->lMin;
      shapes_[n].max = range->lMax;
    }
    return DI_OK;
  }
  if (property == DIPROP_DEADZONE || property == DIPROP_SATURATION) {
    if (header->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
    const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    // Both values use DirectInput's scale of 0 to 10000, where 10000 is the full travel of the
    // axis, so 2500 means a quarter.
    if (value > 10000) return DIERR_INVALIDPARAM;
    std::vector<int> axes;
    const HRESULT found = resolveAxes(*header, axes);
    if (FAILED(found)) return found;
    for (int n : axes) (property == DIPROP_DEADZONE ? shapes_[n].deadZone : shapes_[n].saturation) = value;
    return DI_OK;
  }
  return DIERR_UNSUPPORTED;
}

HRESULT DirectInputDevice::Acquire() {
  DeviceHub& hub = DeviceHub::instance();
  // Pending focus and loss events are handled first, so the checks below see the present state and
  // a device just lost can be acquired again in this call.
  hub.pump();
  if (!formatSet_) return DIERR_INVALIDPARAM;
  // A repeated Acquire keeps the buffer and the gathered motion, since it returns before they are
  // reset.
  if (acquired_) return DI_NOEFFECT;
  InputBackend& backend = currentInputBackend();
  const bool exclusive = (cooperation_ & DISCL_EXCLUSIVE) != 0;
  if ((cooperation_ & DISCL_FOREGROUND) != 0 && !backend.hasFocus()) return DIERR_OTHERAPPHASPRIO;
  // The hub is asked about other device objects in this program; the back end then gives its own
  // verdict on the hardware.
  if (exclusive && hub.heldExclusivelyByOther(hardware_.id, this)) return DIERR_OTHERAPPHASPRIO;
  switch (backend.acquire(hardware_.id, exclusive)) {
    case AcquireVerdict::Granted:
      break;
    case AcquireVerdict::OtherOwner:
      return DIERR_OTHERAPPHASPRIO;
    case AcquireVerdict::Unavailable:
      return DIERR_INPUTLOST;
  }
  acquired_ = true;
  lost_ = false;
  // Motion and records from before this point are thrown away, so the first read starts from zero
  // movement. Key, button, hat and absolute axis states are kept, so a key already held shows as
  // down.
  motion_.assign(objects_.size(), 0);
  dropBuffer();
  return DI_OK;
}

HRESULT DirectInputDevice::Unacquire() {
  // Clearing the flag even when not acquired cancels an unreported loss, so the next read says not
  // acquired rather than input lost.
  lost_ = false;
  if (!acquired_) return DI_NOEFFECT;
  acquired_ = false;
  dropBuffer();
  currentInputBackend().unacquire(hardware_.id);
  return DI_OK;
}

// A loss is reported once: the first call after it returns DIERR_INPUTLOST and clears the flag,
// later ones return DIERR_NOTACQUIRED until Acquire succeeds. Calling this therefore changes
// state, and each method should call it only once.
HRESULT DirectInputDevice::readiness() {
  if (lost_) {
    lost_ = false;
    return DIERR_INPUTLOST;
  }
  return acquired_ ? DI_OK : DIERR_NOTACQUIRED;
}

// Reading a relative axis uses up its motion, so this must be called once per object and snapshot.
// Events of +3 and +4 give 7 on the first read and 0 on the next.
DWORD DirectInputDevice::currentValue(int n) {
  const DeviceObject& object = objects_[n];
  switch (object.source) {
    case BackendEventType::Key:
      return keys_[object.index & 0xFF];
    case BackendEventType::Button:
      return buttons_[object.index];
    case BackendEventType::Axis:
      if (isRelativeAxis(object)) {
        const LONG motion = motion_[n];
        motion_[n] = 0;
        return static_cast<DWORD>(motion);
      }
      return static_cast<DWORD>(shapeAxis(axes_[object.index], shapes_[n]));
    case BackendEventType::Hat:
      return povFromHat(hats_[object.index]);
    default:
      return 0;
  }
}

HRESULT DirectInputDevice::GetDeviceState(DWORD size, LPVOID data) {
  DeviceHub::instance().pump();
  if (data == nullptr) return DIERR_INVALIDPARAM;
  const HRESULT ready = readiness();
  if (FAILED(ready)) return ready;
  if (size != mapping_.dataSize) return DIERR_INVALIDPARAM;
  auto* bytes = static_cast<BYTE*>(data);
  // Clearing first gives slots with no object a defined value; the empty hat slots are then set to
  // centred, since 0 would mean north.
  std::memset(bytes, 0, size);
  const DWORD centred = 0xFFFFFFFFu;
  for (DWORD offset : mapping_.emptyPovs) std::memcpy(bytes + offset, &centred, 4);
  for (int n = 0; n < static_cast<int>(objects_.size()); ++n) {
    const DWORD offset = mapping_.offsetOf[n];
    if (offset == kUnmapped) continue;
    const DWORD value = currentValue(n);
    // Keys and buttons fill one byte, 0x80 when down and 0 when up; axes and hats fill four.
    if (objectDataSize(objects_[n].type) == 1) {
      bytes[offset] = static_cast<BYTE>(value);
    } else {
      std::memcpy(bytes + offset, &value, 4);
    }
  }
  return DI_OK;
}

HRESULT DirectInputDevice::GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD inOut,
                                         DWORD flags) {
  DeviceHub::instance().pump();
  if (inOut == nullptr || recordSize != sizeof(DIDEVICEOBJECTDATA)) return DIERR_INVALIDPARAM;
  const HRESULT ready = readiness();
  if (FAILED(ready)) return ready;
  if (bufferSize_ == 0) return DIERR_NOTBUFFERED;
  // The smaller of the caller's room and the waiting records: room for 10 with 4 waiting gives 4,
  // and the count is written back through inOut. With a null records pointer nothing is copied,
  // but without the peek flag the counted records are still removed, which lets a caller flush the
  // buffer.
  DWORD count = *inOut < buffer_.size() ? *inOut : static_cast<DWORD>(buffer_.size());
  if (records != nullptr) {
    for (DWORD i = 0; i < count; ++i) records[i] = buffer_[i];
  }
  const bool peek = (flags & DIGDD_PEEK) != 0;
  // The overflow result is a success code, so the records returned with it are valid. The flag is
  // read before it is cleared, and a peek leaves it set for the next call.
  const HRESULT result = overflowed_ ? DI_BUFFEROVERFLOW : DI_OK;
  if (!peek) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + count);
    overflowed_ = false;
  }
  *inOut = count;
  return result;
}

HRESULT DirectInputDevice::SetDataFormat(LPCDIDATAFORMAT format) {
  if (format == nullptr) return DIERR_INVALIDPARAM;
  // Buffered records carry offsets of the current format, so the format must not change while
  // records can be gathered.
  if (acquired_) return DIERR_ACQUIRED;
  // Mapping into a local means a refused format leaves the earlier one in force.
  FormatMapping mapping;
  if (!mapDataFormat(*format, objects_, mapping)) return DIERR_INVALIDPARAM;
  mapping_ = std::move(mapping);
  formatSet_ = true;
  return DI_OK;
}

HRESULT DirectInputDevice::SetEventNotification(HANDLE /*event*/) { return DIERR_UNSUPPORTED; }

// Exactly one flag of each pair is needed: exclusive with foreground (0x5) passes, while exclusive
// with nonexclusive (0x3) lacks a focus choice and is refused. Foreground also needs a window.
// Acquire and loseFocus later act on the stored flags.
HRESULT DirectInputDevice::SetCooperativeLevel(HWND window, DWORD flags) {
  if (acquired_) return DIERR_ACQUIRED;
  const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
  const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
  if (sharing == 0 || sharing == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) return DIERR_INVALIDPARAM;
  if (focus == 0 || focus == (DISCL_FOREGROUND | DISCL_BACKGROUND)) return DIERR_INVALIDPARAM;
  if (window == nullptr && focus == DISCL_FOREGROUND) return DIERR_INVALIDPARAM;
  // The system keeps its own hold on the keyboard in the background.
  if (hardware_.type == BackendDeviceType::Keyboard && sharing == DISCL_EXCLUSIVE && focus == DISCL_BACKGROUND) {
    return DIERR_UNSUPPORTED;
  }
  cooperation_ = flags;
  window_ = window;
  return DI_OK;
}

// Before a format is set, and for objects the format leaves out, callers see the offset in the
// device's standard record instead.
DWORD DirectInputDevice::reportedOffset(int n) const {
  if (formatSet_ && mapping_.offsetOf[n] != kUnmapped) return mapping_.offsetOf[n];
  return objects_[n].nativeOffset;
}

void DirectInputDevice::fillObjectInstance(int n, DIDEVICEOBJECTINSTANCEA& out) const {
  const DeviceObject& object = objects_[n];
  // EnumObjects passes an uninitialised record, so every field is cleared and dwSize is set here
  // rather than kept from the caller.
  std::memset(&out, 0, sizeof(out));
  out.dwSize = sizeof(out);
  out.guidType = *object.guidType;
  out.dwOfs = reportedOffset(n);
  out.dwType = object.type;
  out.dwFlags = object.flags;
  std::snprintf(out.tszName, MAX_PATH, "%s", object.name);
}

HRESULT DirectInputDevice::GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA object, DWORD obj, DWORD how) {
  if (object == nullptr || object->dwSize != sizeof(DIDEVICEOBJECTINSTANCEA)) return DIERR_INVALIDPARAM;
  if (how != DIPH_BYOFFSET && how != DIPH_BYID) return DIERR_INVALIDPARAM;
  const int n = findByHow(obj, how);
  if (n < 0) return DIERR_OBJECTNOTFOUND;
  fillObjectInstance(n, *object);
  return DI_OK;
}

HRESULT DirectInputDevice::GetDeviceInfo(LPDIDEVICEINSTANCEA instance) {
  if (instance == nullptr || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
  fillDeviceInstance(hardware_, *instance);
  return DI_OK;
}

HRESULT DirectInputDevice::Poll() {
  DeviceHub::instance().pump();
  const HRESULT ready = readiness();
  if (FAILED(ready)) return ready;
  // Events arrive as they happen, so there is nothing to fetch.
  return DI_NOEFFECT;
}

int DirectInputDevice::findObject(BackendEventType source, std::uint32_t index) const {
  for (int n = 0; n < static_cast<int>(objects_.size()); ++n) {
    if (objects_[n].source == source && objects_[n].index == index) return n;
  }
  return -1;
}

// Called by the hub during a pump. It updates the stored state first and then, if the device is
// acquired, buffered and the object is mapped, adds a record.
void DirectInputDevice::deliver(const BackendEvent& event) {
  const int n = findObject(event.type, event.index);
  // An event for an object this device does not list stops here, before its index can reach the
  // state arrays.
  if (n < 0) return;
  const DeviceObject& object = objects_[n];
  DWORD data = 0;
  switch (event.type) {
    case BackendEventType::Key:
      keys_[event.index & 0xFF] = event.value != 0 ? 0x80 : 0;
      data = keys_[event.index & 0xFF];
      break;
    case BackendEventType::Button:
      buttons_[event.index] = event.value != 0 ? 0x80 : 0;
      data = buttons_[event.index];
      break;
    case BackendEventType::Axis:
      if (isRelativeAxis(object)) {
        // Relative motion adds up only while acquired, whereas the other states are followed all
        // the time so that they are current when Acquire succeeds.
        if (acquired_) motion_[n] += event.value;
        data = static_cast<DWORD>(event.value);
      } else {
        axes_[event.index] = event.value;
        // The raw value is stored and only the record gets the shaped one, so a later change of
        // range still works from the unshaped position.
        data = static_cast<DWORD>(shapeAxis(event.value, shapes_[n]));
      }
      break;
    case BackendEventType::Hat:
      hats_[event.index] = event.value;
      data = povFromHat(event.value);
      break;
    default:
      return;
  }
  if (!acquired_ || bufferSize_ == 0 || !formatSet_ || mapping_.offsetOf[n] == kUnmapped) return;
  // A full buffer keeps the newest events: the oldest record makes room.
  if (buffer_.size() >= bufferSize_) {
    buffer_.pop_front();
    overflowed_ = true;
  }
  // The sequence number comes from the hub and is shared by all devices, so a caller can merge the
  // records of a keyboard and a mouse in order even when their time stamps are equal.
  buffer_.push_back(DIDEVICEOBJECTDATA{mapping_.offsetOf[n], data, event.timeMs, DeviceHub::instance().nextSequence()});
}

// Does nothing unless acquired, so a device the program gave up itself does not later report lost
// input. Buffered records are dropped, and the program must call Acquire again.
void DirectInputDevice::loseInput() {
  if (!acquired_) return;
  acquired_ = false;
  lost_ = true;
  dropBuffer();
  currentInputBackend().unacquire(hardware_.id);
}

// Background devices keep their acquisition and go on receiving events when focus is lost.
void DirectInputDevice::loseFocus() {
  if ((cooperation_ & DISCL_FOREGROUND) != 0) loseInput();
}

// The overflow flag goes with the records, so a fresh acquisition does not report an overflow from
// the previous one.
void DirectInputDevice::dropBuffer() {
  buffer_.clear();
  overflowed_ = false;
}

}  // namespace platform::dinput
