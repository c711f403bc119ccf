#pragma once
// The renderer filter that plays a movie's video into a texture: it takes 24-bit RGB
// frames and copies each one into a 32-bit A8R8G8B8 texture whose sides are powers of
// two (at half resolution when asked: every other pixel of every other row). Frames come
// from the streaming thread; the texture is created when the pin connects and is
// guarded by the renderer's lock, which the drawing side holds while it draws.
#include "platform/d3d8/D3D8.h"
#include "platform/dshow/BaseClasses.h"

#include <cstdint>

// {D0987FE2-617C-4901-B89E-FBB292835DB4}
extern const CLSID CLSID_TextureRenderer;

// 1 below 2, otherwise the smallest power of two not below v (0 when there is none in 32 bits).
std::uint32_t NextPowerOfTwo(std::uint32_t v);

class CTextureRenderer : public CBaseVideoRenderer {
 public:
  CTextureRenderer(LPUNKNOWN pUnk, HRESULT* phr, bool halfSize);
  ~CTextureRenderer() override;

  // FORMAT_VideoInfo (else E_INVALIDARG), MEDIATYPE_Video and MEDIASUBTYPE_RGB24 (else E_FAIL).
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  // Takes the frame size and makes the texture; a texture of an earlier connection is released.
  HRESULT SetMediaType(const CMediaType* pmt) override;
  // Streaming thread: copies one frame into the texture.
  HRESULT DoRenderSample(IMediaSample* pSample) override;

  // The picture's size in the texture (halved with half size).
  std::int32_t GetVideoWidth() const;
  std::int32_t GetVideoHeight() const;
  IDirect3DTexture8* GetTexture() const { return m_pTexture; }
  std::uint32_t GetTextureWidth() const { return m_TextureWidth; }
  std::uint32_t GetTextureHeight() const { return m_TextureHeight; }
  void Lock() { m_Lock.Lock(); }
  void Unlock() { m_Lock.Unlock(); }

 private:
  std::int32_t m_VideoWidth = 0;
  std::int32_t m_VideoHeight = 0;
  std::int32_t m_VideoPitch = 0;  // bytes per source row: (width x 3 + 3) & ~3
  IDirect3DTexture8* m_pTexture = nullptr;
  std::uint32_t m_TextureWidth = 0;
  std::uint32_t m_TextureHeight = 0;
  CCritSec m_Lock;
  std::uint8_t m_HalfSize = 0;
};
