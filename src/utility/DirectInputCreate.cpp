#include "utility/InputDevices.h"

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
  created->Release();
  return result;
}
