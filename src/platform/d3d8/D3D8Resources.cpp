/*
 * Holds the bytes of textures, cube textures, surfaces and buffers, and tells the device when they
 * change. A lock hands out a pointer into a Level or a BufferMemory and stores its range and flags
 * there; the matching unlock turns them into a ResourceChange for Device::resourceChanged, unless
 * the lock was read-only. Surface views keep no count of their own but pass AddRef and Release to
 * their owner, so a texture and its views live and die together. Lifetime rests on two counters in
 * ResourceBase: the object goes when public references and binds are both zero.
 */
#include "platform/d3d8/D3D8Resources.h"

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Formats.h"

#include <cstring>

namespace d3d8 {

namespace {

int& objectCounter() {
  static int count = 0;
  return count;
}

// Fresh and discarded memory is filled with this, so that code which reads what it
// never wrote sees rubbish rather than zeros that happen to work.
constexpr BYTE kScribble = 0xCD;

// One mip level down: halved, but never below one.
UINT halved(UINT size) { return size > 1 ? size / 2 : 1; }

// Format and dimensions come from the level, usage and pool from its owner, so the description of
// a texture's mip level carries the texture's pool.
void fillDesc(D3DSURFACE_DESC* desc, const Level& level, const ResourceBase& owner) {
  desc->Format = level.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = owner.usage();
  desc->Pool = owner.pool();
  desc->Size = level.size();
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = level.width;
  desc->Height = level.height;
}

// Lock rules shared by every surface: one lock at a time, the rectangle inside the
// surface (on block boundaries for compressed formats), no locking of default-pool
// textures that were not made dynamic.
HRESULT lockLevel(const ResourceBase& owner, Level& level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // The checks come before any write, so a refused lock leaves both the caller's struct and the
  // lock already held as they were.
  if (locked == nullptr || level.locked) return D3DERR_INVALIDCALL;
  // The owner's type is tested, not the interface used, so a view of a texture level falls under
  // the texture rule while an image surface does not.
  if (owner.pool() == D3DPOOL_DEFAULT && owner.resourceType() != D3DRTYPE_SURFACE &&
      !(owner.usage() & D3DUSAGE_DYNAMIC))
    return D3DERR_INVALIDCALL;
  UINT x = 0, y = 0;
  if (rect != nullptr) {
    if (!rectInside(*rect, level.width, level.height)) return D3DERR_INVALIDCALL;
    x = static_cast<UINT>(rect->left);
    y = static_cast<UINT>(rect->top);
    if (isCompressed(level.format)) {
      if ((x & 3) || (y & 3)) return D3DERR_INVALIDCALL;
      // From here x and y count 4 x 4 blocks: left 8, top 4 becomes column 2, row 1.
      x /= 4;
      y /= 4;
    }
  }
  const UINT pixelBytes = isCompressed(level.format) ? blockBytes(level.format) : bitsPerPixel(level.format) / 8;
  locked->Pitch = level.pitch;
  // With a pitch of 256 and 4-byte pixels, left 10 and top 2 give 2 * 256 + 10 * 4 = 552 bytes
  // from the start. The casts keep the products from wrapping at 32 bits.
  locked->pBits = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch + static_cast<std::size_t>(x) * pixelBytes;
  level.locked = true;
  // A null rectangle is stored as the full level, so the change sent on unlock has real bounds
  // either way.
  level.lockedRect = rect ? *rect : RECT{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
  level.lockFlags = flags;
  return D3D_OK;
}

bool anyLocked(const std::vector<std::unique_ptr<Level>>& levels) {
  for (const auto& level : levels)
    if (level->locked) return true;
  return false;
}

// The lock is cleared before the device is told, so during resourceChanged the level already
// counts as unlocked. A second unlock in a row fails and sends nothing.
HRESULT unlockLevel(ResourceBase& owner, Level& level) {
  if (!level.locked) return D3DERR_INVALIDCALL;
  level.locked = false;
  if (!(level.lockFlags & D3DLOCK_READONLY)) {
    ResourceChange change;
    change.resource = &owner;
    change.face = level.face;
    change.level = level.index;
    change.rect = level.lockedRect;
    change.flags = level.lockFlags;
    owner.device()->resourceChanged(change);
  }
  return D3D_OK;
}

void sendWholeChange(ResourceBase& owner) {
  ResourceChange change;
  change.resource = &owner;
  change.wholeResource = true;
  owner.device()->resourceChanged(change);
}

}  // namespace

void countObject(int delta) { objectCounter() += delta; }
int liveObjectCount() { return objectCounter(); }

HRESULT noInterface(void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

// Right and bottom are exclusive: {0, 0, 64, 64} just fits a 64 x 64 surface. The signed tests run
// first, so right and bottom are known to be positive when they are cast to UINT.
bool rectInside(const RECT& r, UINT width, UINT height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<UINT>(r.right) <= width && static_cast<UINT>(r.bottom) <= height;
}

// Counts until both sides are 1; the shorter side waits at 1 meanwhile. 256 x 64 takes eight
// halvings, which makes 9 levels.
UINT fullLevelCount(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = halved(width);
    height = halved(height);
    ++levels;
  }
  return levels;
}

// ---- ResourceBase ----

ResourceBase::ResourceBase(Device* device, D3DRESOURCETYPE type, D3DPOOL pool, DWORD usage)
    : device_(device), type_(type), pool_(pool), usage_(usage) {
  device_->AddRef();
  // The derived object is not built yet here, and is already gone when the destructor unregisters
  // it, so the device must not call virtual methods such as isLocked through this pointer at
  // either moment.
  device_->registerResource(this);
  countObject(1);
}

// The device reference is not given back here: releasePublicRef does that when the public count
// reaches zero, which may be long before a bound resource is destroyed.
ResourceBase::~ResourceBase() {
  device_->unregisterResource(this);
  countObject(-1);
}

ULONG ResourceBase::addPublicRef() {
  // The device reference was dropped when the count fell to zero, so going from 0 to 1 must take
  // it again to keep one device reference per publicly held resource.
  if (refs_ == 0) device_->AddRef();  // taken back from a binding
  return ++refs_;
}

ULONG ResourceBase::releasePublicRef() {
  // Only a resource kept alive by a bind can get here; a surplus release must not wrap the
  // unsigned count or release the device twice.
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  // Copied out because the delete may end this object. The device is released last, since the
  // destructor still calls unregisterResource on it, and no member may be touched afterwards.
  Device* device = device_;
  if (binds_ == 0) delete this;
  // A resource still bound stays alive for the device but no longer holds it; if this
  // was the device's last reference, the device unbinds (and so destroys) it.
  device->Release();
  return 0;
}

// The last unbind destroys the object if the application has let go too, so callers must not use
// the pointer afterwards. Surplus unbinds are ignored.
void ResourceBase::unbind() {
  if (binds_ > 0 && --binds_ == 0 && refs_ == 0) delete this;
}

HRESULT ResourceBase::getDevice(IDirect3DDevice8** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  // The caller receives a reference of its own and has to release it.
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

DWORD ResourceBase::swapPriority(DWORD priority) {
  const DWORD old = priority_;
  priority_ = priority;
  return old;
}

// ---- Level and surfaces ----

void Level::allocate(D3DFORMAT f, UINT w, UINT h) {
  format = f;
  width = w;
  height = h;
  pitch = static_cast<INT>(rowBytes(f, w));
  // Replaces the old contents entirely; a pointer from an earlier lock must not be used after
  // this.
  bytes.assign(static_cast<std::size_t>(pitch) * rowCount(f, h), kScribble);
}

HRESULT SurfaceView::GetDevice(IDirect3DDevice8** device) { return owner_->getDevice(device); }

HRESULT SurfaceView::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  fillDesc(desc, *level_, *owner_);
  return D3D_OK;
}

// The lock state sits in the Level, so locking through a view also blocks Texture::LockRect on
// that level, and either side can unlock it.
HRESULT SurfaceView::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return lockLevel(*owner_, *level_, locked, rect, flags);
}

HRESULT SurfaceView::UnlockRect() { return unlockLevel(*owner_, *level_); }

ImageSurface::ImageSurface(Device* device, D3DFORMAT format, UINT width, UINT height)
    : ResourceBase(device, D3DRTYPE_SURFACE, D3DPOOL_SYSTEMMEM, 0), view_(this, &level_) {
  // The view was given only the address of level_, so filling the level afterwards is fine.
  level_.allocate(format, width, height);
}

// Gives null for a null pointer and for a surface of another class, so callers have to check the
// result.
SurfaceView* surfaceOf(IDirect3DSurface8* surface) { return dynamic_cast<SurfaceView*>(surface); }


// ---- Texture ----

Texture::Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : ResourceBase(device, D3DRTYPE_TEXTURE, pool, usage) {
  ownResource_ = this;
  // Zero asks for the full chain: 64 x 16 gets 7 levels, the last three being 4 x 1, 2 x 1 and 1 x
  // 1.
  if (levels == 0) levels = fullLevelCount(width, height);
  for (UINT i = 0; i < levels; ++i) {
    // Each level is allocated separately so that its address survives growth of the vector; the
    // view made below keeps a raw pointer to it.
    levels_.push_back(std::make_unique<Level>());
    levels_.back()->allocate(format, width, height);
    levels_.back()->index = i;
    views_.push_back(std::make_unique<SurfaceView>(this, levels_.back().get()));
    width = halved(width);
    height = halved(height);
  }
}

// Takes effect only in the managed pool and is capped at the last level: with 7 levels, 10 is
// stored as 6. The previous value is returned either way.
DWORD Texture::SetLOD(DWORD lod) {
  DWORD old = lod_;
  if (pool() == D3DPOOL_MANAGED) lod_ = lod < levels_.size() ? lod : static_cast<DWORD>(levels_.size() - 1);
  return old;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  fillDesc(desc, *levels_[level], *this);
  return D3D_OK;
}

// No surface is created: the same view is returned each time, and the reference added is the
// texture's, to be dropped by releasing the surface.
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (surface == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  addPublicRef();
  *surface = views_[level].get();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  return lockLevel(*this, *levels_[level], locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  return unlockLevel(*this, *levels_[level]);
}

// The rectangle is checked against the top level but not passed on; the device is told that the
// whole texture changed.
HRESULT Texture::AddDirtyRect(const RECT* rect) {
  if (rect != nullptr && !rectInside(*rect, levels_[0]->width, levels_[0]->height)) return D3DERR_INVALIDCALL;
  sendWholeChange(*this);
  return D3D_OK;
}

bool Texture::isLocked() const { return anyLocked(levels_); }

// ---- CubeTexture ----

CubeTexture::CubeTexture(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : ResourceBase(device, D3DRTYPE_CUBETEXTURE, pool, usage), levelCount_(levels ? levels : fullLevelCount(edge, edge)) {
  ownResource_ = this;
  // Stored face by face, as the lookups face * levelCount_ + level expect: with 4 levels, face 2
  // level 1 is at index 9.
  for (UINT face = 0; face < 6; ++face) {
    UINT size = edge;
    for (UINT i = 0; i < levelCount_; ++i) {
      levels_.push_back(std::make_unique<Level>());
      levels_.back()->allocate(format, size, size);
      levels_.back()->face = face;
      levels_.back()->index = i;
      views_.push_back(std::make_unique<SurfaceView>(this, levels_.back().get()));
      size = halved(size);
    }
  }
}

DWORD CubeTexture::SetLOD(DWORD lod) {
  DWORD old = lod_;
  if (pool() == D3DPOOL_MANAGED) lod_ = lod < levelCount_ ? lod : levelCount_ - 1;
  return old;
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (desc == nullptr || level >= levelCount_) return D3DERR_INVALIDCALL;
  // This index lands in face 0, which serves for the others because all six faces share format and
  // sizes.
  fillDesc(desc, *levels_[level], *this);
  return D3D_OK;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) {
  if (surface == nullptr || face > 5 || level >= levelCount_) return D3DERR_INVALIDCALL;
  addPublicRef();
  *surface = views_[face * levelCount_ + level].get();
  return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags) {
  if (face > 5 || level >= levelCount_) return D3DERR_INVALIDCALL;
  return lockLevel(*this, *levels_[face * levelCount_ + level], locked, rect, flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  if (face > 5 || level >= levelCount_) return D3DERR_INVALIDCALL;
  return unlockLevel(*this, *levels_[face * levelCount_ + level]);
}

// Face and rectangle are only validated; the change sent covers all six faces.
HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) {
  if (face > 5) return D3DERR_INVALIDCALL;
  if (rect != nullptr && !rectInside(*rect, levels_[0]->width, levels_[0]->height)) return D3DERR_INVALIDCALL;
  sendWholeChange(*this);
  return D3D_OK;
}

bool CubeTexture::isLocked() const { return anyLocked(levels_); }

// ---- buffers ----

BufferMemory::BufferMemory(UINT length) : bytes_(length, kScribble) {}

HRESULT BufferMemory::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (data == nullptr || locked_) return D3DERR_INVALIDCALL;
  const UINT length = static_cast<UINT>(bytes_.size());
  // Must precede the subtractions below, which would wrap for an offset past the end. An offset
  // equal to the length passes and, with size 0, gives an empty lock.
  if (offset > length) return D3DERR_INVALIDCALL;
  if (size == 0) size = length - offset;  // the rest of the buffer
  // Compared by subtraction because offset + size could overflow. With length 100 and offset 40,
  // size 60 is accepted and 61 refused.
  if (size > length - offset) return D3DERR_INVALIDCALL;
  // Discarded contents are undefined: the locked range reads as scribble until written. The
  // rest is left as it was (as undefined to a reader, and never read by a draw of what the
  // caller writes); scribbling the whole buffer at every discard cost a dynamic buffer's
  // writers as much again as their own writes.
  if (flags & D3DLOCK_DISCARD) std::memset(bytes_.data() + offset, kScribble, size);
  *data = bytes_.data() + offset;
  locked_ = true;
  lockOffset_ = offset;
  lockSize_ = size;
  lockFlags_ = flags;
  return D3D_OK;
}

// The owner is passed in because the memory itself knows no device. The range reported is the one
// resolved by lock, so a size of 0 has already become the real byte count.
HRESULT BufferMemory::unlock(ResourceBase& owner) {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (!(lockFlags_ & D3DLOCK_READONLY)) {
    ResourceChange change;
    change.resource = &owner;
    change.offset = lockOffset_;
    change.size = lockSize_;
    change.flags = lockFlags_;
    owner.device()->resourceChanged(change);
  }
  return D3D_OK;
}

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : ResourceBase(device, D3DRTYPE_VERTEXBUFFER, pool, usage), memory_(length), fvf_(fvf) {
  implementationTag_ = &kTag;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage();
  desc->Pool = pool();
  // The length in bytes, not in vertices.
  desc->Size = memory_.length();
  desc->FVF = fvf_;
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : ResourceBase(device, D3DRTYPE_INDEXBUFFER, pool, usage), memory_(length), format_(format) {
  implementationTag_ = &kTag;
}

// Size is in bytes: 600 means 300 indices at the 2 bytes indexSize gives for formats other than
// D3DFMT_INDEX32, or 150 at 4 bytes.
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  desc->Format = format_;
  desc->Type = D3DRTYPE_INDEXBUFFER;
  desc->Usage = usage();
  desc->Pool = pool();
  desc->Size = memory_.length();
  return D3D_OK;
}

}  // namespace d3d8
