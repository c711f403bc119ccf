#pragma once
// GPU copies of the front's resources. The front keeps the memory; this keeps one GL
// object per texture, buffer and palette and uploads only what changed since the last
// draw that used it (levels by their changed rectangles, buffers by byte range).
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/d3d8/D3D8Resources.h"
#include "platform/d3d8gl/FixedFunction.h"
#include "platform/d3d8gl/GlFormats.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace d3d8gl {

struct BoundTexture {
  unsigned name = 0;
  unsigned target = 0;  // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
  TextureKind kind = TextureKind::None;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

class GlResources {
 public:
  explicit GlResources(bool s3tc);
  ~GlResources();  // the context must be current
  GlResources(const GlResources&) = delete;
  GlResources& operator=(const GlResources&) = delete;

  void created(d3d8::ResourceBase& resource);
  void changed(const d3d8::ResourceChange& change);
  void released(d3d8::ResourceBase& resource);
  void paletteChanged(UINT palette, const PALETTEENTRY* entries);

  // The GL texture of a bound texture with its changes uploaded; bound to the current
  // unit. Sampling starts at mip level `firstLevel` (cut to the levels there are).
  BoundTexture texture(IDirect3DBaseTexture8* texture, UINT firstLevel = 0);
  // What a bound texture is, without uploading (for program keys).
  TextureKind kindOf(IDirect3DBaseTexture8* texture) const;
  // The 256 x 1 texture of a palette (opaque white for one never set).
  unsigned palette(UINT number);
  // GL buffers with their changes uploaded.
  unsigned vertexBuffer(IDirect3DVertexBuffer8* buffer);
  unsigned indexBuffer(IDirect3DIndexBuffer8* buffer);

  // Uploads made (texture levels, buffer ranges, palettes), for tests.
  int uploadCount() const { return uploads_; }
  // Counts notices that may leave something to upload or rebind (changes, palettes,
  // releases): a draw may reuse the last draw's bindings while it stays the same.
  int changeCount() const { return changes_; }

 private:
  struct Dirty {
    bool any = false;
    RECT rect{};
  };
  struct TextureCopy {
    unsigned name = 0;
    unsigned target = 0;
    GlTextureFormat format;
    D3DFORMAT d3dFormat = D3DFMT_UNKNOWN;
    UINT levels = 0;
    UINT faces = 1;
    bool allocated = false;
    std::vector<Dirty> dirty;  // face * levels + level
    unsigned baseLevel = 0;
  };
  struct BufferCopy {
    unsigned name = 0;
    bool allocated = false;
    bool orphan = false;
    UINT low = 0, high = 0;  // changed bytes not yet uploaded
  };

  TextureCopy& textureCopy(d3d8::ResourceBase* resource);
  BufferCopy& bufferCopy(d3d8::ResourceBase* resource);
  void uploadTexture(d3d8::ResourceBase* resource, TextureCopy& copy);
  void uploadLevel(const d3d8::Level& level, const TextureCopy& copy, unsigned target, UINT index, const RECT* rect);
  void markDirty(TextureCopy& copy, UINT face, UINT level, const RECT& rect);
  unsigned uploadBuffer(d3d8::ResourceBase* resource, const BYTE* data, UINT length, unsigned target);

  bool s3tc_;
  std::unordered_map<d3d8::ResourceBase*, TextureCopy> textures_;
  std::unordered_map<d3d8::ResourceBase*, BufferCopy> buffers_;
  std::map<UINT, unsigned> palettes_;
  unsigned whitePalette_ = 0;
  int uploads_ = 0;
  int changes_ = 0;
};

}  // namespace d3d8gl
