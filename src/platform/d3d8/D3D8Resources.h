#pragma once
// The resources of the Direct3D 8 front: textures, cube textures, surfaces, vertex and
// index buffers. All live in system memory whatever their pool; the pool still decides
// the rules (default-pool resources block Reset, default-pool textures cannot be locked
// unless dynamic).
#include "platform/d3d8/D3D8.h"

#include <memory>
#include <vector>

namespace d3d8 {

class Device;

// The answer of every front object to QueryInterface: it hands out no other interface.
HRESULT noInterface(void** object);

// Full mip chain length of a width x height surface, down to 1 x 1.
UINT fullLevelCount(UINT width, UINT height);

// Whether a rectangle is non-empty and lies inside a width x height surface.
bool rectInside(const RECT& rect, UINT width, UINT height);

// Reference counting shared by every resource. Public references are the application's;
// binds are the device's (bound textures, streams, indices). A resource released by the
// application while still bound lives on until unbound but no longer holds its device.
class ResourceBase {
 public:
  ResourceBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage);
  virtual ~ResourceBase();
  ResourceBase(const ResourceBase&) = delete;
  ResourceBase& operator=(const ResourceBase&) = delete;

  ULONG addPublicRef();
  ULONG releasePublicRef();
  void bind() { ++binds_; }
  void unbind();
  ULONG publicRefs() const { return refs_; }
  virtual bool isLocked() const = 0;

  Device* device() const { return device_; }
  D3DRESOURCETYPE resourceType() const { return type_; }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  // GetDevice of the resource and of every surface view over it.
  HRESULT getDevice(IDirect3DDevice8** device);

 protected:
  DWORD swapPriority(DWORD priority);
  DWORD priority() const { return priority_; }

 private:
  Device* device_;
  D3DRESOURCETYPE type_;
  D3DPOOL pool_;
  DWORD usage_;
  ULONG refs_ = 1;
  ULONG binds_ = 0;
  DWORD priority_ = 0;
};

// The memory of one surface: a texture level, a cube face level or an image surface.
struct Level {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0;
  UINT height = 0;
  INT pitch = 0;
  std::vector<BYTE> bytes;
  bool locked = false;
  UINT face = 0;   // where the level sits in its texture (cube face, mip level)
  UINT index = 0;
  RECT lockedRect{};  // of the lock held, for the change sent on unlock
  DWORD lockFlags = 0;

  void allocate(D3DFORMAT format, UINT width, UINT height);
  UINT size() const { return static_cast<UINT>(bytes.size()); }
};

// An IDirect3DSurface8 over a Level; its references are those of its owner.
class SurfaceView final : public IDirect3DSurface8 {
 public:
  SurfaceView(ResourceBase* owner, Level* level) : owner_(owner), level_(level) {}
  HRESULT QueryInterface(REFIID, void** object) override { return noInterface(object); }
  ULONG AddRef() override { return owner_->addPublicRef(); }
  ULONG Release() override { return owner_->releasePublicRef(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Level& level() { return *level_; }
  ResourceBase& owner() { return *owner_; }

 private:
  ResourceBase* owner_;
  Level* level_;
};

class ImageSurface final : public ResourceBase {
 public:
  ImageSurface(Device* device, D3DFORMAT format, UINT width, UINT height);
  bool isLocked() const override { return level_.locked; }
  IDirect3DSurface8* surface() { return &view_; }

 private:
  Level level_;
  SurfaceView view_;
};

class Texture final : public IDirect3DTexture8, public ResourceBase {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT QueryInterface(REFIID, void** object) override { return noInterface(object); }
  ULONG AddRef() override { return addPublicRef(); }
  ULONG Release() override { return releasePublicRef(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return getDevice(device); }
  DWORD SetPriority(DWORD priority) override { return swapPriority(priority); }
  DWORD GetPriority() override { return priority(); }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT* rect) override;
  bool isLocked() const override;

  Level& level(UINT index) { return *levels_[index]; }

 private:
  std::vector<std::unique_ptr<Level>> levels_;
  std::vector<std::unique_ptr<SurfaceView>> views_;
  DWORD lod_ = 0;
};

class CubeTexture final : public IDirect3DCubeTexture8, public ResourceBase {
 public:
  CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT QueryInterface(REFIID, void** object) override { return noInterface(object); }
  ULONG AddRef() override { return addPublicRef(); }
  ULONG Release() override { return releasePublicRef(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return getDevice(device); }
  DWORD SetPriority(DWORD priority) override { return swapPriority(priority); }
  DWORD GetPriority() override { return priority(); }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return lod_; }
  DWORD GetLevelCount() override { return levelCount_; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) override;
  bool isLocked() const override;

  Level& level(UINT face, UINT index) { return *levels_[face * levelCount_ + index]; }

 private:
  UINT levelCount_;
  std::vector<std::unique_ptr<Level>> levels_;  // face-major
  std::vector<std::unique_ptr<SurfaceView>> views_;
  DWORD lod_ = 0;
};

// Vertex and index buffers share their rules.
class BufferMemory {
 public:
  explicit BufferMemory(UINT length);
  HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  // Unlocks and tells the owner's device which bytes the lock exposed.
  HRESULT unlock(ResourceBase& owner);
  bool locked() const { return locked_; }
  const BYTE* data() const { return bytes_.data(); }
  UINT length() const { return static_cast<UINT>(bytes_.size()); }

 private:
  std::vector<BYTE> bytes_;
  bool locked_ = false;
  UINT lockOffset_ = 0, lockSize_ = 0;
  DWORD lockFlags_ = 0;
};

class VertexBuffer final : public IDirect3DVertexBuffer8, public ResourceBase {
 public:
  // The address stands for the class in implementationTag().
  static inline const char kTag = 0;
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  HRESULT QueryInterface(REFIID, void** object) override { return noInterface(object); }
  ULONG AddRef() override { return addPublicRef(); }
  ULONG Release() override { return releasePublicRef(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return getDevice(device); }
  DWORD SetPriority(DWORD priority) override { return swapPriority(priority); }
  DWORD GetPriority() override { return priority(); }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override { return memory_.lock(offset, size, data, flags); }
  HRESULT Unlock() override { return memory_.unlock(*this); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  bool isLocked() const override { return memory_.locked(); }
  const BufferMemory& memory() const { return memory_; }

 private:
  BufferMemory memory_;
  DWORD fvf_;
};

class IndexBuffer final : public IDirect3DIndexBuffer8, public ResourceBase {
 public:
  // The address stands for the class in implementationTag().
  static inline const char kTag = 0;
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT QueryInterface(REFIID, void** object) override { return noInterface(object); }
  ULONG AddRef() override { return addPublicRef(); }
  ULONG Release() override { return releasePublicRef(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return getDevice(device); }
  DWORD SetPriority(DWORD priority) override { return swapPriority(priority); }
  DWORD GetPriority() override { return priority(); }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override { return memory_.lock(offset, size, data, flags); }
  HRESULT Unlock() override { return memory_.unlock(*this); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  bool isLocked() const override { return memory_.locked(); }
  const BufferMemory& memory() const { return memory_; }
  D3DFORMAT format() const { return format_; }
  UINT indexSize() const { return format_ == D3DFMT_INDEX32 ? 4 : 2; }

 private:
  BufferMemory memory_;
  D3DFORMAT format_;
};

// The front object behind an interface pointer, or null when it is not one of ours.
inline ResourceBase* resourceOf(IDirect3DBaseTexture8* texture) { return texture->ownResource(); }
SurfaceView* surfaceOf(IDirect3DSurface8* surface);

// Counts every front object made and not yet destroyed (liveObjectCount).
void countObject(int delta);

}  // namespace d3d8
