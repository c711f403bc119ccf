/*
 * Obtains DirectInput 7 interfaces through COM and settles who owns them: an input module either
 * borrows the interface it is given or gets a new one, and the owns flag records which.
 */
#include "utility/InputDevices.h"
#include "utility/InputShared.h"

HRESULT createDirectInput(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  IDirectInput7W* created = nullptr;
  HRESULT result = CoCreateInstance(CLSID_DirectInput, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput7W,
                                    reinterpret_cast<void**>(&created));
  if (FAILED(result)) return result;
  result = created->QueryInterface(riid, out);
  if (FAILED(result)) {
    created->Release();
    return result;
  }
  // Both faces are one object: initialising through the first initialises
  // the interface handed out.
  result = created->Initialize(instance, version);
  // Drops only the wide reference. The one QueryInterface added keeps the object alive for the
  // caller, even when Initialize failed.
  created->Release();
  return result;
}

namespace input_detail {

bool useOrCreateDirectInput(HWND window, IDirectInput7A* given, IDirectInput7A*& slot, bool& owns) {
  if (given != nullptr) {
    slot = given;
    owns = false;
    return true;
  }
  void* created = nullptr;
  const HRESULT result = createDirectInput(instanceOfWindow(window), DIRECTINPUT_VERSION, IID_IDirectInput7A, &created);
  // Stored on failure too, since a failed Initialize still leaves an object that the slot's owner
  // has to release.
  slot = static_cast<IDirectInput7A*>(created);
  owns = true;
  return SUCCEEDED(result);
}

}  // namespace input_detail
