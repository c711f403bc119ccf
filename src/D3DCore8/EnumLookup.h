#pragma once
// Look-ups by position in the enumerated tree that the device wrapper's callers name
// adapters, devices, modes and formats by.
#include "DXSetup8/DXSetup.h"

#include <cstdint>

// The index-th item of a list; null for a negative index or one past the end.
template <class T>
T* nth(const ListMngr<T>& list, std::int32_t index) {
  if (index < 0) return nullptr;
  T* item = list.Head;
  for (std::int32_t i = 0; item && i < index; ++i) item = item->Next;
  return item;
}

// The device-th device of the adapter-th adapter, or null.
inline Device* enumeratedDevice(std::int32_t adapter, std::int32_t device) {
  Adapter* a = nth(DXSetup.Adapters, adapter);
  return a ? nth(a->Devices, device) : nullptr;
}

// The mode-th mode of that device, or null.
inline Mode* enumeratedMode(std::int32_t adapter, std::int32_t device, std::int32_t mode) {
  Device* d = enumeratedDevice(adapter, device);
  return d ? nth(d->Modes, mode) : nullptr;
}
