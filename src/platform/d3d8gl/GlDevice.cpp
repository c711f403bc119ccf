/*
 * Turns the draw, clear and present calls of one Direct3D 8 device into OpenGL calls. open() makes
 * the resource, program and render-state helpers that the later calls use. A draw takes the shared
 * context, compares its state with the one last bound, and then keeps the bindings, swaps the
 * changed textures or goes through prepare() before it issues the GL draw. Methods that disturb
 * the bindings call forgetBindings(), so that the next draw binds in full. present() copies the
 * back buffer through the gamma ramp into a front texture, which the platform shows and
 * readFrontBuffer() reads.
 */
#include "platform/d3d8gl/GlDevice.h"

#include "platform/d3d8/D3D8Formats.h"
#include "platform/d3d8gl/GlMath.h"
#include "platform/d3d8gl/GlSystem.h"
#include "platform/d3d8gl/ShaderInterface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace d3d8gl {

using d3d8::DeviceState;
using d3d8::DrawCall;
using d3d8::DrawKind;

namespace {

// The device whose bindings and render states the shared context holds now.
const GlDevice* g_boundBy = nullptr;

unsigned primitiveMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// The present pass: the back buffer through the gamma ramp, texel for texel.
const char* const kPresentVertex = R"(#version 330 core
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";
// Each channel becomes an index into the 256-texel ramp, rounded to the nearest step: 0.5 * 255 +
// 0.5 is 128, so texel 128 is read. Red, green and blue are looked up separately, because the ramp
// holds a curve for each.
const char* const kPresentPixel = R"(#version 330 core
uniform sampler2D uPicture;
uniform sampler2D uRamp;
out vec4 fragColour;
void main() {
  vec4 c = texelFetch(uPicture, ivec2(gl_FragCoord.xy), 0);
  ivec3 i = ivec3(floor(clamp(c.rgb, 0.0, 1.0) * 255.0 + 0.5));
  fragColour = vec4(texelFetch(uRamp, ivec2(i.r, 0), 0).r, texelFetch(uRamp, ivec2(i.g, 0), 0).g,
                    texelFetch(uRamp, ivec2(i.b, 0), 0).b, 1.0);
}
)";

// Windowed, only the copy effect that asks for it waits for the vertical blank; full
// screen, the presentation interval says how many blanks to wait for.
int swapInterval(const D3DPRESENT_PARAMETERS& params) {
  if (params.Windowed) return params.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC ? 1 : 0;
  switch (params.FullScreen_PresentationInterval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    // The default interval and the interval of one both wait for one blank.
    default: return 1;
  }
}

// These are sized formats, as glTexStorage2D demands. Back buffer formats not listed, such as
// 15-bit colour, are drawn in 8 bits a channel.
unsigned colourFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R5G6B5: return GL_RGB565;
    case D3DFMT_A8R8G8B8: return GL_RGBA8;
    default: return GL_RGB8;  // X8R8G8B8: destination alpha reads as one
  }
}

// Formats with stencil bits have to reach the default case: makeTargets() attaches them as depth
// and stencil together, and only a packed format is complete there.
unsigned depthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32F;
    default: return GL_DEPTH24_STENCIL8;
  }
}

// Attribute layout of a vertex declaration element type: components, GL type, normalised.
struct AttributeFormat {
  // The component count for glVertexAttribPointer, or GL_BGRA, which that call takes in place of
  // four.
  int size;
  unsigned type;
  bool normalised;
};

AttributeFormat attributeFormat(unsigned d3dType) {
  switch (d3dType) {
    case D3DVSDT_FLOAT1: return {1, GL_FLOAT, false};
    case D3DVSDT_FLOAT2: return {2, GL_FLOAT, false};
    case D3DVSDT_FLOAT3: return {3, GL_FLOAT, false};
    // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA swaps it into red-first order
    // for the shader, and GL accepts that size for bytes only when they are normalised.
    case D3DVSDT_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, true};
    // Not normalised: the shader sees whole numbers from 0 to 255.
    case D3DVSDT_UBYTE4: return {4, GL_UNSIGNED_BYTE, false};
    case D3DVSDT_SHORT2: return {2, GL_SHORT, false};
    case D3DVSDT_SHORT4: return {4, GL_SHORT, false};
    default: return {4, GL_FLOAT, false};
  }
}

// Where each part of an FVF vertex sits.
struct FvfLayout {
  // positionSize and weights count floats; the others are byte offsets from the start of the
  // vertex. An offset of 0 means nothing by itself, so the has... flags tell whether a part is
  // present.
  unsigned positionSize = 3, weights = 0, normal = 0, pointSize = 0, diffuse = 0, specular = 0;
  unsigned tex[8] = {};
  unsigned texSize[8] = {};
  unsigned sets = 0;
  bool hasNormal = false, hasPointSize = false, hasDiffuse = false, hasSpecular = false;
};

// Walks the parts in the fixed order that Direct3D lays them out, with `at` as the running byte
// offset. For XYZ, normal, diffuse and one two-float texture set, the normal is at 12, the diffuse
// colour at 24 and the texture coordinates at 28.
FvfLayout fvfLayout(DWORD fvf) {
  FvfLayout l;
  unsigned at = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZRHW: l.positionSize = 4; at = 16; break;
    case D3DFVF_XYZ: at = 12; break;
    default:
      // The blended position codes go up in steps of two from D3DFVF_XYZB1, one weight more each
      // time. XYZB3 is two steps on, so 4 / 2 + 1 gives 3 weights, and the next part starts at 12
      // + 12 = 24.
      l.weights = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1;
      at = 12 + 4 * l.weights;
      break;
  }
  if (fvf & D3DFVF_NORMAL) l.hasNormal = true, l.normal = at, at += 12;
  if (fvf & D3DFVF_PSIZE) l.hasPointSize = true, l.pointSize = at, at += 4;
  if (fvf & D3DFVF_DIFFUSE) l.hasDiffuse = true, l.diffuse = at, at += 4;
  if (fvf & D3DFVF_SPECULAR) l.hasSpecular = true, l.specular = at, at += 4;
  // The count field is four bits wide and could say up to 15, but the arrays hold eight sets.
  l.sets = std::min<unsigned>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (unsigned set = 0; set < l.sets; ++set) {
    // Each set has two bits for its size, from bit 16 up. The codes do not follow the sizes: two
    // floats is code 0, so a vertex format that says nothing about a set gets two.
    switch ((fvf >> (set * 2 + 16)) & 3) {
      case D3DFVF_TEXTUREFORMAT1: l.texSize[set] = 1; break;
      case D3DFVF_TEXTUREFORMAT2: l.texSize[set] = 2; break;
      case D3DFVF_TEXTUREFORMAT3: l.texSize[set] = 3; break;
      default: l.texSize[set] = 4; break;
    }
    l.tex[set] = at;
    at += 4 * l.texSize[set];
  }
  return l;
}

}  // namespace

// ---- device ----

GlDevice::GlDevice(GlPlatform& platform, GlSystem* owner) : platform_(platform), owner_(owner) {}

// The pointers to this device are dropped first, even when the context has gone: a new device at
// the same address would otherwise pass for the one whose bindings the context holds. The GL names
// mean something only in their own context, so they are deleted only once it is current.
GlDevice::~GlDevice() {
  if (owner_ && owner_->lastDevice_ == this) owner_->lastDevice_ = nullptr;
  if (g_boundBy == this) g_boundBy = nullptr;
  if (!platform_.makeCurrent()) return;
  resources_.reset();
  programs_.reset();
  states_.reset();
  releaseTargets();
  glDeleteProgram(presentProgram_);
  glDeleteTextures(1, &gammaTexture_);
  const unsigned arrays[] = {emptyVertexArray_, vertexArray_};
  glDeleteVertexArrays(2, arrays);
  const unsigned buffers[] = {streamVertices_, streamIndices_};
  glDeleteBuffers(2, buffers);
}

// GL ignores the name 0 when deleting, so this can run before there are any targets. Zeroing the
// names afterwards makes a second call harmless.
void GlDevice::releaseTargets() {
  const unsigned framebuffers[] = {framebuffer_, frontFramebuffer_};
  glDeleteFramebuffers(2, framebuffers);
  const unsigned textures[] = {colour_, frontColour_};
  glDeleteTextures(2, textures);
  glDeleteRenderbuffers(1, &depthStencil_);
  framebuffer_ = frontFramebuffer_ = colour_ = frontColour_ = depthStencil_ = 0;
}

// Used by both open() and reset(). The old targets go before the new ones are made, so a false
// return does not leave the earlier picture in place. The size fields and params_ are already the
// new ones by then.
bool GlDevice::makeTargets(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  forgetBindings();
  releaseTargets();
  params_ = params;
  width_ = params.BackBufferWidth;
  height_ = params.BackBufferHeight;
  // Windowed, the front buffer is the whole desktop and the window sits at its corner.
  frontWidth_ = params.Windowed ? std::max(desktop.Width, width_) : width_;
  frontHeight_ = params.Windowed ? std::max(desktop.Height, height_) : height_;
  depth_ = params.EnableAutoDepthStencil != 0;
  stencil_ = depth_ && d3d8::hasStencil(params.AutoDepthStencilFormat);
  const auto w = static_cast<GLsizei>(width_), h = static_cast<GLsizei>(height_);

  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenTextures(1, &colour_);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glTexStorage2D(GL_TEXTURE_2D, 1, colourFormat(params.BackBufferFormat), w, h);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // 16-bit colour need not be renderable before OpenGL 4.1: draw in 8 bits instead.
    glDeleteTextures(1, &colour_);
    // A fresh name is needed, since glTexStorage2D fixes a texture's format for good.
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGB8, w, h);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  }
  if (depth_) {
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat(params.AutoDepthStencilFormat), w, h);
    // The attachment point has to fit the format: a depth-only renderbuffer at the combined point
    // would make the framebuffer incomplete.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depthStencil_);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

  glGenTextures(1, &frontColour_);
  glBindTexture(GL_TEXTURE_2D, frontColour_);
  // The front texture is the size of the back buffer even in a window. frontWidth_ and
  // frontHeight_ may be larger, and readFrontBuffer() fills the difference with black.
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
  glGenFramebuffers(1, &frontFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, frontFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontColour_, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, w, h);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClearStencil(0);
  // glClear obeys the write masks, and an earlier draw may have left some of them closed. They are
  // opened here, and states_ is told below that its record of them no longer holds.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | (depth_ ? GL_DEPTH_BUFFER_BIT : 0u) | (stencil_ ? GL_STENCIL_BUFFER_BIT : 0u));
  if (states_) states_->forgetMasks();
  return true;
}

// open() calls this once; reset() keeps these objects. The vertex array without attributes is for
// the present pass, as a core profile draws nothing unless some vertex array is bound.
void GlDevice::makeStreamBuffers() {
  glGenVertexArrays(1, &emptyVertexArray_);
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &streamVertices_);
  glGenBuffers(1, &streamIndices_);
  std::string error;
  const unsigned vs = ProgramCache::compile(GL_VERTEX_SHADER, kPresentVertex, &error);
  const unsigned fs = ProgramCache::compile(GL_FRAGMENT_SHADER, kPresentPixel, &error);
  presentProgram_ = glCreateProgram();
  glAttachShader(presentProgram_, vs);
  glAttachShader(presentProgram_, fs);
  glLinkProgram(presentProgram_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  // A sampler's unit is stored in the program object, so setting it once is enough and present()
  // need not repeat it.
  glUseProgram(presentProgram_);
  glUniform1i(glGetUniformLocation(presentProgram_, "uPicture"), 0);
  glUniform1i(glGetUniformLocation(presentProgram_, "uRamp"), 1);
  glGenTextures(1, &gammaTexture_);
  D3DGAMMARAMP identity;
  // 257 stretches 8 bits evenly over 16: 0 stays 0, 128 becomes 32896 and 255 becomes 65535. With
  // this ramp the picture passes unchanged until another one is set.
  for (int i = 0; i < 256; ++i) identity.red[i] = identity.green[i] = identity.blue[i] = static_cast<WORD>(i * 257);
  setGammaRamp(identity);
}

// The order matters: makeTargets() and setGammaRamp() need the context current, and
// makeStreamBuffers() has to name the gamma texture before it sets the first ramp, because
// setGammaRamp() does nothing while that name is 0.
HRESULT GlDevice::open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  if (!platform_.makeCurrent()) return D3DERR_NOTAVAILABLE;
  s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  resources_ = std::make_unique<GlResources>(s3tc_);
  programs_ = std::make_unique<ProgramCache>(programStore());
  states_ = std::make_unique<GlRenderStates>();
  // states_ is new at this point, which is what takeContext() would have seen to, so the device
  // can claim the context directly.
  g_boundBy = this;
  makeStreamBuffers();
  // The programs of earlier runs are linked now, while the game starts, rather than at
  // their first draw in the middle of play.
  if (const int warmed = programs_->warm(); warmed > 0)
    logLine("GL programs: " + std::to_string(warmed) + " linked before drawing (" +
            std::to_string(programs_->fromBinaryCount()) + " from the driver's binaries)");
  if (!makeTargets(params, desktop)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

// Only the targets are rebuilt. Resources, programs and translated shaders live on through a
// reset.
HRESULT GlDevice::reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) {
  if (!platform_.makeCurrent()) return D3DERR_DEVICELOST;
  return makeTargets(params, desktop) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

void GlDevice::clear(const d3d8::ClearCall& call) {
  if (!platform_.makeCurrent()) return;
  takeContext();
  forgetBindings();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  float c[4];
  colourOf(call.colour, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(call.z);
  // The stencil buffer has eight bits, so the higher ones are dropped.
  glClearStencil(static_cast<GLint>(call.stencil & 0xFF));
  // A clear writes whatever the masks of drawing say.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  // Forgetting the masks is not enough by itself. A draw in an unchanged state skips prepare(),
  // and with it the states_->apply() that sets them again, so the bindings are forgotten above as
  // well.
  states_->forgetMasks();
  // Bits for a depth or stencil buffer that the device lacks are left out. The clear runs once for
  // each rectangle, so an empty list clears nothing.
  GLbitfield bits = 0;
  if (call.flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
  if ((call.flags & D3DCLEAR_ZBUFFER) && depth_) bits |= GL_DEPTH_BUFFER_BIT;
  if ((call.flags & D3DCLEAR_STENCIL) && stencil_) bits |= GL_STENCIL_BUFFER_BIT;
  glEnable(GL_SCISSOR_TEST);
  // Rows are stored top first, so Direct3D's rectangles are GL's as they are.
  for (const RECT& r : call.rects) {
    // GL wants a width and height in place of the far edges: left 10, top 20, right 110, bottom 70
    // becomes 10, 20, 100, 50.
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(bits);
  }
  glDisable(GL_SCISSOR_TEST);
}

// The state is not looked at: whatever it holds is reported as drawable in one pass.
HRESULT GlDevice::validate(const DeviceState&, DWORD* passes) {
  *passes = 1;
  return D3D_OK;
}

// Packs the three curves into one 256 by 1 texture, where texel i holds entry i of each. The new
// ramp shows from the next present() on, since the front texture already holds converted colours.
// Unit 1 is also a texture stage's unit, so the bindings are forgotten.
void GlDevice::setGammaRamp(const D3DGAMMARAMP& ramp) {
  if (!platform_.makeCurrent() || gammaTexture_ == 0) return;
  forgetBindings();
  std::vector<WORD> texels(256 * 4);
  for (int i = 0; i < 256; ++i) {
    texels[i * 4] = ramp.red[i];
    texels[i * 4 + 1] = ramp.green[i];
    texels[i * 4 + 2] = ramp.blue[i];
    texels[i * 4 + 3] = 0xFFFF;
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gammaTexture_);
  // GL expects a full mipmap chain by default, and a texture with one level would count as
  // incomplete without this limit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, 256, 1, 0, GL_RGBA, GL_UNSIGNED_SHORT, texels.data());
  glActiveTexture(GL_TEXTURE0);
}

void GlDevice::present() {
  if (!platform_.makeCurrent()) return;
  takeContext();
  forgetBindings();
  // The pass writes straight into the front texture. The tests, blending, culling and masks that
  // the last draw left would otherwise cut into or tint the picture, so each is switched off or
  // opened first.
  glBindFramebuffer(GL_FRAMEBUFFER, frontFramebuffer_);
  glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  states_->forgetMasks();
  glUseProgram(presentProgram_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, colour_);
  // A sampler object overrides the texture's own parameters, so the one a draw left on this unit
  // is taken off.
  glBindSampler(0, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, gammaTexture_);
  glBindSampler(1, 0);
  glBindVertexArray(emptyVertexArray_);
  // No vertex data is read. The vertex shader turns vertex numbers 0, 1 and 2 into the corners
  // (-1, -1), (3, -1) and (-1, 3), a single triangle that covers the whole viewport.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  states_ = std::make_unique<GlRenderStates>();  // samplers rebound, every state set again
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  PresentedFrame frame;
  frame.texture = frontColour_;
  frame.width = width_;
  frame.height = height_;
  frame.window = window_;
  frame.swapInterval = swapInterval(params_);
  platform_.showFrame(frame);
}

// `dest` must hold frontHeight_ rows of `pitch` bytes, with frontWidth_ pixels of four bytes in
// each. All of it is made opaque black first, which is also the result when the context has gone.
// A 640 by 480 picture on a 1024 by 768 desktop then fills the top left corner.
void GlDevice::readFrontBuffer(BYTE* dest, INT pitch) {
  for (UINT y = 0; y < frontHeight_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dest + static_cast<std::ptrdiff_t>(y) * pitch);
    std::fill(row, row + frontWidth_, 0xFF000000u);
  }
  if (!platform_.makeCurrent()) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frontFramebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL counts the row length in pixels: a pitch of 4096 bytes is 1024. It is set back to 0
  // afterwards so that later reads are packed tightly.
  glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
  glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, dest);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  for (UINT y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dest + static_cast<std::ptrdiff_t>(y) * pitch);
    for (UINT x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
  }
}

void GlDevice::windowChanged(HWND window, void*) { window_ = window; }

// ---- resources and shaders ----

void GlDevice::resourceCreated(d3d8::ResourceBase& resource) {
  if (platform_.makeCurrent()) resources_->created(resource);
}

void GlDevice::resourceChanged(const d3d8::ResourceChange& change) { resources_->changed(change); }

void GlDevice::resourceReleased(d3d8::ResourceBase& resource) {
  // resources_ is null until open() has run, so a release before then has nothing to undo.
  if (resources_ && platform_.makeCurrent()) resources_->released(resource);
}

void GlDevice::paletteChanged(UINT palette, const PALETTEENTRY* entries) {
  if (platform_.makeCurrent()) resources_->paletteChanged(palette, entries);
}

// Translation happens at creation, so a shader that cannot be translated is refused here with the
// reason in the log, and its handle is never stored.
HRESULT GlDevice::shaderCreated(const d3d8::ShaderRecord& shader) {
  TranslatedShader t = shader.pixel ? translatePixelShader(shader.function, shader.functionLength)
                                    : translateVertexShader(shader.declaration, shader.declarationLength,
                                                            shader.function, shader.functionLength);
  if (!t.ok) {
    logLine(std::string(shader.pixel ? "Pixel" : "Vertex") + " shader not translated to GLSL: " + t.error);
    return D3DERR_INVALIDCALL;
  }
  (shader.pixel ? pixelShaders_ : vertexShaders_)[shader.handle] = std::move(t);
  // The draw state names a shader by its handle alone. If a handle comes back with other code, the
  // state would compare as equal and the old program would stay bound.
  forgetBindings();
  return D3D_OK;
}

void GlDevice::shaderDeleted(DWORD handle, bool pixel) {
  (pixel ? pixelShaders_ : vertexShaders_).erase(handle);
  forgetBindings();
}

// ---- drawing ----

void GlDevice::bindStageTexture(const DeviceState& s, unsigned stage) {
  // The first level sampled: the stage's MAXMIPLEVEL or the texture's LOD, the larger.
  IDirect3DBaseTexture8* texture = s.textures[stage];
  const UINT firstLevel = texture ? std::max<UINT>(s.stageStates[stage][D3DTSS_MAXMIPLEVEL], texture->GetLOD()) : 0;
  // The caller has to select the stage's texture unit first. A stage without a texture name leaves
  // its sampler as it was.
  const BoundTexture bound = resources_->texture(texture, firstLevel);
  if (bound.name == 0) return;
  states_->applySampler(stage, s.stageStates[stage], bound.kind == TextureKind::Paletted, bound.kind == TextureKind::Cube);
}

void GlDevice::bindTextures(const DeviceState& s) {
  for (unsigned stage = 0; stage < D3D8_STAGE_COUNT; ++stage) {
    glActiveTexture(GL_TEXTURE0 + stage);
    bindStageTexture(s, stage);
  }
  glActiveTexture(GL_TEXTURE0 + kPaletteUnit);
  glBindTexture(GL_TEXTURE_2D, resources_->palette(s.currentPalette));
  glActiveTexture(GL_TEXTURE0);
}

// Needs vertexArray_ bound and the stream arrays filled in. glVertexAttribPointer records the
// buffer bound at that moment, so each attribute may read from a different stream. The caller adds
// the location to enabledAttributes_.
void GlDevice::setAttribute(unsigned location, unsigned type, unsigned stream, unsigned offset) {
  const AttributeFormat f = attributeFormat(type);
  glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_[stream]);
  const auto* pointer = reinterpret_cast<const void*>(streamBase_[stream] + offset);
  glVertexAttribPointer(location, f.size, f.type, f.normalised ? GL_TRUE : GL_FALSE,
                        static_cast<GLsizei>(streamStride_[stream]), pointer);
  if (!(enabledAttributes_ & (1u << location))) glEnableVertexAttribArray(location);
}

void GlDevice::uploadUserVertices(const DrawCall& call) {
  // Indices count from the start of the caller's array, not from minIndex, so the vertices before
  // it are sent too: minIndex 10 with 20 vertices uploads 30.
  const UINT vertices = call.kind == DrawKind::IndexedPrimitiveUP ? call.minIndex + call.numVertices : call.vertexCount;
  glBindBuffer(GL_ARRAY_BUFFER, streamVertices_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices) * call.userStride, call.userVertices, GL_STREAM_DRAW);
}

bool GlDevice::bindVertices(const DrawCall& call) {
  const DeviceState& s = *call.state;
  glBindVertexArray(vertexArray_);
  if (call.userVertices) {
    streamBuffer_[0] = streamVertices_;
    streamBase_[0] = 0;
    streamStride_[0] = call.userStride;
  } else {
    for (unsigned i = 0; i < s.streams.size(); ++i) {
      streamBuffer_[i] = s.streams[i].buffer ? resources_->vertexBuffer(s.streams[i].buffer) : 0;
      streamBase_[i] = 0;
      streamStride_[i] = s.streams[i].stride;
    }
  }
  unsigned wanted = 0;
  const unsigned before = enabledAttributes_;
  // Bit 0 tells the handle of a created shader from a vertex format code. A shader's declaration
  // may spread its elements over several streams, while a format code describes stream 0 alone.
  if (s.vertexShader & 1) {
    const TranslatedShader& vs = vertexShaders_.at(s.vertexShader);
    for (const VertexElement& e : vs.elements) {
      if (streamBuffer_[e.stream] == 0 && !call.userVertices) return false;
      setAttribute(e.reg, e.type, e.stream, e.offset);
      // Recorded at once rather than after the loop, so that the mask still matches the vertex
      // array when a later element returns false.
      enabledAttributes_ |= 1u << e.reg;
      wanted |= 1u << e.reg;
    }
  } else {
    const FvfLayout l = fvfLayout(s.vertexShader);
    auto add = [&](unsigned location, unsigned type, unsigned offset) {
      setAttribute(location, type, 0, offset);
      enabledAttributes_ |= 1u << location;
      wanted |= 1u << location;
    };
    add(kPositionAttribute, l.positionSize == 4 ? D3DVSDT_FLOAT4 : D3DVSDT_FLOAT3, 0);
    // The codes for one to four floats are 0 to 3, so a count less one is the type: two weights
    // give D3DVSDT_FLOAT2. An attribute holds at most four values, hence the limit. Texture
    // coordinates below use the same step.
    if (l.weights > 0) add(kBlendWeightAttribute, std::min(l.weights, 4u) - 1, 12);
    if (l.hasNormal) add(kNormalAttribute, D3DVSDT_FLOAT3, l.normal);
    if (l.hasPointSize) add(kPointSizeAttribute, D3DVSDT_FLOAT1, l.pointSize);
    if (l.hasDiffuse) add(kDiffuseAttribute, D3DVSDT_D3DCOLOR, l.diffuse);
    if (l.hasSpecular) add(kSpecularAttribute, D3DVSDT_D3DCOLOR, l.specular);
    for (unsigned set = 0; set < l.sets; ++set) add(kTexCoordAttribute + set, l.texSize[set] - 1, l.tex[set]);
  }
  // These are the locations enabled earlier or just now that this layout does not use. With 0, 1
  // and 3 enabled and only 0 and 1 wanted, location 3 is disabled, so that it cannot read from a
  // buffer of an earlier draw.
  const unsigned stale = (before | enabledAttributes_) & ~wanted;
  for (unsigned i = 0; i < 16; ++i)
    if (stale & (1u << i)) glDisableVertexAttribArray(i);
  enabledAttributes_ = wanted;
  return true;
}

// Binds everything a draw needs; false when it cannot be drawn.
bool GlDevice::prepare(const DrawCall& call) {
  // The texture kinds come first because the program depends on them. The record of what is bound
  // is written only at the end, and draw() clears stateKnown_ before the call, so a false return
  // at any step makes the next draw bind in full.
  ++bindingsMade_;
  const DeviceState& s = *call.state;
  std::array<TextureKind, D3D8_STAGE_COUNT> kinds{};
  for (unsigned i = 0; i < D3D8_STAGE_COUNT; ++i) kinds[i] = resources_->kindOf(s.textures[i]);
  const Program* program = programFor(s, kinds);
  if (program == nullptr) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  const D3DVIEWPORT8& v = s.viewport;
  glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
             static_cast<GLsizei>(v.Height));
  glDepthRange(v.MinZ, v.MaxZ);
  glUseProgram(program->name);
  boundProgram_ = program;
  setUniforms(*program, s);
  bindTextures(s);
  states_->apply(s, depth_, stencil_);
  if (!bindVertices(call)) return false;
  if (call.kind == DrawKind::IndexedPrimitive)
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, resources_->indexBuffer(s.indexData.buffer));
  // A byte copy brings the padding along too, which the byte comparisons in sameAsBound() and
  // onlyTexturesChanged() would otherwise trip over.
  std::memcpy(static_cast<void*>(&lastState_), &s, sizeof s);
  lastKinds_ = kinds;
  lastUser_ = call.userVertices != nullptr;
  lastChanges_ = resources_->changeCount();
  stateKnown_ = true;
  return true;
}

bool GlDevice::sameAsBound(const DeviceState& s) {
  ++statesCompared_;
  return std::memcmp(static_cast<const void*>(&lastState_), &s, sizeof s) == 0;
}

// Compares the bytes before and after the texture array and leaves out the array itself. It is
// therefore also true when the textures are equal and only a level of detail has changed.
bool GlDevice::onlyTexturesChanged(const DeviceState& s) {
  ++statesCompared_;
  const auto* now = reinterpret_cast<const unsigned char*>(&s);
  const auto* last = reinterpret_cast<const unsigned char*>(&lastState_);
  const std::size_t begin = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&s.textures) - now);
  const std::size_t end = begin + sizeof s.textures;
  return std::memcmp(now, last, begin) == 0 && std::memcmp(now + end, last + end, sizeof s - end) == 0;
}

// A draw whose state differs from the bound one in its textures alone (or their first levels)
// binds the stages that changed: the program stays while each stage's kind of texture does,
// and nothing else a draw binds depends on the texture. False, with nothing changed that a
// full binding would not set again, when a kind differs.
bool GlDevice::rebindTextures(const DeviceState& s, const std::array<DWORD, D3D8_STAGE_COUNT>& lods) {
  // All the changed stages are checked before any is bound, so a false return leaves the bindings
  // and lastState_ untouched. Changes in stages 0 and 2 set bits 1 and 4, and the second loop
  // binds just those two.
  unsigned changed = 0;
  for (unsigned stage = 0; stage < D3D8_STAGE_COUNT; ++stage) {
    if (s.textures[stage] == lastState_.textures[stage] && lods[stage] == lastLods_[stage]) continue;
    if (resources_->kindOf(s.textures[stage]) != lastKinds_[stage]) return false;
    changed |= 1u << stage;
  }
  for (unsigned stage = 0; stage < D3D8_STAGE_COUNT; ++stage) {
    if (!(changed & (1u << stage))) continue;
    glActiveTexture(GL_TEXTURE0 + stage);
    bindStageTexture(s, stage);
    lastState_.textures[stage] = s.textures[stage];
  }
  glActiveTexture(GL_TEXTURE0);
  ++texturesRebound_;
  return true;
}

void GlDevice::takeContext() {
  if (g_boundBy == this) return;
  // Another device drew last on the shared context: nothing it left bound is ours.
  states_ = std::make_unique<GlRenderStates>();
  forgetBindings();
  g_boundBy = this;
}

void GlDevice::draw(const DrawCall& call) {
  if (!platform_.makeCurrent()) return;
  takeContext();
  const DeviceState& s = *call.state;
  const bool user = call.userVertices != nullptr;
  // The upload happens even when the bindings can stay, since the same pointer may hold new
  // vertices. The attributes refer to the buffer by name, and refilling it keeps that name.
  if (user) uploadUserVertices(call);
  // A texture's LOD is not part of the draw state; it changes the level bound.
  std::array<DWORD, D3D8_STAGE_COUNT> lods{};
  for (unsigned i = 0; i < D3D8_STAGE_COUNT; ++i) lods[i] = s.textures[i] ? s.textures[i]->GetLOD() : 0;
  const bool sameResources = stateKnown_ && user == lastUser_ && lastChanges_ == resources_->changeCount();
  // The front counts its writes to the state: with no write since the last draw the state is
  // the bound one, and with writes to the textures alone the rest of it is. Otherwise (or
  // when the draw is not counted) the state is compared, since a write may set what was.
  const bool counted = call.stateChanges != 0;
  // If the last draw had counts of 7 state and 3 texture writes, then 7 and 3 again means nothing
  // was written, 7 and 4 leaves only the textures to compare, and 8 calls for comparing the whole
  // state.
  const bool texturesAtMost = counted && call.stateChanges == lastStateChanges_;
  const bool unwritten = texturesAtMost && call.textureChanges == lastTextureChanges_;
  const bool same = sameResources && lods == lastLods_ &&
                    (unwritten || (texturesAtMost ? s.textures == lastState_.textures : sameAsBound(s)));
  // rebindTextures() is tried only when the resources are unchanged and the difference lies in the
  // textures or their levels. If that does not hold, or a texture's kind differs, the draw falls
  // through to a full prepare().
  if (!same && !(sameResources && (texturesAtMost || onlyTexturesChanged(s)) && rebindTextures(s, lods))) {
    stateKnown_ = false;
    if (!prepare(call)) {
      ++drawsSkipped_;
      return;
    }
  }
  // These are stored even when a comparison found the state equal, so the next draw can again be
  // settled by the counts alone.
  lastLods_ = lods;
  lastStateChanges_ = call.stateChanges;
  lastTextureChanges_ = call.textureChanges;

  const unsigned mode = primitiveMode(call.type);
  switch (call.kind) {
    case DrawKind::Primitive:
      glDrawArrays(mode, static_cast<GLint>(call.startVertex), static_cast<GLsizei>(call.vertexCount));
      break;
    case DrawKind::PrimitiveUP:
      glDrawArrays(mode, 0, static_cast<GLsizei>(call.vertexCount));
      break;
    case DrawKind::IndexedPrimitive: {
      // The start is given to GL as a byte offset: index 6 of 16-bit indices is byte 12. GL adds
      // the base vertex to each index after reading it.
      const UINT size = s.indexData.format == D3DFMT_INDEX32 ? 4 : 2;
      glDrawElementsBaseVertex(mode, static_cast<GLsizei>(call.indexCount),
                               size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<std::size_t>(call.startIndex) * size),
                               static_cast<GLint>(s.baseVertexIndex));
      break;
    }
    case DrawKind::IndexedPrimitiveUP: {
      // The index buffer binding belongs to the bound vertex array, and the indices are new with
      // each call, so both are set here and not in prepare().
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
      const UINT size = call.userIndexSize == 4 ? 4 : 2;
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.indexCount) * size, call.userIndices,
                   GL_STREAM_DRAW);
      glDrawElements(mode, static_cast<GLsizei>(call.indexCount), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                     nullptr);
      break;
    }
  }
  if ((call.type == D3DPT_LINELIST || call.type == D3DPT_LINESTRIP) && s.renderStates[D3DRS_LASTPIXEL] != 0)
    drawLineEnds(call);
}

void GlDevice::drawLineEnds(const DrawCall& call) {
  const DeviceState& s = *call.state;
  const bool indexed = call.kind == DrawKind::IndexedPrimitive || call.kind == DrawKind::IndexedPrimitiveUP;
  const UINT count = indexed ? call.indexCount : call.vertexCount;
  if (count < 2) return;
  // The last vertex of a strip; the second of each pair of a list.
  std::vector<GLint> firsts;
  // A strip of 5 vertices needs only vertex 4, as each earlier end is the first pixel of the next
  // segment. A list of 6 needs 1, 3 and 5; a last vertex without a partner is passed over.
  if (call.type == D3DPT_LINESTRIP) {
    firsts.push_back(static_cast<GLint>(count - 1));
  } else {
    for (UINT i = 1; i < count; i += 2) firsts.push_back(static_cast<GLint>(i));
  }
  // Each end is one pixel, whatever point size the draw's state holds.
  const int pointSize = boundProgram_ ? boundProgram_->uniforms[uPointSize] : -1;
  if (pointSize >= 0) glUniform1f(pointSize, 1.0f);
  const GLsizei ends = static_cast<GLsizei>(firsts.size());
  if (!indexed) {
    const GLint start = call.kind == DrawKind::Primitive ? static_cast<GLint>(call.startVertex) : 0;
    for (GLint& f : firsts) f += start;
    const std::vector<GLsizei> ones(firsts.size(), 1);
    glMultiDrawArrays(GL_POINTS, firsts.data(), ones.data(), ends);
  } else {
    const bool up = call.kind == DrawKind::IndexedPrimitiveUP;
    const UINT size = up ? (call.userIndexSize == 4 ? 4 : 2) : (s.indexData.format == D3DFMT_INDEX32 ? 4 : 2);
    // The offset is in bytes from the start of the index buffer: with 16-bit indices, start index
    // 6 and end 1 give 12 + 2 = 14.
    const std::size_t base = up ? 0 : static_cast<std::size_t>(call.startIndex) * size;
    std::vector<const void*> offsets;
    for (GLint f : firsts) offsets.push_back(reinterpret_cast<const void*>(base + static_cast<std::size_t>(f) * size));
    const std::vector<GLsizei> ones(firsts.size(), 1);
    const std::vector<GLint> bases(firsts.size(), up ? 0 : static_cast<GLint>(s.baseVertexIndex));
    glMultiDrawElementsBaseVertex(GL_POINTS, ones.data(), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                  offsets.data(), ends, const_cast<GLint*>(bases.data()));
  }
  // The program stays bound, and a following draw in the same state does not run setUniforms(), so
  // the size is put back here. The render state keeps the float's bits in an integer.
  if (pointSize >= 0) glUniform1f(pointSize, asFloat(s.renderStates[D3DRS_POINTSIZE]));
}

}  // namespace d3d8gl
