/*
 * Mirrors Direct3D textures, buffers and palettes in GL objects. Notices of changes to textures
 * and buffers find the copy by resource address and record what is out of date; texture(),
 * vertexBuffer() and indexBuffer() later bind the copy, send the recorded parts and clear the
 * record. Palettes instead upload as soon as they change. A copy not yet allocated has a GL name
 * but no storage, so its first use sends everything and earlier changes need no record.
 */
#include "platform/d3d8gl/GlResources.h"

#include "platform/d3d8/D3D8Formats.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace d3d8gl {

using d3d8::ResourceBase;

namespace {

RECT wholeLevel(const d3d8::Level& level) {
  return RECT{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
}

RECT unite(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

GlResources::GlResources(bool s3tc) : s3tc_(s3tc) {}

GlResources::~GlResources() {
  for (auto& [resource, copy] : textures_) glDeleteTextures(1, &copy.name);
  for (auto& [resource, copy] : buffers_) glDeleteBuffers(1, &copy.name);
  for (auto& [number, name] : palettes_) glDeleteTextures(1, &name);
  if (whitePalette_) glDeleteTextures(1, &whitePalette_);
}

// Finds the copy or makes one without storage. The returned reference survives later insertions,
// since unordered_map does not move its elements.
GlResources::TextureCopy& GlResources::textureCopy(ResourceBase* resource) {
  auto it = textures_.find(resource);
  if (it != textures_.end()) return it->second;
  TextureCopy& copy = textures_[resource];
  glGenTextures(1, &copy.name);
  if (auto* cube = dynamic_cast<d3d8::CubeTexture*>(resource)) {
    copy.target = GL_TEXTURE_CUBE_MAP;
    copy.faces = 6;
    copy.levels = cube->GetLevelCount();
    copy.d3dFormat = cube->level(0, 0).format;
  } else {
    auto* texture = static_cast<d3d8::Texture*>(resource);
    copy.target = GL_TEXTURE_2D;
    copy.levels = texture->GetLevelCount();
    copy.d3dFormat = texture->level(0).format;
  }
  copy.format = glTextureFormat(copy.d3dFormat, s3tc_);
  // One entry for each face and level: a cube with 4 levels has 24, and face 2, level 1 is entry 2
  // * 4 + 1 = 9.
  copy.dirty.assign(copy.faces * copy.levels, Dirty{});
  return copy;
}

GlResources::BufferCopy& GlResources::bufferCopy(ResourceBase* resource) {
  auto it = buffers_.find(resource);
  if (it != buffers_.end()) return it->second;
  BufferCopy& copy = buffers_[resource];
  glGenBuffers(1, &copy.name);
  return copy;
}

void GlResources::created(ResourceBase& resource) {
  switch (resource.resourceType()) {
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE: textureCopy(&resource); break;
    case D3DRTYPE_VERTEXBUFFER:
    case D3DRTYPE_INDEXBUFFER: bufferCopy(&resource); break;
    default: break;
  }
}

void GlResources::markDirty(TextureCopy& copy, UINT face, UINT level, const RECT& rect) {
  Dirty& d = copy.dirty[face * copy.levels + level];
  // An empty record is replaced, not united: its zero rectangle would stretch a first change of
  // (32,32,48,48) to (0,0,48,48).
  d.rect = d.any ? unite(d.rect, rect) : rect;
  d.any = true;
}

void GlResources::changed(const d3d8::ResourceChange& change) {
  // Counted before the early returns, so a draw that would reuse its bindings also learns of
  // changes whose upload waits for first use.
  ++changes_;
  ResourceBase* r = change.resource;
  if (r->resourceType() == D3DRTYPE_TEXTURE || r->resourceType() == D3DRTYPE_CUBETEXTURE) {
    auto it = textures_.find(r);
    if (it == textures_.end() || !it->second.allocated) return;  // uploaded whole on first use
    TextureCopy& copy = it->second;
    if (change.wholeResource) {
      copy.allocated = false;  // everything again, as on first use
      return;
    }
    markDirty(copy, change.face, change.level, change.rect);
  } else if (r->resourceType() == D3DRTYPE_VERTEXBUFFER || r->resourceType() == D3DRTYPE_INDEXBUFFER) {
    auto it = buffers_.find(r);
    if (it == buffers_.end() || !it->second.allocated) return;
    BufferCopy& copy = it->second;
    // The discarded contents need not be kept, so uploadBuffer() gives the buffer new storage, and
    // the GPU can go on reading the old one for draws already queued.
    if (change.flags & D3DLOCK_DISCARD) copy.orphan = true;
    const UINT end = change.offset + change.size;
    // low equal to high means nothing is waiting. Otherwise the single range grows to span both:
    // 64 bytes at 0 and 32 at 256 become 0 to 288, the gap included.
    if (copy.low == copy.high) {
      copy.low = change.offset;
      copy.high = end;
    } else {
      copy.low = std::min(copy.low, change.offset);
      copy.high = std::max(copy.high, end);
    }
  }
}

// The copy must go with the resource, because a later one at the same address would otherwise find
// it and inherit its size and contents.
void GlResources::released(ResourceBase& resource) {
  ++changes_;
  if (auto it = textures_.find(&resource); it != textures_.end()) {
    glDeleteTextures(1, &it->second.name);
    textures_.erase(it);
  }
  if (auto it = buffers_.find(&resource); it != buffers_.end()) {
    glDeleteBuffers(1, &it->second.name);
    buffers_.erase(it);
  }
}

// entries must hold 256 colours. The upload replaces whatever 2D texture was bound on the current
// unit.
void GlResources::paletteChanged(UINT palette, const PALETTEENTRY* entries) {
  ++changes_;
  unsigned& name = palettes_[palette];
  if (name == 0) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  } else {
    glBindTexture(GL_TEXTURE_2D, name);
  }
  // PALETTEENTRY is red, green, blue, flags; the flags byte is the entry's alpha.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, entries);
  ++uploads_;
}

unsigned GlResources::palette(UINT number) {
  auto it = palettes_.find(number);
  if (it != palettes_.end()) return it->second;
  // The white texture is made once, shared by unset numbers and kept out of palettes_, so that
  // paletteChanged() can still tell when a number is new.
  if (whitePalette_ == 0) {
    std::vector<std::uint32_t> white(256, 0xFFFFFFFFu);
    glGenTextures(1, &whitePalette_);
    glBindTexture(GL_TEXTURE_2D, whitePalette_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  }
  return whitePalette_;
}

TextureKind GlResources::kindOf(IDirect3DBaseTexture8* texture) const {
  if (texture == nullptr) return TextureKind::None;
  ResourceBase* r = d3d8::resourceOf(texture);
  if (r->resourceType() == D3DRTYPE_CUBETEXTURE) return TextureKind::Cube;
  auto* t = static_cast<d3d8::Texture*>(r);
  return t->level(0).format == D3DFMT_P8 ? TextureKind::Paletted : TextureKind::Flat;
}

// A null rect defines the level's storage; otherwise the storage must exist and is overwritten in
// place. The texture has to be bound beforehand. The compressed and decoded paths send the whole
// level and use rect only to tell these cases apart.
void GlResources::uploadLevel(const d3d8::Level& level, const TextureCopy& copy, unsigned target, UINT index,
                              const RECT* rect) {
  const GlTextureFormat& f = copy.format;
  ++uploads_;
  if (f.compressed) {
    const GLsizei size = static_cast<GLsizei>(level.bytes.size());
    if (rect == nullptr)
      glCompressedTexImage2D(target, static_cast<GLint>(index), f.internalFormat, static_cast<GLsizei>(level.width),
                             static_cast<GLsizei>(level.height), 0, size, level.bytes.data());
    else
      glCompressedTexSubImage2D(target, static_cast<GLint>(index), 0, 0, static_cast<GLsizei>(level.width),
                                static_cast<GLsizei>(level.height), f.internalFormat, size, level.bytes.data());
    return;
  }
  if (f.decoded) {
    const auto rgba = decodeDxt(level.format, level.bytes.data(), level.width, level.height);
    if (rect == nullptr)
      glTexImage2D(target, static_cast<GLint>(index), static_cast<GLint>(f.internalFormat),
                   static_cast<GLsizei>(level.width), static_cast<GLsizei>(level.height), 0, f.format, f.type,
                   rgba.data());
    else
      glTexSubImage2D(target, static_cast<GLint>(index), 0, 0, static_cast<GLsizei>(level.width),
                      static_cast<GLsizei>(level.height), f.format, f.type, rgba.data());
    return;
  }
  const UINT pixelBytes = d3d8::bitsPerPixel(level.format) / 8;
  // GL counts the row length in pixels, Direct3D's pitch in bytes: 128 bytes at 2 bytes a pixel is
  // 64. Without it GL would assume rows as long as the uploaded rectangle.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(static_cast<UINT>(level.pitch) / pixelBytes));
  if (rect == nullptr) {
    glTexImage2D(target, static_cast<GLint>(index), static_cast<GLint>(f.internalFormat),
                 static_cast<GLsizei>(level.width), static_cast<GLsizei>(level.height), 0, f.format, f.type,
                 level.bytes.data());
  } else {
    // With that pitch, a rectangle starting at left 8, top 2 begins at byte 2 * 128 + 8 * 2 = 272.
    const BYTE* start = level.bytes.data() + static_cast<std::size_t>(rect->top) * level.pitch +
                        static_cast<std::size_t>(rect->left) * pixelBytes;
    glTexSubImage2D(target, static_cast<GLint>(index), rect->left, rect->top, rect->right - rect->left,
                    rect->bottom - rect->top, f.format, f.type, start);
  }
  // Palette and decoded uploads pass tightly packed rows and depend on this reset.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlResources::uploadTexture(ResourceBase* resource, TextureCopy& copy) {
  auto* cube = copy.target == GL_TEXTURE_CUBE_MAP ? static_cast<d3d8::CubeTexture*>(resource) : nullptr;
  auto* flat = cube ? nullptr : static_cast<d3d8::Texture*>(resource);
  auto levelOf = [&](UINT face, UINT index) -> const d3d8::Level& {
    return cube ? cube->level(face, index) : flat->level(index);
  };
  auto targetOf = [&](UINT face) { return cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D; };
  if (!copy.allocated) {
    // A chain may stop before 1 x 1; GL must be told its last level or it treats the texture as
    // incomplete when mipmapping.
    glTexParameteri(copy.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(copy.levels - 1));
    if (copy.format.opaque) glTexParameteri(copy.target, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Direct3D's face order is GL's: +X, -X, +Y, -Y, +Z, -Z.
    for (UINT face = 0; face < copy.faces; ++face)
      for (UINT i = 0; i < copy.levels; ++i) uploadLevel(levelOf(face, i), copy, targetOf(face), i, nullptr);
    std::fill(copy.dirty.begin(), copy.dirty.end(), Dirty{});
    copy.allocated = true;
    return;
  }
  for (UINT face = 0; face < copy.faces; ++face) {
    for (UINT i = 0; i < copy.levels; ++i) {
      Dirty& d = copy.dirty[face * copy.levels + i];
      if (!d.any) continue;
      const d3d8::Level& level = levelOf(face, i);
      RECT r = d.rect;
      // Block-compressed data cannot be sent by arbitrary texel rectangle, so the whole level
      // goes.
      if (d3d8::isCompressed(level.format)) r = wholeLevel(level);
      uploadLevel(level, copy, targetOf(face), i, &r);
      d = Dirty{};
    }
  }
}

BoundTexture GlResources::texture(IDirect3DBaseTexture8* texture, UINT firstLevel) {
  BoundTexture bound;
  if (texture == nullptr) return bound;
  ResourceBase* r = d3d8::resourceOf(texture);
  TextureCopy& copy = textureCopy(r);
  glBindTexture(copy.target, copy.name);
  uploadTexture(r, copy);
  // Four levels and a firstLevel of 9 give 3. The value is remembered in the copy, whose initial 0
  // is GL's own default.
  const unsigned base = std::min<unsigned>(firstLevel, copy.levels - 1);
  if (base != copy.baseLevel) {
    glTexParameteri(copy.target, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(base));
    copy.baseLevel = base;
  }
  bound.name = copy.name;
  bound.target = copy.target;
  bound.kind = kindOf(texture);
  bound.format = copy.d3dFormat;
  return bound;
}

// Sends the whole memory into new storage, the waiting range, or nothing, and leaves the buffer
// bound to target in each case.
unsigned GlResources::uploadBuffer(ResourceBase* resource, const BYTE* data, UINT length, unsigned target) {
  BufferCopy& copy = bufferCopy(resource);
  glBindBuffer(target, copy.name);
  if (!copy.allocated || copy.orphan) {
    glBufferData(target, length, data, GL_DYNAMIC_DRAW);
    copy.allocated = true;
    copy.orphan = false;
    copy.low = copy.high = 0;
    ++uploads_;
  } else if (copy.high > copy.low) {
    glBufferSubData(target, copy.low, copy.high - copy.low, data + copy.low);
    copy.low = copy.high = 0;
    ++uploads_;
  }
  return copy.name;
}

unsigned GlResources::vertexBuffer(IDirect3DVertexBuffer8* buffer) {
  auto* vb = static_cast<d3d8::VertexBuffer*>(buffer);
  return uploadBuffer(vb, vb->memory().data(), vb->memory().length(), GL_ARRAY_BUFFER);
}

// GL keeps the element array binding in the current vertex array object, so the one meant for the
// draw must be bound before this call.
unsigned GlResources::indexBuffer(IDirect3DIndexBuffer8* buffer) {
  auto* ib = static_cast<d3d8::IndexBuffer*>(buffer);
  return uploadBuffer(ib, ib->memory().data(), ib->memory().length(), GL_ELEMENT_ARRAY_BUFFER);
}

}  // namespace d3d8gl
