#pragma once
// The GL back end of one Direct3D 8 device: a framebuffer object the size of the back
// buffer (colour texture and depth-stencil), GPU copies of the resources, programs
// generated from the fixed-function state or translated from shaders, and a present
// that copies the picture through the gamma ramp into the front buffer.
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/d3d8gl/GlContext.h"
#include "platform/d3d8gl/GlLog.h"
#include "platform/d3d8gl/GlPrograms.h"
#include "platform/d3d8gl/GlRenderStates.h"
#include "platform/d3d8gl/GlResources.h"
#include "platform/d3d8gl/ShaderTranslator.h"

#include <map>
#include <memory>
#include <string>

namespace d3d8gl {

class GlSystem;

class GlDevice final : public d3d8::DeviceBackEnd {
 public:
  GlDevice(GlPlatform& platform, GlSystem* owner);
  ~GlDevice() override;

  HRESULT open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  HRESULT cooperativeLevel() override { return D3D_OK; }
  bool lost() const override { return false; }
  HRESULT reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) override;
  void clear(const d3d8::ClearCall& call) override;
  void draw(const d3d8::DrawCall& call) override;
  void present() override;
  void readFrontBuffer(BYTE* dest, INT pitch) override;
  UINT frontBufferWidth() const override { return frontWidth_; }
  UINT frontBufferHeight() const override { return frontHeight_; }
  HRESULT validate(const d3d8::DeviceState& state, DWORD* passes) override;
  void setGammaRamp(const D3DGAMMARAMP& ramp) override;

  void resourceCreated(d3d8::ResourceBase& resource) override;
  void resourceChanged(const d3d8::ResourceChange& change) override;
  void resourceReleased(d3d8::ResourceBase& resource) override;
  void paletteChanged(UINT palette, const PALETTEENTRY* entries) override;
  HRESULT shaderCreated(const d3d8::ShaderRecord& shader) override;
  void shaderDeleted(DWORD handle, bool pixel) override;
  void windowChanged(HWND window, void* nativeWindow) override;

  // For tests and the benchmark.
  int programsCompiled() const { return programs_ ? programs_->compiledCount() : 0; }
  int programsWarmed() const { return programs_ ? programs_->warmedCount() : 0; }
  int uploadCount() const { return resources_ ? resources_->uploadCount() : 0; }
  int drawsSkipped() const { return drawsSkipped_; }
  // Draws that had to bind their program, uniforms, textures and vertex layout.
  int bindingsMade() const { return bindingsMade_; }
  // Draws that differed from the bound state in their textures alone and bound only those.
  int texturesRebound() const { return texturesRebound_; }
  // Draws that compared their whole state with the bound one (the front's counts of its
  // writes spare that when nothing was written since the last draw, or only textures).
  int statesCompared() const { return statesCompared_; }

 private:
  bool makeTargets(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop);
  void releaseTargets();
  const Program* programFor(const d3d8::DeviceState& state, const std::array<TextureKind, D3D8_STAGE_COUNT>& kinds);
  void setUniforms(const Program& program, const d3d8::DeviceState& state);
  void bindTextures(const d3d8::DeviceState& state);
  void bindStageTexture(const d3d8::DeviceState& state, unsigned stage);
  bool sameAsBound(const d3d8::DeviceState& state);
  bool onlyTexturesChanged(const d3d8::DeviceState& state);
  bool rebindTextures(const d3d8::DeviceState& state, const std::array<DWORD, D3D8_STAGE_COUNT>& lods);
  bool bindVertices(const d3d8::DrawCall& call);
  void uploadUserVertices(const d3d8::DrawCall& call);
  bool prepare(const d3d8::DrawCall& call);
  void forgetBindings() { stateKnown_ = false; }
  void takeContext();
  void setAttribute(unsigned location, unsigned type, unsigned stream, unsigned offset);
  void makeStreamBuffers();
  // With D3DRS_LASTPIXEL on (its default), the end pixel of each line, which GL's lines
  // leave out.
  void drawLineEnds(const d3d8::DrawCall& call);

  GlPlatform& platform_;
  GlSystem* owner_;
  D3DPRESENT_PARAMETERS params_{};
  HWND window_ = nullptr;
  UINT width_ = 0, height_ = 0, frontWidth_ = 0, frontHeight_ = 0;
  bool depth_ = false, stencil_ = false;
  unsigned framebuffer_ = 0, colour_ = 0, depthStencil_ = 0;
  unsigned frontFramebuffer_ = 0, frontColour_ = 0;
  unsigned gammaTexture_ = 0, presentProgram_ = 0, emptyVertexArray_ = 0;
  unsigned vertexArray_ = 0, streamVertices_ = 0, streamIndices_ = 0;
  unsigned enabledAttributes_ = 0;
  bool s3tc_ = false;
  std::unique_ptr<GlResources> resources_;
  std::unique_ptr<ProgramCache> programs_;
  std::unique_ptr<GlRenderStates> states_;
  std::map<DWORD, TranslatedShader> vertexShaders_, pixelShaders_;
  // What the current draw reads its vertices from, per stream.
  std::array<unsigned, 16> streamBuffer_{};
  std::array<std::size_t, 16> streamBase_{};
  std::array<unsigned, 16> streamStride_{};
  int drawsSkipped_ = 0;
  int bindingsMade_ = 0;
  int texturesRebound_ = 0;
  int statesCompared_ = 0;
  // The state of the last draw whose program, uniforms, textures and vertex layout are
  // still bound; a draw in the same state only draws.
  d3d8::DeviceState lastState_{};
  const Program* boundProgram_ = nullptr;
  bool stateKnown_ = false;
  bool lastUser_ = false;
  int lastChanges_ = -1;
  // The front's write counts of the draw that left the bindings (DrawCall).
  std::uint64_t lastStateChanges_ = 0, lastTextureChanges_ = 0;
  std::array<DWORD, D3D8_STAGE_COUNT> lastLods_{};
  std::array<TextureKind, D3D8_STAGE_COUNT> lastKinds_{};
};

}  // namespace d3d8gl
