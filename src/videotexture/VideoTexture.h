#pragma once
// A movie played into a texture and drawn as a screen rectangle. The front end makes one,
// opens a file, calls Update and Draw once a frame until Update gives false, then closes
// and deletes it.
//
//   CVideoTexture* movie = new CVideoTexture;
//   movie->Open("data\\movies\\intro.wmv", false, false, 0, 0);
//   while (movie->Update()) { ...; movie->Draw(0, 0, 640, 480, 1.0f); ... }
//   movie->Close();
//   delete movie;
#include "platform/dshow/DShow.h"
#include "videotexture/TextureRenderer.h"

#include <cstdint>

// The screen vertex the movie is drawn with (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1).
constexpr std::uint32_t VIDEOTEXTURE_FVF = 0x144;
struct VideoTextureVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(VideoTextureVertex) == 28, "vertex format 0x144");

class CVideoTexture {
 public:
  CVideoTexture();
  CVideoTexture(const CVideoTexture&) = delete;
  CVideoTexture& operator=(const CVideoTexture&) = delete;

  // Builds and starts the graph, seeks to start (ms) when given; the movie's length in ms
  // (0 without a graph) minus lead.
  std::int32_t Open(const char* pFilename, bool loop, bool halfSize, std::int32_t lead, std::uint32_t start);
  // Once a frame: false once the movie has ended (never with loop), or without a graph.
  bool Update();
  void Draw(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, float alpha);
  std::int32_t GetPosition();
  // volume: 0 (silent) to 32768 (full), the front end's range.
  void SetVolume(std::int32_t volume);
  void Close();

  CTextureRenderer* GetTextureRenderer() const { return m_pTextureRenderer; }
  std::int32_t GetDuration() const { return m_Duration; }

 private:
  bool BuildGraph(const char* pFilename, bool halfSize);

  std::uint32_t m_Material;
  std::int32_t m_VertexBuffer;
  CTextureRenderer* m_pTextureRenderer = nullptr;  // the graph holds it
  IGraphBuilder* m_pGraph = nullptr;
  IMediaControl* m_pMC = nullptr;
  IMediaPosition* m_pMP = nullptr;
  IMediaEvent* m_pME = nullptr;
  IBasicAudio* m_pBA = nullptr;
  std::int32_t m_Duration = 0;
  std::uint8_t m_Loop = 0;
};
