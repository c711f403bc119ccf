/*
 * Translates Direct3D render and texture-stage states into GL calls. apply() and applySampler()
 * build a complete value in GL terms, compare it with the one remembered from last time, send the
 * parts that differ and remember the new value. This works while no other code changes the same GL
 * state unannounced; forgetMasks() is how such a change to the raster state is made known. The
 * constructor ties a sampler object to each texture unit, so later calls change just its
 * parameters.
 */
#include "platform/d3d8gl/GlRenderStates.h"

#include "platform/d3d8gl/GlMath.h"

#include <epoxy/gl.h>

#include <cstring>

namespace d3d8gl {

namespace {

unsigned compareFunc(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// D3DBLEND_ONE falls to the default. The two BOTH values would too, which is why apply() splits
// them into a pair of ordinary factors first.
unsigned blendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

unsigned blendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The names cross over: Direct3D's plain INCR and DECR wrap round while GL's plain ones clamp, so
// INCRSAT becomes GL_INCR and INCR becomes GL_INCR_WRAP.
unsigned stencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

unsigned addressMode(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

void setEnabled(unsigned cap, bool on) {
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
}

}  // namespace

GlRenderStates::GlRenderStates() {
  glGenSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
  // Stage i stays on unit i. A bound sampler object overrides the filter and wrap settings of the
  // texture on its unit, so these follow the stage and not the texture.
  for (unsigned i = 0; i < samplers_.size(); ++i) glBindSampler(i, samplers_[i]);
  // Flat shading takes the colour of a primitive's first vertex, as Direct3D does.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Direct3D's clockwise triangles come out counter-clockwise in GL's window space,
  // because the picture is stored top row first (see ShaderInterface.cpp).
  glFrontFace(GL_CCW);
}

GlRenderStates::~GlRenderStates() {
  glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
}

// Makes the next apply() resend the whole raster state, even where it equals current_. Sampler
// states are remembered separately and stay known.
void GlRenderStates::forgetMasks() { known_ = false; }

void GlRenderStates::apply(const d3d8::DeviceState& state, bool depthBuffer, bool stencilBuffer) {
  const auto& rs = state.renderStates;
  Raster r;
  // A target without a depth or stencil buffer turns the matching test off whatever the game asked
  // for. Any ZENABLE value but D3DZB_FALSE counts as on, D3DZB_USEW included.
  r.depthTest = depthBuffer && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  r.depthWrite = depthBuffer && rs[D3DRS_ZWRITEENABLE] != 0;
  r.depthFunc = compareFunc(rs[D3DRS_ZFUNC]);
  r.stencil = stencilBuffer && rs[D3DRS_STENCILENABLE] != 0;
  r.stencilFunc = compareFunc(rs[D3DRS_STENCILFUNC]);
  r.stencilRef = static_cast<int>(rs[D3DRS_STENCILREF]);
  r.stencilMask = rs[D3DRS_STENCILMASK];
  r.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
  r.stencilFail = stencilOp(rs[D3DRS_STENCILFAIL]);
  r.stencilZFail = stencilOp(rs[D3DRS_STENCILZFAIL]);
  r.stencilPass = stencilOp(rs[D3DRS_STENCILPASS]);
  r.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
  DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
  // These two source values fix both factors and override DESTBLEND: BOTHSRCALPHA with a
  // destination of ONE still gives SRCALPHA and INVSRCALPHA.
  if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
  if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
  r.blendSrc = blendFactor(src);
  r.blendDst = blendFactor(dst);
  r.blendOp = blendEquation(rs[D3DRS_BLENDOP]);
  r.cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
  // Clockwise Direct3D triangles are GL's front faces under the constructor's GL_CCW setting, so
  // culling CW means culling GL_FRONT.
  r.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
  r.polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
  r.colourMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
  r.zBias = static_cast<float>(rs[D3DRS_ZBIAS]);
  if (known_ && r == current_) return;
  const Raster old = current_;
  const bool all = !known_;
  // Reports every field as changed on first use and after forgetMasks(). In the lines below, the
  // comma keeps the count under the same if as the call.
  auto changed = [&](auto Raster::*field) { return all || old.*field != r.*field; };
  if (changed(&Raster::depthTest)) setEnabled(GL_DEPTH_TEST, r.depthTest), ++calls_;
  if (changed(&Raster::depthWrite)) glDepthMask(r.depthWrite ? GL_TRUE : GL_FALSE), ++calls_;
  if (changed(&Raster::depthFunc)) glDepthFunc(r.depthFunc), ++calls_;
  if (changed(&Raster::stencil)) setEnabled(GL_STENCIL_TEST, r.stencil), ++calls_;
  // GL takes function, reference and mask in one call, so a change to one resends all three; the
  // stencil operations and blend factors are grouped likewise.
  if (all || old.stencilFunc != r.stencilFunc || old.stencilRef != r.stencilRef || old.stencilMask != r.stencilMask)
    glStencilFunc(r.stencilFunc, r.stencilRef, r.stencilMask), ++calls_;
  if (changed(&Raster::stencilWriteMask)) glStencilMask(r.stencilWriteMask), ++calls_;
  if (all || old.stencilFail != r.stencilFail || old.stencilZFail != r.stencilZFail || old.stencilPass != r.stencilPass)
    glStencilOp(r.stencilFail, r.stencilZFail, r.stencilPass), ++calls_;
  if (changed(&Raster::blend)) setEnabled(GL_BLEND, r.blend), ++calls_;
  if (all || old.blendSrc != r.blendSrc || old.blendDst != r.blendDst) glBlendFunc(r.blendSrc, r.blendDst), ++calls_;
  if (changed(&Raster::blendOp)) glBlendEquation(r.blendOp), ++calls_;
  if (changed(&Raster::cull)) setEnabled(GL_CULL_FACE, r.cull), ++calls_;
  if (changed(&Raster::cullFace)) glCullFace(r.cullFace), ++calls_;
  if (changed(&Raster::polygonMode)) glPolygonMode(GL_FRONT_AND_BACK, r.polygonMode), ++calls_;
  if (changed(&Raster::colourMask)) {
    glColorMask((r.colourMask & D3DCOLORWRITEENABLE_RED) != 0, (r.colourMask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (r.colourMask & D3DCOLORWRITEENABLE_BLUE) != 0, (r.colourMask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    ++calls_;
  }
  if (changed(&Raster::zBias)) {
    // A larger bias draws nearer: one unit of depth-buffer resolution per step.
    setEnabled(GL_POLYGON_OFFSET_FILL, r.zBias != 0.0f);
    // GL adds the offset to the depth and smaller is nearer, hence the minus: a bias of 4 gives -4
    // units. The zero factor keeps the offset independent of the polygon's slope.
    glPolygonOffset(0.0f, -r.zBias);
    ++calls_;
  }
  current_ = r;
  known_ = true;
}

void GlRenderStates::applySampler(unsigned stage, const std::array<DWORD, D3D8_STAGESTATE_COUNT>& t, bool paletted,
                                  bool cube) {
  Sampler s;
  // A stage not yet set has valid false in its remembered copy, so the comparison below cannot
  // match and its parameters are sent in full.
  s.valid = true;
  s.wrapS = addressMode(t[D3DTSS_ADDRESSU]);
  s.wrapT = addressMode(t[D3DTSS_ADDRESSV]);
  s.wrapR = cube ? GL_CLAMP_TO_EDGE : addressMode(t[D3DTSS_ADDRESSW]);
  const bool linearMag = !paletted && t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
  const bool linearMin = !paletted && t[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
  s.magFilter = linearMag ? GL_LINEAR : GL_NEAREST;
  // GL packs the minifying and mip filters into one value: MINFILTER linear with MIPFILTER point
  // becomes GL_LINEAR_MIPMAP_NEAREST. A paletted texture takes the default case and so stays on
  // its base level.
  switch (paletted ? D3DTEXF_NONE : t[D3DTSS_MIPFILTER]) {
    case D3DTEXF_POINT: s.minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case D3DTEXF_LINEAR: s.minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: s.minFilter = linearMin ? GL_LINEAR : GL_NEAREST; break;
  }
  s.border = t[D3DTSS_BORDERCOLOR];
  s.lodBias = asFloat(t[D3DTSS_MIPMAPLODBIAS]);
  // GL rejects an anisotropy below 1, so a MAXANISOTROPY of 0 is raised to 1.
  s.anisotropy = (t[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC || t[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC)
                     ? static_cast<float>(t[D3DTSS_MAXANISOTROPY] ? t[D3DTSS_MAXANISOTROPY] : 1)
                     : 1.0f;
  Sampler& old = samplerStates_[stage];
  if (old == s) return;
  const unsigned name = samplers_[stage];
  const bool all = !old.valid;
  if (all || old.wrapS != s.wrapS) glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(s.wrapS));
  if (all || old.wrapT != s.wrapT) glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(s.wrapT));
  if (all || old.wrapR != s.wrapR) glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(s.wrapR));
  if (all || old.magFilter != s.magFilter) glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(s.magFilter));
  if (all || old.minFilter != s.minFilter) glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(s.minFilter));
  if (all || old.border != s.border) {
    // The DWORD is packed alpha, red, green, blue from the top byte, while GL wants red first and
    // alpha last: 0x80FF0000 becomes 1, 0, 0 and about 0.5.
    const float c[4] = {((s.border >> 16) & 0xFF) / 255.0f, ((s.border >> 8) & 0xFF) / 255.0f, (s.border & 0xFF) / 255.0f,
                        ((s.border >> 24) & 0xFF) / 255.0f};
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, c);
  }
  if (all || old.lodBias != s.lodBias) glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, s.lodBias);
  // Sent only where the driver lists the extension, as GL reports an error for a parameter it does
  // not know.
  if ((all || old.anisotropy != s.anisotropy) && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.anisotropy);
  ++calls_;
  old = s;
}

}  // namespace d3d8gl
