/*
 * Implements ID3DXBuffer as a heap object around a zero-filled byte vector, which deletes itself
 * when its last reference is released.
 */
#include "platform/d3dx8/D3DX8.h"

#include <vector>

namespace {

class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(DWORD size) : bytes_(size, 0) {}
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }
  void* GetBufferPointer() override { return bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  // Starts at one: the caller of D3DXCreateBuffer owns that reference and gives it up through
  // Release.
  ULONG refs_ = 1;
  std::vector<BYTE> bytes_;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, LPD3DXBUFFER* buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = new Buffer(size);
  return D3D_OK;
}
