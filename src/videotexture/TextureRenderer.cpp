/*
 * Receives decoded movie frames from DirectShow and copies them into a Direct3D texture that can
 * be drawn. CheckMediaType filters the formats offered, SetMediaType then fixes the frame size and
 * creates the texture, and DoRenderSample fills it for each sample. The texture pointer is
 * replaced, filled and released under m_Lock, which a drawing thread can also take through Lock
 * and Unlock.
 */
#include "videotexture/TextureRenderer.h"

#include "DXSetup8/DXSetup.h"
#include "utility/Assert.h"

#include <cstdlib>

const CLSID CLSID_TextureRenderer = {0xD0987FE2, 0x617C, 0x4901, {0xB8, 0x9E, 0xFB, 0xB2, 0x92, 0x83, 0x5D, 0xB4}};

std::uint32_t NextPowerOfTwo(std::uint32_t v) {
  if (v < 2) return 1;
  // Past 0x80000000 the shift drops the top bit and p becomes 0; the test for 0 ends the loop
  // there, since 0 would stay below v forever.
  std::uint32_t p = 1;
  while (p != 0 && p < v) p <<= 1;
  return p;
}

CTextureRenderer::CTextureRenderer(LPUNKNOWN pUnk, HRESULT* phr, bool halfSize)
    : CBaseVideoRenderer(CLSID_TextureRenderer, "Texture Renderer", pUnk, phr), m_HalfSize(halfSize ? 1 : 0) {
  if (phr) *phr = S_OK;
}

CTextureRenderer::~CTextureRenderer() {
  CAutoLock lock(&m_Lock);
  if (m_pTexture) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
}

HRESULT CTextureRenderer::CheckMediaType(const CMediaType* pmt) {
  if (!pmt) return E_POINTER;
  if (*pmt->FormatType() != FORMAT_VideoInfo) return E_INVALIDARG;
  if (*pmt->Type() != MEDIATYPE_Video) return E_FAIL;
  if (*pmt->Subtype() != MEDIASUBTYPE_RGB24) return E_FAIL;
  return S_OK;
}

HRESULT CTextureRenderer::SetMediaType(const CMediaType* pmt) {
  // The format block comes from the upstream filter: it must hold the whole header.
  if (!pmt || !pmt->Format() || pmt->FormatLength() < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format());
  const LONG width = info->bmiHeader.biWidth;
  const LONG height = info->bmiHeader.biHeight;
  // Sizes the copy could not address; a frame this large is no movie.
  if (width <= 0 || height == 0 || height == LONG(0x80000000) || width > 0x10000 || std::abs(height) > 0x10000) {
    return E_INVALIDARG;
  }
  m_VideoWidth = width;
  // A DIB height may be negative to mark top-down rows; the sign is dropped because the copy needs
  // the number of rows.
  m_VideoHeight = std::abs(height);
  // Rows of a 24-bit DIB are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of pixels
  // and a pitch of 16.
  m_VideoPitch = (m_VideoWidth * 3 + 3) & ~3;
  const std::uint32_t w = static_cast<std::uint32_t>(m_HalfSize ? m_VideoWidth / 2 : m_VideoWidth);
  const std::uint32_t h = static_cast<std::uint32_t>(m_HalfSize ? m_VideoHeight / 2 : m_VideoHeight);
  CAutoLock lock(&m_Lock);
  // A connection made again brings its own texture: the earlier one goes.
  if (m_pTexture) {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
  // A 640 x 480 movie at half size is 320 x 240 and gets a 512 x 256 texture; the picture fills
  // just one corner of it.
  m_TextureWidth = NextPowerOfTwo(w);
  m_TextureHeight = NextPowerOfTwo(h);
  IDirect3DDevice8* device = DXInterface.ID3DDevice;
  const HRESULT hr = device ? device->CreateTexture(m_TextureWidth, m_TextureHeight, 1, 0, D3DFMT_A8R8G8B8,
                                                    D3DPOOL_MANAGED, &m_pTexture)
                            : E_FAIL;
  if (FAILED(hr)) {
    // With no texture, DoRenderSample turns samples away instead of writing through a stale
    // pointer.
    m_pTexture = nullptr;
    assertFailedMsg("Failed to create d3d texture", "0", __FILE__, __LINE__);
    return hr;
  }
  return S_OK;
}

HRESULT CTextureRenderer::DoRenderSample(IMediaSample* pSample) {
  if (!pSample) return E_POINTER;
  BYTE* source = nullptr;
  if (FAILED(pSample->GetPointer(&source)) || !source) return E_FAIL;
  // Held until the copy is done, so that a thread drawing under the same lock does not meet a
  // half-written frame.
  CAutoLock lock(&m_Lock);
  if (!m_pTexture) return E_FAIL;
  // A short sample would be read past its end.
  const std::int64_t needed = static_cast<std::int64_t>(m_VideoPitch) * m_VideoHeight;
  if (pSample->GetActualDataLength() < needed) return E_FAIL;
  D3DLOCKED_RECT locked{};
  if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, 0))) return E_FAIL;
  // Half size takes pixels and rows 0, 2, 4, ...: exactly (w / 2) x (h / 2) of them, all
  // inside the texture, which was sized from the halved picture.
  const int step = m_HalfSize ? 2 : 1;
  // The division rounds down: at half size a row of 5 pixels gives 2 columns, from pixels 0 and 2.
  const std::int32_t columns = m_VideoWidth / step;
  const std::int32_t rows = m_VideoHeight / step;
  auto* destRow = static_cast<std::uint8_t*>(locked.pBits);
  const std::uint8_t* sourceRow = source;
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::uint8_t* s = sourceRow;
    std::uint8_t* d = destRow;
    for (std::int32_t x = 0; x < columns; ++x) {
      // Both formats store blue, green and red in this byte order, so three bytes go straight
      // over; the fourth is alpha, set opaque.
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 0xFF;
      s += 3 * step;
      d += 4;
    }
    // The two strides differ: the source skips a whole row at half size, while the destination
    // follows the pitch Direct3D reports, which may exceed the texture's width in bytes.
    sourceRow += static_cast<std::ptrdiff_t>(m_VideoPitch) * step;
    destRow += locked.Pitch;
  }
  return FAILED(m_pTexture->UnlockRect(0)) ? E_FAIL : S_OK;
}

std::int32_t CTextureRenderer::GetVideoWidth() const { return m_HalfSize ? m_VideoWidth / 2 : m_VideoWidth; }

std::int32_t CTextureRenderer::GetVideoHeight() const { return m_HalfSize ? m_VideoHeight / 2 : m_VideoHeight; }
