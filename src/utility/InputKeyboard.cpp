/*
 * Reads the system keyboard through one DirectInput 7 device kept in file-level state, both as an
 * immediate 256-style key array and as a queue of buffered records. keyboardInit has to succeed
 * first; it sets the data format, the cooperative level and the record buffer, and any failed step
 * goes through keyboardShutdown. The buffered readers share takeBufferedRecords, which empties the
 * device queue into s_pBuffer, so records taken by one reader are gone for the next. Failed reads
 * try to acquire the device again, since DirectInput drops a foreground device when its window
 * loses focus.
 */
#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/InputShared.h"

#include <cstring>
#include <new>
#include <utility>

bool keyboardDisabled = false;

namespace {

IDirectInput7A* s_pDirectInput = nullptr;
// True only when the interface was created here; a caller's interface is dropped at shut-down
// without a Release.
bool s_ownsDirectInput = false;
IDirectInputDevice7A* s_pKeyboard = nullptr;
// Length of s_pBuffer in records, and 0 whenever there is no buffer; freeBuffer keeps the two in
// step.
DWORD s_bufferCount = 0;
DIDEVICEOBJECTDATA* s_pBuffer = nullptr;
// Key state kept between keyboardIsKeyDown calls, so a call without refresh answers from the last
// read.
BYTE s_keyArray[KEYBOARD_KEYS] = {};

void freeBuffer() {
  delete[] s_pBuffer;
  s_pBuffer = nullptr;
  s_bufferCount = 0;
}

}  // namespace

namespace input_detail {

// Only a lost input or another program's priority is worth repeating; any other error ends the
// loop at once. With 10 retries Acquire runs at most 11 times. SUCCEEDED also accepts S_FALSE,
// which means the device was already acquired.
bool reacquire(IDirectInputDevice7A* device) {
  HRESULT result = device->Acquire();
  for (int retry = 0; retry < REACQUIRE_RETRIES && (result == DIERR_INPUTLOST || result == DIERR_OTHERAPPHASPRIO);
       ++retry) {
    result = device->Acquire();
  }
  return SUCCEEDED(result);
}

}  // namespace input_detail

bool keyboardInit(HWND window, int bufferSize, IDirectInput7A* directInput) {
  // A second start would lose the first device and interface.
  if (s_pKeyboard != nullptr || s_pDirectInput != nullptr) keyboardShutdown();

  if (!input_detail::useOrCreateDirectInput(window, directInput, s_pDirectInput, s_ownsDirectInput)) {
    keyboardShutdown();
    return false;
  }

  // A failure part-way releases what was created, so nothing leaks and a
  // later shut-down has nothing left to release.
  void* device = nullptr;
  if (FAILED(s_pDirectInput->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, &device, nullptr))) {
    keyboardShutdown();
    return false;
  }
  // Stored before the set-up calls below, because keyboardSetBufferSize refuses to work while
  // s_pKeyboard is null and keyboardShutdown releases the device through it.
  s_pKeyboard = static_cast<IDirectInputDevice7A*>(device);
  if (FAILED(s_pKeyboard->SetDataFormat(&c_dfDIKeyboard)) ||
      FAILED(s_pKeyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY)) ||
      !keyboardSetBufferSize(bufferSize)) {
    keyboardShutdown();
    return false;
  }
  keyboardDisabled = false;
  return true;
}

bool keyboardSetBufferSize(int count) {
  if (keyboardDisabled || count <= 0 || s_pKeyboard == nullptr) return false;
  // The old buffer goes first, so a failure further down leaves none at all and buffered reads
  // then report no records.
  freeBuffer();
  s_pBuffer = new (std::nothrow) DIDEVICEOBJECTDATA[count];
  if (s_pBuffer == nullptr) return false;
  s_bufferCount = static_cast<DWORD>(count);

  DIPROPDWORD property{};
  property.diph.dwSize = sizeof(DIPROPDWORD);
  property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
  // DirectInput requires dwObj to be 0 when dwHow is DIPH_DEVICE, as the property then applies to
  // the whole device.
  property.diph.dwObj = 0;
  property.diph.dwHow = DIPH_DEVICE;
  property.dwData = s_bufferCount;
  if (FAILED(s_pKeyboard->SetProperty(DIPROP_BUFFERSIZE, &property.diph))) {
    freeBuffer();
    return false;
  }
  return true;
}

bool keyboardGetState(BYTE keys[KEYBOARD_KEYS]) {
  if (keyboardDisabled) return false;
  // Without a device this counts as success and leaves keys untouched, so the caller must have
  // filled the array beforehand.
  if (s_pKeyboard == nullptr) return true;
  ASSERT(keys != nullptr);
  if (keys == nullptr) return false;
  if (FAILED(s_pKeyboard->GetDeviceState(KEYBOARD_KEYS, keys))) {
    // No stale key may look held after a failed read.
    std::memset(keys, 0, KEYBOARD_KEYS);
    // The result is not needed: this call fails either way, and a regained device serves the next
    // read.
    input_detail::reacquire(s_pKeyboard);
    return false;
  }
  return true;
}

bool keyboardIsKeyDown(int code, bool refresh) {
  if (keyboardDisabled) return false;
  if (refresh && s_pKeyboard != nullptr) {
    if (FAILED(s_pKeyboard->GetDeviceState(KEYBOARD_KEYS, s_keyArray))) {
      std::memset(s_keyArray, 0, sizeof(s_keyArray));
      // When the device is regained the call goes on with the cleared array rather than reading
      // the state again.
      if (!input_detail::reacquire(s_pKeyboard)) return false;
    }
  }
  if (code < 0 || code >= KEYBOARD_KEYS) return false;
  if (s_keyArray[code] & 0x80) return true;
  keyboardReadBuffer(s_keyArray);
  return false;
}

namespace {

// Takes the records buffered since the last read into s_pBuffer, oldest first; false (no
// records) when the device cannot be read.
bool takeBufferedRecords(DWORD* count) {
  *count = 0;
  if (keyboardDisabled || s_bufferCount == 0 || s_pKeyboard == nullptr || s_pBuffer == nullptr) return false;
  for (int attempt = 0; attempt <= input_detail::REACQUIRE_RETRIES; ++attempt) {
    // Set anew for each attempt, because GetDeviceData takes the capacity in this variable and
    // overwrites it with the number of records delivered.
    DWORD taken = s_bufferCount;
    const HRESULT result = s_pKeyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), s_pBuffer, &taken, 0);
    // DI_BUFFEROVERFLOW is a success code: some records were lost, but those delivered are valid.
    if (result == DI_OK || result == DI_BUFFEROVERFLOW) {
      *count = taken > s_bufferCount ? s_bufferCount : taken;
      return true;
    }
    // The records of a failed read are never used; after a re-acquire the
    // read is simply tried again.
    s_pKeyboard->Acquire();
  }
  return false;
}

// With the keyboard data format dwOfs is the DIK code, and bit 0x80 of dwData is set for a press
// and clear for a release. The range check lets callers index their key arrays with dwOfs.
bool isKeyPress(const DIDEVICEOBJECTDATA& record) {
  return record.dwOfs < KEYBOARD_KEYS && (record.dwData & 0x80) != 0;
}

}  // namespace

bool keyboardReadBuffer(BYTE keys[KEYBOARD_KEYS]) {
  if (keys == nullptr) return false;
  DWORD count = 0;
  if (!takeBufferedRecords(&count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const DIDEVICEOBJECTDATA& record = s_pBuffer[i];
    // Presses only; a key already shown as down keeps its byte.
    if (isKeyPress(record) && (keys[record.dwOfs] & 0x80) == 0) keys[record.dwOfs] = static_cast<BYTE>(record.dwData);
  }
  return true;
}

// Lists each pressed key once, at its first press. Records of press 30, press 48, release 30,
// press 30 give codes {30, 48} and return 2. Because no key repeats, codes cannot receive more
// than KEYBOARD_KEYS entries.
int keyboardReadPressOrder(BYTE codes[KEYBOARD_KEYS]) {
  if (codes == nullptr) return 0;
  DWORD count = 0;
  if (!takeBufferedRecords(&count)) return 0;
  bool listed[KEYBOARD_KEYS] = {};
  int presses = 0;
  for (DWORD i = 0; i < count; ++i) {
    const DIDEVICEOBJECTDATA& record = s_pBuffer[i];
    if (!isKeyPress(record) || std::exchange(listed[record.dwOfs], true)) continue;
    codes[presses++] = static_cast<BYTE>(record.dwOfs);
  }
  return presses;
}

bool keyboardReadSnapshot(BYTE keys[KEYBOARD_KEYS]) {
  if (keys == nullptr) return false;
  // Needed even before a successful read, since keyboardGetState returns true without writing when
  // there is no device.
  std::memset(keys, 0, KEYBOARD_KEYS);
  if (!keyboardGetState(keys)) {
    std::memset(keys, 0, KEYBOARD_KEYS);
    return false;
  }
  // Adds keys pressed and already released since the last buffered read, which the immediate state
  // no longer shows. Its result is ignored because the immediate state is valid without it.
  keyboardReadBuffer(keys);
  return true;
}

bool keyboardDiscardBuffer() {
  if (keyboardDisabled || s_bufferCount == 0 || s_pKeyboard == nullptr) return false;
  DWORD count = INFINITE;  // no records wanted: every buffered one is dropped
  const HRESULT result = s_pKeyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0);
  return result == DI_OK || result == DI_BUFFEROVERFLOW;
}

bool keyboardAcquire() {
  if (keyboardDisabled || s_pKeyboard == nullptr) return false;
  s_pKeyboard->Acquire();
  return true;
}

bool keyboardUnacquire() {
  if (keyboardDisabled || s_pKeyboard == nullptr) return false;
  s_pKeyboard->Unacquire();
  return true;
}

void keyboardShutdown() {
  freeBuffer();
  if (s_pKeyboard != nullptr) {
    s_pKeyboard->Unacquire();
    input_detail::releaseInterface(s_pKeyboard);
  }
  // Comes after the device's release, and only for an interface created here.
  if (s_ownsDirectInput) input_detail::releaseInterface(s_pDirectInput);
  s_pDirectInput = nullptr;
  s_ownsDirectInput = false;
  std::memset(s_keyArray, 0, sizeof(s_keyArray));
}

// Lends the pointer without AddRef, and gives null before a start or after shut-down. Devices
// built on it, such as the mouse in inputInit, should be shut down before the keyboard.
IDirectInput7A* keyboardDirectInput() { return s_pDirectInput; }
