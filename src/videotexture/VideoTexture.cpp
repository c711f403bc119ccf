/*
 * Plays a movie file through a DirectShow filter graph and draws its current frame as a textured
 * rectangle. Open builds and starts the graph, with a CTextureRenderer inside it as the video's
 * end point; from then on the graph's own threads deliver frames while the caller polls Update and
 * calls Draw. The two sides meet in the renderer's texture, which Draw uses under the renderer's
 * lock. The control interfaces are held until Close, and the methods that use them test for null
 * because the graph may not have been built.
 */
#include "videotexture/VideoTexture.h"

#include "Audio/GainToVolume.h"
#include "D3DCore8/D3DCore.h"
#include "DXSetup8/DXSetup.h"
#include "MatCore8/MatCore.h"
#include "platform/com/Com.h"
#include "platform/win32/Win32Strings.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cstdio>

namespace {

void fail(const char* message) { assertFailedMsg(message, "0", __FILE__, __LINE__); }

template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

constexpr std::int32_t FULL_VOLUME = 32768;  // the front end's volume range is 0 to this

}  // namespace

CVideoTexture::CVideoTexture() : m_Material(NO_STATEBLOCK_HANDLE) {
  TextureNames names;
  // TotalNames picks the slot and is raised in the same step, so the name is counted as it is
  // written.
  std::snprintf(names.Name[names.TotalNames++], MAXTEXTURENAME, "%s", "data\\frontend\\dummy.tga");
  const bool result = MatCore.LoadMaterial("data\\frontend\\movie.mtl", names, &m_Material);
  ASSERTMSG(result, "Failed to build state block for video texture");
  m_VertexBuffer = D3DCore.GetDynamicVB(VIDEOTEXTURE_FVF);
}

// Times are in milliseconds: a start of 1500 seeks to 1.5 seconds. The result is the movie's
// length less lead, so a caller can act that long before the end.
std::int32_t CVideoTexture::Open(const char* pFilename, bool loop, bool halfSize, std::int32_t lead,
                                 std::uint32_t start) {
  ASSERT(pFilename);
  // COM must be initialised on this thread before BuildGraph can create the filter graph.
  CoInitialize(nullptr);
  m_Loop = loop ? 1 : 0;
  if (pFilename) BuildGraph(pFilename, halfSize);
  if (start != 0 && m_pMP) m_pMP->put_CurrentPosition(start / 1000.0);
  return m_Duration - lead;
}

// The order matters: the source and the texture renderer have to be in the graph before the
// source's pins are rendered, or the graph would pick a video renderer of its own. The control
// interfaces are queried once the graph is connected, and Run comes last. After a failure m_pGraph
// may still be set; Close releases it.
bool CVideoTexture::BuildGraph(const char* pFilename, bool halfSize) {
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                              IID_IGraphBuilder, reinterpret_cast<void**>(&m_pGraph)))) {
    m_pGraph = nullptr;
    fail("Failed to create filter graph");
    return false;
  }

  WCHAR wideName[MAX_PATH] = {};
  IBaseFilter* pSourceFilter = nullptr;
  // A name too long for the buffer does not convert: no source then.
  if (MultiByteToWideChar(CP_ACP, 0, pFilename, -1, wideName, MAX_PATH) == 0 ||
      FAILED(m_pGraph->AddSourceFilter(wideName, u"SOURCE", &pSourceFilter))) {
    fail("Failed to add source filter");
    return false;
  }

  HRESULT hr = S_OK;
  m_pTextureRenderer = new CTextureRenderer(nullptr, &hr, halfSize);
  if (FAILED(hr)) {
    fail("Failed to create texture renderer");
    pSourceFilter->Release();
    return false;
  }
  ASSERT(m_pTextureRenderer);

  if (FAILED(m_pGraph->AddFilter(m_pTextureRenderer, u"TEXTURERENDERER"))) {
    fail("Failed to add texturerenderer filter to graph");
    // Nobody owns it yet: a reference taken and given back deletes it.
    m_pTextureRenderer->AddRef();
    m_pTextureRenderer->Release();
    m_pTextureRenderer = nullptr;
    pSourceFilter->Release();
    return false;
  }
  IPin* pTextureRendererInputPin = nullptr;
  m_pTextureRenderer->FindPin(u"In", &pTextureRendererInputPin);
  ASSERT(pTextureRendererInputPin);

  IEnumPins* pEnumPins = nullptr;
  if (FAILED(pSourceFilter->EnumPins(&pEnumPins)) || !pEnumPins) {
    fail("Failed to enum source filter pins");
    if (pTextureRendererInputPin) pTextureRendererInputPin->Release();
    pSourceFilter->Release();
    return false;
  }
  pEnumPins->Reset();
  IPin* pPin = nullptr;
  // Next hands out a reference with each pin, which is given back at the end of the pass whether
  // or not the pin was rendered.
  while (pEnumPins->Next(1, &pPin, nullptr) == S_OK) {
    PIN_DIRECTION direction = PINDIR_INPUT;
    if (FAILED(pPin->QueryDirection(&direction))) {
      fail("Failed to get pin direction");
    } else if (direction == PINDIR_OUTPUT) {
      // Video goes to the texture renderer already in the graph, sound to the speakers.
      m_pGraph->Render(pPin);
    }
    pPin->Release();
  }
  pEnumPins->Release();
  if (pTextureRendererInputPin) pTextureRendererInputPin->Release();
  pSourceFilter->Release();

  struct Query {
    const IID& iid;
    void** target;
    const char* name;
  };
  // Each entry points at the member to fill, so one loop can query and check all four. A failed
  // query leaves its member null, which Close skips.
  const Query queries[] = {
      {IID_IMediaControl, reinterpret_cast<void**>(&m_pMC), "m_pMC"},
      {IID_IMediaPosition, reinterpret_cast<void**>(&m_pMP), "m_pMP"},
      {IID_IMediaEvent, reinterpret_cast<void**>(&m_pME), "m_pME"},
      {IID_IBasicAudio, reinterpret_cast<void**>(&m_pBA), "m_pBA"},
  };
  for (const Query& q : queries) {
    if (FAILED(m_pGraph->QueryInterface(q.iid, q.target))) *q.target = nullptr;
    if (!*q.target) {
      assertFailed(q.name, __FILE__, __LINE__);
      return false;
    }
  }

  REFTIME seconds = 0;
  m_pMP->get_Duration(&seconds);
  // DirectShow gives seconds as a double: 12.5 becomes 12500.
  m_Duration = static_cast<std::int32_t>(seconds * 1000.0);

  if (FAILED(m_pMC->Run())) assertFailed("0", __FILE__, __LINE__);
  return true;
}

// Takes at most one event from the graph per call, so it has to be called regularly. False means
// that the movie has ended without looping, or that there is none.
bool CVideoTexture::Update() {
  // No graph, no movie to wait for.
  if (!m_pME) return false;
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  // A timeout of 0 returns at once; failure here means that no event is waiting, so the movie
  // counts as still playing.
  if (FAILED(m_pME->GetEvent(&code, &param1, &param2, 0))) return true;
  bool playing = true;
  if (code == EC_COMPLETE) {
    if (m_Loop) {
      // The graph is not stopped at the end of the stream, so moving the position back is enough
      // to play on.
      if (m_pMP) m_pMP->put_CurrentPosition(0.0);
    } else {
      playing = false;
    }
  }
  // Events can carry allocated parameters, which must be freed after each successful GetEvent.
  m_pME->FreeEventParams(code, param1, param2);
  return playing;
}

void CVideoTexture::Draw(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, float alpha) {
  if (D3DCore.DeviceLost || !m_pTextureRenderer) return;
  CTextureRenderer& renderer = *m_pTextureRenderer;
  const std::uint32_t textureWidth = renderer.GetTextureWidth();
  const std::uint32_t textureHeight = renderer.GetTextureHeight();
  // Before the video pin has connected there is no texture and nothing to map.
  const float uMax = textureWidth ? static_cast<float>(renderer.GetVideoWidth()) / textureWidth : 0.0f;
  // The picture covers part of the power-of-two texture: 640 x 480 in 1024 x 512 gives uMax 0.625
  // and vMax 0.9375.
  const float vMax = textureHeight ? static_cast<float>(renderer.GetVideoHeight()) / textureHeight : 0.0f;

  // Held until the draw call has been issued, so the streaming thread cannot replace the frame in
  // between. The early return below has to unlock too.
  renderer.Lock();
  DynamicVB* vb = D3DCore.DynamicVBFor(m_VertexBuffer);
  auto* v = vb ? static_cast<VideoTextureVertex*>(vb->Lock(4)) : nullptr;
  if (!v) {
    renderer.Unlock();
    return;
  }
  const float a = std::clamp(alpha, 0.0f, 1.0f) * 255.0f;  // NaN gives 0
  // Alpha goes into the top byte over white: 0.5 gives 127, so the colour is 0x7FFFFFFF.
  const std::uint32_t colour = (static_cast<std::uint32_t>(a > 0 ? a : 0) << 24) | 0xFFFFFF;
  // Texture row 0 holds the bottom line of the picture: it goes on the bottom edge.
  const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
  // Strip order is left bottom, left top, right bottom, right top. The half pixel taken off each
  // edge lines texels up with pixels, because Direct3D 8 places pixel centres at whole
  // coordinates.
  v[0] = {l, b, 0.0f, 0.999f, colour, 0.0f, 0.0f};
  v[1] = {l, t, 0.0f, 0.999f, colour, 0.0f, vMax};
  v[2] = {r, b, 0.0f, 0.999f, colour, uMax, 0.0f};
  v[3] = {r, t, 0.0f, 0.999f, colour, uMax, vMax};
  vb->Unlock();

  ASSERT_TEXT(m_Material != NO_STATEBLOCK_HANDLE, "i != 0xffffffff");
  StateBlock* SB = m_Material != NO_STATEBLOCK_HANDLE ? GetSB(m_Material) : nullptr;
  if (SB) D3DCore.ApplyStateBlock(SB, 0, 0);
  // Set after the state block, so that a texture applied by the block does not replace the
  // movie's.
  if (IDirect3DTexture8* texture = renderer.GetTexture()) D3DCore.SetTexture(0, texture);
  if (D3DCore.CurrentVertexShader != VIDEOTEXTURE_FVF && DXInterface.ID3DDevice) {
    // The noted shader must follow the device's, since the test above relies on it to skip a
    // needless change.
    D3DCore.NoteVertexShader(VIDEOTEXTURE_FVF);
    DXInterface.ID3DDevice->SetVertexShader(VIDEOTEXTURE_FVF);
  }
  vb->DrawTriStrip(-1);
  renderer.Unlock();
}

std::int32_t CVideoTexture::GetPosition() {
  if (!m_pMP) return 0;
  REFTIME seconds = 0;
  m_pMP->get_CurrentPosition(&seconds);
  return static_cast<std::int32_t>(seconds * 1000.0);
}

// Full volume is 32768, so 16384 becomes a gain of 0.5, which is then converted and limited for
// the audio interface.
void CVideoTexture::SetVolume(std::int32_t volume) {
  if (!m_pBA) return;
  // The whole range maps onto the gain 0 .. 1, so every step below full is heard.
  const float linear = static_cast<float>(volume) / FULL_VOLUME;
  m_pBA->put_Volume(limitVolume(gainToVolume(linear)));
}

void CVideoTexture::Close() {
  // Stopping comes first, so that no more frames are delivered while the graph is taken apart.
  if (m_pMC) m_pMC->Stop();
  release(m_pBA);
  release(m_pMC);
  release(m_pME);
  release(m_pMP);
  // The graph holds the renderer filter: it goes with the graph.
  release(m_pGraph);
  // The pointer is just cleared: this class holds no reference of its own, and a Draw after Close
  // returns early on the null.
  m_pTextureRenderer = nullptr;
  if (m_Material != NO_STATEBLOCK_HANDLE) {
    D3DCore.StateBlocks.Release(m_Material);
    m_Material = NO_STATEBLOCK_HANDLE;
  }
}
