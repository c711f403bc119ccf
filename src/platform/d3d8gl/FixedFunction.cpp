/*
 * Turns Direct3D 8 device state into GLSL text. fixedFunctionKey copies the states that shape the
 * program into a key and leaves many unused ones at their defaults, so that draws differing only
 * in those get equal keys. appendVertexKey and appendPixelKey flatten the key into bytes;
 * fixedVertexShader and fixedPixelShader build the two shaders from the key alone. The generated
 * pieces rely on shared local names: P and N in the vertex shader, current, temp and colour in the
 * pixel shader. A new state that alters the text has to go into the key, its bytes and the
 * generator together.
 */
#include "platform/d3d8gl/FixedFunction.h"

#include "platform/d3d8gl/ShaderInterface.h"

#include <cstring>

namespace d3d8gl {

namespace {

using d3d8::DeviceState;

// Number of floats of texture coordinate set `set` in an FVF.
unsigned texCoordSize(std::uint32_t fvf, unsigned set) {
  // Each set has a two-bit size code from bit 16 up, so set 1 sits in bits 18 and 19. The codes do
  // not count floats (0 means two floats, 3 means one), hence the switch.
  switch ((fvf >> (set * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT2: return 2;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    default: return 4;
  }
}

unsigned texCoordSets(std::uint32_t fvf) { return (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT; }

bool pretransformed(std::uint32_t fvf) { return (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW; }

// Blend weights the position carries (XYZB1..XYZB5).
unsigned blendWeights(std::uint32_t fvf) {
  const std::uint32_t p = fvf & D3DFVF_POSITION_MASK;
  // The codes rise in steps of two from XYZB1 (6): XYZB3 is 10, so (10 - 6) / 2 + 1 = 3. XYZ (2)
  // and XYZRHW (4) lie below it and carry no weights.
  return p >= D3DFVF_XYZB1 ? (p - D3DFVF_XYZB1) / 2 + 1 : 0;
}

// Tells whether a stage reads `arg`, ignoring modifier bits such as complement. Argument 0 counts
// only for MULTIPLYADD and LERP, the three-operand ops. Arguments 1 and 2 count whatever the op,
// so SELECTARG1 with a texture in argument 2 is still a use. The colour op is not tested for
// DISABLE because fixedFunctionKey stops at such a stage before asking.
bool usesArgument(const StageKey& s, DWORD arg) {
  for (int i = 0; i < 3; ++i) {
    const bool colourUsed = i == 0 ? (s.colourOp == D3DTOP_MULTIPLYADD || s.colourOp == D3DTOP_LERP) : true;
    const bool alphaUsed = i == 0 ? (s.alphaOp == D3DTOP_MULTIPLYADD || s.alphaOp == D3DTOP_LERP) : true;
    if (colourUsed && (s.colourArgs[i] & D3DTA_SELECTMASK) == arg) return true;
    if (alphaUsed && s.alphaOp != D3DTOP_DISABLE && (s.alphaArgs[i] & D3DTA_SELECTMASK) == arg) return true;
  }
  return false;
}

void put(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

std::string num(unsigned v) { return std::to_string(v); }

// ---- vertex part ----

std::string colourSource(const VertexKey& k, std::uint8_t source, const char* material) {
  // A vertex colour is named only if the vertex format has it, since fixedVertexShader declares no
  // input otherwise. The remaining cases fall back to the material uniform.
  if (k.colourVertex) {
    if (source == D3DMCS_COLOR1 && (k.fvf & D3DFVF_DIFFUSE)) return "aDiffuse";
    if (source == D3DMCS_COLOR2 && (k.fvf & D3DFVF_SPECULAR)) return "aSpecular";
  }
  return material;
}

// Emits the lighting sums and writes vDiffuse and vSpecular. The text reads P and N, so
// fixedVertexShader must have declared them first. Each light gets its own braces, which lets L,
// atten and the other locals be declared anew for the next one.
std::string lightingCode(const VertexKey& k) {
  std::string c;
  c += "  vec3 lAmbient = vec3(0.0), lDiffuse = vec3(0.0), lSpecular = vec3(0.0);\n";
  c += "  vec3 toEye = " + std::string(k.localViewer ? "-normalize(P)" : "vec3(0.0, 0.0, 1.0)") + ";\n";
  for (unsigned i = 0; i < k.lightCount; ++i) {
    const std::string n = num(i);
    c += "  {\n    vec3 L; float atten = 1.0;\n";
    if (k.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
      c += "    L = -uLightDirection[" + n + "].xyz;\n";
    } else {
      c += "    vec3 toLight = uLightPosition[" + n + "].xyz - P;\n    float d = length(toLight);\n";
      c += "    L = toLight / max(d, 1e-20);\n";
      c += "    vec4 a = uLightAttenuation[" + n + "];\n";
      // a.w is the range, beyond which the light gives nothing; x, y and z weigh 1, d and d
      // squared. With a = (1, 0, 0.25, 100) and d = 2 the factor is 1 / (1 + 0.25 * 4) = 0.5.
      c += "    atten = (d > a.w) ? 0.0 : 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-20);\n";
      if (k.lightTypes[i] == D3DLIGHT_SPOT) {
        c += "    vec4 s = uLightSpot[" + n + "];\n";
        c += "    float rho = dot(-L, uLightDirection[" + n + "].xyz);\n";
        // s.x and s.y are the cosines bounding the inner and outer cone, s.z the falloff power.
        // With s = (0.9, 0.7, 1) and rho = 0.8 the factor is 0.1 / 0.2 = 0.5. If both cosines are
        // equal, one of the first two tests decides and the division is not reached.
        c += "    float spot = rho > s.x ? 1.0 : (rho <= s.y ? 0.0 : pow(max((rho - s.y) / (s.x - s.y), 0.0), s.z));\n";
        c += "    atten *= spot;\n";
      }
    }
    c += "    lAmbient += atten * uLightAmbient[" + n + "].rgb;\n";
    c += "    lDiffuse += atten * max(dot(N, L), 0.0) * uLightDiffuse[" + n + "].rgb;\n";
    if (k.specular) {
      c += "    vec3 H = normalize(toEye + L);\n";
      c += "    float nh = max(dot(N, H), 0.0);\n";
      // A power of zero takes the constant 1, because pow(0, 0) is undefined in GLSL.
      c += "    lSpecular += atten * (uMaterialPower > 0.0 ? pow(nh, uMaterialPower) : 1.0) * uLightSpecular[" + n +
           "].rgb;\n";
    }
    c += "  }\n";
  }
  const std::string diffuse = colourSource(k, k.diffuseSource, "uMaterialDiffuse");
  const std::string ambient = colourSource(k, k.ambientSource, "uMaterialAmbient");
  const std::string specular = colourSource(k, k.specularSource, "uMaterialSpecular");
  const std::string emissive = colourSource(k, k.emissiveSource, "uMaterialEmissive");
  c += "  vDiffuse = clamp(vec4(" + emissive + ".rgb + " + ambient + ".rgb * (uGlobalAmbient.rgb + lAmbient) + " +
       diffuse + ".rgb * lDiffuse, " + diffuse + ".a), 0.0, 1.0);\n";
  c += "  vSpecular = clamp(vec4(" + specular + ".rgb * lSpecular, " + specular + ".a), 0.0, 1.0);\n";
  return c;
}

std::string texCoordInput(const VertexKey& k, unsigned set, bool forTransform) {
  if (set >= texCoordSets(k.fvf)) return "vec4(0.0, 0.0, 0.0, 1.0)";
  const std::string a = "aTex" + num(set);
  // Missing components read as 1 in the first free place when a matrix follows (so a
  // 2D set picks up the translation in the third row), as 0/1 otherwise.
  switch (texCoordSize(k.fvf, set)) {
    case 1: return forTransform ? "vec4(" + a + ".x, 1.0, 0.0, 0.0)" : "vec4(" + a + ".x, 0.0, 0.0, 1.0)";
    case 2: return forTransform ? "vec4(" + a + ".xy, 1.0, 0.0)" : "vec4(" + a + ".xy, 0.0, 1.0)";
    case 3: return "vec4(" + a + ".xyz, 1.0)";
    default: return a;
  }
}

std::string texCoordCode(const FixedFunctionKey& key, unsigned stage, bool hasEyeSpace) {
  const StageKey& s = key.stages[stage];
  // The low byte counts the coordinates to transform. PROJECTED lies above it, so that flag alone
  // does not bring in the matrix.
  const bool transformed = (s.transformFlags & 0xFF) != D3DTTFF_DISABLE;
  std::string in;
  // The high word picks generated coordinates, the low word a vertex set; 0x00010002 gives the
  // camera-space normal and ignores the 2. Screen-space vertices have no eye-space P or N, so
  // their generated coordinates become a constant.
  switch (s.coordIndex & 0xFFFF0000u) {
    case D3DTSS_TCI_CAMERASPACENORMAL: in = hasEyeSpace ? "vec4(N, 1.0)" : "vec4(0.0, 0.0, 0.0, 1.0)"; break;
    case D3DTSS_TCI_CAMERASPACEPOSITION: in = hasEyeSpace ? "vec4(P, 1.0)" : "vec4(0.0, 0.0, 0.0, 1.0)"; break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
      in = hasEyeSpace ? std::string("vec4(reflect(") + (key.vertex.localViewer ? "normalize(P)" : "vec3(0.0, 0.0, -1.0)") +
                             ", N), 1.0)"
                       : "vec4(0.0, 0.0, 0.0, 1.0)";
      break;
    default: in = texCoordInput(key.vertex, s.coordIndex & 0xFFFF, transformed); break;
  }
  const std::string n = num(stage);
  if (transformed) return "  vTex" + n + " = uTextureMatrix[" + n + "] * " + in + ";\n";
  return "  vTex" + n + " = " + in + ";\n";
}

// Returns a GLSL expression for the share of the pixel's own colour that remains: 1 is no fog, 0
// is all fog colour. Linear fog from 10 to 50 at distance 20 gives (50 - 20) / (50 - 10) = 0.75.
// `distance` is pasted in without brackets, so pass a single term such as P.z.
std::string fogFactor(std::uint32_t mode, const char* distance) {
  const std::string d = distance;
  switch (mode) {
    case D3DFOG_LINEAR: return "clamp((uFog.y - " + d + ") / (uFog.y - uFog.x), 0.0, 1.0)";
    case D3DFOG_EXP: return "clamp(exp(-uFog.z * " + d + "), 0.0, 1.0)";
    case D3DFOG_EXP2: return "clamp(exp(-(uFog.z * " + d + ") * (uFog.z * " + d + ")), 0.0, 1.0)";
    default: return "1.0";
  }
}

}  // namespace

FixedFunctionKey fixedFunctionKey(const DeviceState& state, const std::array<TextureKind, D3D8_STAGE_COUNT>& kinds,
                                  bool deviceWFog) {
  FixedFunctionKey key;
  const auto& rs = state.renderStates;
  VertexKey& v = key.vertex;
  // The value is read as an FVF code, so the vertex part of the key has a meaning only when no
  // programmable vertex shader is set.
  v.fvf = state.vertexShader & ~D3DFVF_RESERVED0;
  const bool screen = pretransformed(v.fvf);
  v.lighting = rs[D3DRS_LIGHTING] != 0 && !screen;
  v.colourVertex = rs[D3DRS_COLORVERTEX] != 0;
  // Copied only when lighting is on: the unlit vertex shader does not read these, and copying them
  // would give identical shaders several keys.
  if (v.lighting) {
    v.specular = rs[D3DRS_SPECULARENABLE] != 0;
    v.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    v.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    v.diffuseSource = static_cast<std::uint8_t>(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    v.ambientSource = static_cast<std::uint8_t>(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    v.specularSource = static_cast<std::uint8_t>(rs[D3DRS_SPECULARMATERIALSOURCE]);
    v.emissiveSource = static_cast<std::uint8_t>(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    v.lightCount = static_cast<std::uint8_t>(state.lightCount);
    for (unsigned i = 0; i < state.lightCount; ++i) v.lightTypes[i] = static_cast<std::uint8_t>(state.lights[i].Type);
  }
  if (!screen) v.vertexBlend = rs[D3DRS_VERTEXBLEND];
  const bool fog = rs[D3DRS_FOGENABLE] != 0;
  if (fog) {
    key.pixel.fogTableMode = rs[D3DRS_FOGTABLEMODE];
    // As Direct3D: w only under a projection whose _34 is 1 (a perspective one) on a device
    // that offers it; otherwise the pixel's depth, so that orthographic and screen-space
    // draws are fogged by z in 0..1.
    key.pixel.wFog = key.pixel.fogTableMode != D3DFOG_NONE && deviceWFog && state.projection.m[2][3] == 1.0f;
    // Table fog wins over vertex fog. Only when it is off does the vertex shader supply the
    // factor. Screen-space vertices have no eye distance to compute one from, so their mode is
    // NONE and the factor comes from the specular alpha.
    if (key.pixel.fogTableMode == D3DFOG_NONE) {
      key.pixel.vertexFog = true;
      v.fogVertexMode = screen ? D3DFOG_NONE : rs[D3DRS_FOGVERTEXMODE];
      v.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    }
  }
  key.pixel.specular = rs[D3DRS_SPECULARENABLE] != 0;
  key.pixel.alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0;
  key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  for (unsigned i = 0; i < D3D8_STAGE_COUNT; ++i) {
    const auto& t = state.stageStates[i];
    // The first disabled stage ends the cascade, whatever later stages hold. An op of 0 or one
    // above LERP, the highest, ends it too, so the generators meet only known colour ops.
    if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || t[D3DTSS_COLOROP] == 0 || t[D3DTSS_COLOROP] > D3DTOP_LERP) break;
    StageKey& s = key.stages[i];
    s.colourOp = t[D3DTSS_COLOROP];
    s.colourArgs[0] = t[D3DTSS_COLORARG0];
    s.colourArgs[1] = t[D3DTSS_COLORARG1];
    s.colourArgs[2] = t[D3DTSS_COLORARG2];
    s.alphaOp = t[D3DTSS_ALPHAOP];
    s.alphaArgs[0] = t[D3DTSS_ALPHAARG0];
    s.alphaArgs[1] = t[D3DTSS_ALPHAARG1];
    s.alphaArgs[2] = t[D3DTSS_ALPHAARG2];
    s.resultArg = t[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
    s.coordIndex = t[D3DTSS_TEXCOORDINDEX];
    s.transformFlags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
    // Bump mapping reads the next stage's texture through this one's coordinates.
    const bool sampled = usesArgument(s, D3DTA_TEXTURE) || s.colourOp == D3DTOP_BUMPENVMAP ||
                         s.colourOp == D3DTOP_BLENDTEXTUREALPHA || s.colourOp == D3DTOP_BLENDTEXTUREALPHAPM ||
                         s.alphaOp == D3DTOP_BLENDTEXTUREALPHA || s.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM ||
                         s.colourOp == D3DTOP_BUMPENVMAPLUMINANCE ||
                         (i > 0 && (key.stages[i - 1].colourOp == D3DTOP_PREMODULATE));
    // An unread texture leaves no trace in the key. A stage after PREMODULATE counts as sampled
    // even if no argument names its texture, because fixedPixelShader multiplies `current` by its
    // texel.
    s.texture = sampled ? kinds[i] : TextureKind::None;
    if (!sampled) s.coordIndex = s.transformFlags = 0;
    key.pixel.activeStages = static_cast<std::uint8_t>(i + 1);
  }
  return key;
}

// Counts go in ahead of the lists they govern, so keys with different numbers of lights or stages
// cannot yield the same bytes through one list running into the next field.
void appendVertexKey(const FixedFunctionKey& key, std::string& out) {
  const VertexKey& v = key.vertex;
  put(out, v.fvf);
  put(out, (v.lighting ? 1u : 0u) | (v.colourVertex ? 2u : 0u) | (v.specular ? 4u : 0u) | (v.normalize ? 8u : 0u) |
               (v.localViewer ? 16u : 0u) | (v.rangeFog ? 32u : 0u) | (key.flat ? 64u : 0u));
  put(out, static_cast<std::uint32_t>(v.diffuseSource | (v.ambientSource << 8) | (v.specularSource << 16) |
                                      (v.emissiveSource << 24)));
  put(out, v.lightCount);
  for (unsigned i = 0; i < v.lightCount; ++i) put(out, v.lightTypes[i]);
  put(out, v.vertexBlend);
  put(out, v.fogVertexMode | (key.pixel.fogTableMode << 8));
  put(out, key.pixel.activeStages);
  for (unsigned i = 0; i < key.pixel.activeStages; ++i) {
    put(out, key.stages[i].coordIndex);
    put(out, key.stages[i].transformFlags);
  }
}

// coordIndex is left out because the pixel shader receives finished vTex values; transformFlags go
// in because sampleCode takes the projection divisor from them.
void appendPixelKey(const FixedFunctionKey& key, std::string& out) {
  const PixelKey& p = key.pixel;
  put(out, p.activeStages | (p.specular ? 0x100u : 0u) | (p.vertexFog ? 0x200u : 0u) | (key.flat ? 0x400u : 0u));
  put(out, p.fogTableMode | (p.wFog ? 0x100u : 0u));
  put(out, p.alphaFunc);
  for (unsigned i = 0; i < p.activeStages; ++i) {
    const StageKey& s = key.stages[i];
    put(out, s.colourOp);
    for (std::uint32_t a : s.colourArgs) put(out, a);
    put(out, s.alphaOp);
    for (std::uint32_t a : s.alphaArgs) put(out, a);
    // resultArg is CURRENT (1) or TEMP (5) and fits the low byte, so a cube texture (2) writing
    // CURRENT packs as 0x201.
    put(out, s.resultArg | (static_cast<std::uint32_t>(s.texture) << 8));
    put(out, s.transformFlags);
  }
}

// Builds main() in a fixed order: the position first, which declares P and N, then colours,
// texture coordinates, fog and point size, whose text may refer to them.
std::string fixedVertexShader(const FixedFunctionKey& key) {
  const VertexKey& k = key.vertex;
  const bool screen = pretransformed(k.fvf);
  std::string c = "#version 330 core\n";
  c += positionConventions();
  c += vertexVaryings(key.flat);
  c += "layout(location = 0) in vec4 aPosition;\n";
  const unsigned weights = blendWeights(k.fvf);
  // Inputs are declared only for what the vertex format carries, at fixed locations that the
  // attribute setup has to match. Code further down tests the same format bits before it names an
  // input.
  if (weights > 0) c += "layout(location = 1) in vec4 aBlendWeights;\n";
  if (k.fvf & D3DFVF_NORMAL) c += "layout(location = 2) in vec3 aNormal;\n";
  if (k.fvf & D3DFVF_PSIZE) c += "layout(location = 3) in float aPointSize;\n";
  if (k.fvf & D3DFVF_DIFFUSE) c += "layout(location = 4) in vec4 aDiffuse;\n";
  if (k.fvf & D3DFVF_SPECULAR) c += "layout(location = 5) in vec4 aSpecular;\n";
  for (unsigned set = 0; set < texCoordSets(k.fvf) && set < 8; ++set)
    c += "layout(location = " + num(kTexCoordAttribute + set) + ") in vec4 aTex" + num(set) + ";\n";
  c += R"(uniform mat4 uWorldView[4];
uniform mat3 uNormalMatrix[4];
uniform mat4 uProjection;
uniform mat4 uTextureMatrix[8];
uniform vec4 uMaterialDiffuse, uMaterialAmbient, uMaterialSpecular, uMaterialEmissive;
uniform float uMaterialPower;
uniform vec4 uGlobalAmbient;
uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];
uniform vec4 uLightPosition[8], uLightDirection[8], uLightAttenuation[8], uLightSpot[8];
uniform vec4 uFog;  // start, end, density
uniform float uPointSize;
void main() {
)";
  if (screen) {
    c += "  gl_Position = screenToGl(aPosition);\n";
    c += "  vec3 P = vec3(0.0), N = vec3(0.0);\n";
  } else {
    // Vertex blending: the last weight is one minus the others.
    const unsigned matrices = k.vertexBlend == D3DVBF_1WEIGHTS   ? 2
                              : k.vertexBlend == D3DVBF_2WEIGHTS ? 3
                              : k.vertexBlend == D3DVBF_3WEIGHTS ? 4
                                                                 : 1;
    // The vertex may carry fewer weights than the render state asks for. Three matrices with an
    // XYZB1 position (one weight) give min(1 + 1, 3) = 2, so weights the vertex lacks are not
    // read.
    const unsigned used = weights + 1 < matrices ? weights + 1 : matrices;
    const std::string normal = (k.fvf & D3DFVF_NORMAL) ? "aNormal" : "vec3(0.0)";
    c += "  vec4 pos = vec4(aPosition.xyz, 1.0);\n";
    if (used <= 1) {
      c += "  vec3 P = (uWorldView[0] * pos).xyz;\n  vec3 N = uNormalMatrix[0] * " + normal + ";\n";
    } else {
      // `rest` shrinks after each explicit weight and is read by the last matrix: weights 0.5 and
      // 0.3 leave 0.2 for the third, so the weights sum to 1.
      c += "  float rest = 1.0;\n  vec3 P = vec3(0.0), N = vec3(0.0);\n";
      const char* comp = "xyzw";
      for (unsigned m = 0; m < used; ++m) {
        const std::string w = m + 1 < used ? std::string("aBlendWeights.") + comp[m] : "rest";
        c += "  P += " + w + " * (uWorldView[" + num(m) + "] * pos).xyz;\n";
        c += "  N += " + w + " * (uNormalMatrix[" + num(m) + "] * " + normal + ");\n";
        if (m + 1 < used) c += "  rest -= " + w + ";\n";
      }
    }
    // A missing normal is the zero vector, and normalizing that is undefined in GLSL.
    if (k.normalize) c += "  N = (dot(N, N) > 0.0) ? normalize(N) : N;\n";
    c += "  gl_Position = clipToGl(uProjection * vec4(P, 1.0));\n";
  }
  if (k.lighting) {
    c += lightingCode(k);
  } else {
    c += std::string("  vDiffuse = ") + ((k.fvf & D3DFVF_DIFFUSE) ? "aDiffuse" : "vec4(1.0)") + ";\n";
    c += std::string("  vSpecular = ") + ((k.fvf & D3DFVF_SPECULAR) ? "aSpecular" : "vec4(0.0)") + ";\n";
  }
  // All eight vTex outputs are written even when fewer stages are active, because an output left
  // unwritten has an undefined value.
  for (unsigned i = 0; i < 8; ++i) {
    if (i < key.pixel.activeStages)
      c += texCoordCode(key, i, !screen);
    else
      c += "  vTex" + num(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  }
  // Fog: table fog with w reads the eye depth per pixel (without w, the pixel's depth);
  // vertex fog is computed here from it (or from the distance with range fog); without a
  // mode the specular alpha holds it.
  if (screen) {
    // aPosition.w holds 1/w here, so 0.5 gives a depth of 2. The test avoids dividing by zero.
    c += "  vFogDepth = (aPosition.w != 0.0) ? 1.0 / aPosition.w : 1.0;\n";
  } else {
    c += "  vFogDepth = P.z;\n";
  }
  if (k.fogVertexMode != D3DFOG_NONE)
    c += "  vFog = " + fogFactor(k.fogVertexMode, k.rangeFog ? "length(P)" : "P.z") + ";\n";
  else
    c += std::string("  vFog = ") + ((k.fvf & D3DFVF_SPECULAR) ? "aSpecular.a" : "1.0") + ";\n";
  c += std::string("  gl_PointSize = ") + ((k.fvf & D3DFVF_PSIZE) ? "aPointSize" : "uPointSize") + ";\n";
  c += "}\n";
  return c;
}

namespace {

// ---- pixel part ----

std::string argument(DWORD arg, bool alpha, const std::string& stageTexture) {
  // Complement is applied before alpha replication: a texture alpha of 0.25 with both modifiers
  // gives 1 - 0.25 = 0.75 in all four channels. Alpha arguments are replicated too, which keeps
  // them vec4 expressions that operation can combine like the colour ones.
  std::string v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "vDiffuse"; break;
    case D3DTA_CURRENT: v = "current"; break;
    case D3DTA_TEXTURE: v = stageTexture; break;
    case D3DTA_TFACTOR: v = "uTextureFactor"; break;
    case D3DTA_SPECULAR: v = "vSpecular"; break;
    case D3DTA_TEMP: v = "temp"; break;
    default: v = "vec4(0.0)"; break;
  }
  if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  if ((arg & D3DTA_ALPHAREPLICATE) || alpha) v = v + ".aaaa";
  return v;
}

// The result of a texture op on arguments a0, a1, a2 (vec4 expressions); `swizzle` picks
// rgb or a. Null for ops that produce nothing here (bump mapping).
std::string operation(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2,
                      const std::string& tex, const char* swizzle) {
  const std::string sw = swizzle;
  auto c = [&sw](const std::string& e) { return "(" + e + ")." + sw; };
  // Results are not clamped here: MODULATE4X of 0.5 and 0.75 gives 1.5, which fixedPixelShader
  // cuts to 1 when it stores the stage. Argument 2 comes first in the mix forms because mix(x, y,
  // t) returns y at t = 1, where argument 1 has to win.
  switch (op) {
    case D3DTOP_SELECTARG1: return c(a1);
    case D3DTOP_SELECTARG2: return c(a2);
    case D3DTOP_MODULATE: return c(a1 + " * " + a2);
    case D3DTOP_MODULATE2X: return c("2.0 * " + a1 + " * " + a2);
    case D3DTOP_MODULATE4X: return c("4.0 * " + a1 + " * " + a2);
    case D3DTOP_ADD: return c(a1 + " + " + a2);
    case D3DTOP_ADDSIGNED: return c(a1 + " + " + a2 + " - vec4(0.5)");
    case D3DTOP_ADDSIGNED2X: return c("2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))");
    case D3DTOP_SUBTRACT: return c(a1 + " - " + a2);
    case D3DTOP_ADDSMOOTH: return c(a1 + " + " + a2 + " - " + a1 + " * " + a2);
    case D3DTOP_BLENDDIFFUSEALPHA: return c("mix(" + a2 + ", " + a1 + ", vDiffuse.a)");
    case D3DTOP_BLENDTEXTUREALPHA: return c("mix(" + a2 + ", " + a1 + ", " + tex + ".a)");
    case D3DTOP_BLENDFACTORALPHA: return c("mix(" + a2 + ", " + a1 + ", uTextureFactor.a)");
    case D3DTOP_BLENDTEXTUREALPHAPM: return c(a1 + " + " + a2 + " * (1.0 - " + tex + ".a)");
    case D3DTOP_BLENDCURRENTALPHA: return c("mix(" + a2 + ", " + a1 + ", current.a)");
    // Only argument 1 passes here; fixedPixelShader does the multiplication when it reaches the
    // next stage.
    case D3DTOP_PREMODULATE: return c(a1);
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return c(a1 + " + " + a1 + ".a * " + a2);
    case D3DTOP_MODULATECOLOR_ADDALPHA: return c(a1 + " * " + a2 + " + " + a1 + ".aaaa");
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return c("(1.0 - " + a1 + ".a) * " + a2 + " + " + a1);
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return c("(vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".aaaa");
    case D3DTOP_DOTPRODUCT3:
      // Each channel maps from 0..1 to -1..1, so 0.5 stands for zero. vec4() spreads the scalar so
      // that both .rgb and .a can be taken from it.
      return c("vec4(dot((" + a1 + ".rgb - 0.5) * 2.0, (" + a2 + ".rgb - 0.5) * 2.0))");
    case D3DTOP_MULTIPLYADD: return c(a0 + " + " + a1 + " * " + a2);
    case D3DTOP_LERP: return c("mix(" + a2 + ", " + a1 + ", " + a0 + ")");
    default: return "";
  }
}

std::string sampleCode(const StageKey& s, unsigned stage, const std::string& coord) {
  const std::string n = num(stage);
  const unsigned count = s.transformFlags & 0xFF;
  // The last transformed coordinate is the divisor: PROJECTED with a count of 3 samples a flat
  // texture at coord.xy / coord[2]. With a count below 2 the flag is ignored.
  const bool projected = (s.transformFlags & D3DTTFF_PROJECTED) && count >= 2;
  const std::string divisor = projected ? std::string(coord) + "[" + num(count - 1) + "]" : "";
  switch (s.texture) {
    case TextureKind::Flat:
      return "texture(uTexture" + n + ", " + coord + ".xy" + (projected ? " / " + divisor : "") + ")";
    case TextureKind::Paletted:
      return "paletted(uTexture" + n + ", " + coord + ".xy" + (projected ? " / " + divisor : "") + ")";
    case TextureKind::Cube:
      return "texture(uTexture" + n + ", " + coord + ".xyz" + (projected ? " / " + divisor : "") + ")";
    default:
      // A stage without a texture reads opaque white, so that the default MODULATE of
      // untextured geometry shows its vertex colour.
      return "vec4(1.0)";
  }
}

std::string comparison(std::uint32_t func, const char* a, const char* b) {
  const std::string l = a, r = b;
  // ALWAYS and unknown values reach the default and let the pixel pass.
  switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return l + " < " + r;
    case D3DCMP_EQUAL: return l + " == " + r;
    case D3DCMP_LESSEQUAL: return l + " <= " + r;
    case D3DCMP_GREATER: return l + " > " + r;
    case D3DCMP_NOTEQUAL: return l + " != " + r;
    case D3DCMP_GREATEREQUAL: return l + " >= " + r;
    default: return "true";
  }
}

}  // namespace

// The last steps every pixel part shares: specular add, fog, alpha test.
std::string pixelTail(const FixedFunctionKey& key, bool addSpecular) {
  // Expects a vec4 `colour` declared in an open main(), which it closes, so it has to be appended
  // last. Specular goes in before fog so that highlights fade too. Neither touches alpha, so the
  // test sees the alpha that was handed in.
  const PixelKey& p = key.pixel;
  std::string c;
  if (addSpecular) c += "  colour.rgb = clamp(colour.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  if (p.fogTableMode != D3DFOG_NONE)
    c += "  colour.rgb = mix(uFogColour.rgb, colour.rgb, " +
         fogFactor(p.fogTableMode, p.wFog ? "vFogDepth" : "gl_FragCoord.z") + ");\n";
  else if (p.vertexFog)
    c += "  colour.rgb = mix(uFogColour.rgb, colour.rgb, clamp(vFog, 0.0, 1.0));\n";
  // Alpha is rounded to a whole number on the 0..255 scale so that EQUAL can match: 0.5 becomes
  // floor(127.5 + 0.5) = 128. uAlphaReference has to be on the same scale.
  if (p.alphaFunc != 0)
    c += "  if (!(" + comparison(p.alphaFunc, "floor(colour.a * 255.0 + 0.5)", "uAlphaReference") + ")) discard;\n";
  c += "  fragColour = colour;\n}\n";
  return c;
}

std::string pixelUniforms() {
  // In paletted(), adding 0.5 before the cut to int rounds to the nearest index. The index texture
  // needs nearest filtering, because a blend of two indices would name an unrelated palette entry;
  // texelFetch reads the palette itself unfiltered.
  return R"(uniform vec4 uTextureFactor;
uniform vec4 uFogColour;
uniform vec4 uFog;  // start, end, density
uniform float uAlphaReference;
uniform sampler2D uPalette;
uniform mat2 uBumpMatrix[8];
uniform vec2 uBumpLuminance[8];  // scale, offset
vec4 paletted(sampler2D indices, vec2 uv) {
  int index = int(texture(indices, uv).r * 255.0 + 0.5);
  return texelFetch(uPalette, ivec2(index, 0), 0);
}
)";
}

std::string fixedPixelShader(const FixedFunctionKey& key) {
  const PixelKey& p = key.pixel;
  std::string c = "#version 330 core\n";
  c += pixelVaryings(key.flat);
  c += pixelUniforms();
  for (unsigned i = 0; i < p.activeStages; ++i) {
    const TextureKind kind = key.stages[i].texture;
    if (kind == TextureKind::Flat || kind == TextureKind::Paletted)
      c += "uniform sampler2D uTexture" + num(i) + ";\n";
    else if (kind == TextureKind::Cube)
      c += "uniform samplerCube uTexture" + num(i) + ";\n";
  }
  // `current` starts as the diffuse colour, so a first stage that reads CURRENT gets the vertex
  // colour.
  c += "void main() {\n  vec4 current = vDiffuse;\n  vec4 temp = vec4(0.0);\n  vec4 colour;\n";
  if (p.activeStages == 0) {
    c += "  colour = vDiffuse;\n";
    return c + pixelTail(key, p.specular);
  }
  // Coordinates of each stage; bump mapping moves those of the stage after it.
  for (unsigned i = 0; i < p.activeStages; ++i) c += "  vec4 coord" + num(i) + " = vTex" + num(i) + ";\n";
  c += "  float bumpLuminance = 1.0;\n";
  bool premodulate = false;
  for (unsigned i = 0; i < p.activeStages; ++i) {
    const StageKey& s = key.stages[i];
    const std::string n = num(i);
    c += "  vec4 tex" + n + " = " + sampleCode(s, i, "coord" + n) + ";\n";
    // Applied before this stage's own operation, so that a CURRENT argument already includes the
    // product.
    if (premodulate) c += "  current *= tex" + n + ";\n";
    premodulate = s.colourOp == D3DTOP_PREMODULATE;
    // The bytes are two's complement seen as 0..1. Byte 127 becomes 127 / 127 = 1; from 128 up,
    // 256 / 127 is taken off, so byte 255 becomes (255 - 256) / 127 = -1/127. The stage then
    // leaves `current` and `temp` as they were.
    if (s.colourOp == D3DTOP_BUMPENVMAP || s.colourOp == D3DTOP_BUMPENVMAPLUMINANCE) {
      // The texture holds signed du, dv (and luminance); the next stage reads moved.
      c += "  {\n    vec2 duv = tex" + n + ".rg * (255.0 / 127.0) - mix(vec2(0.0), vec2(256.0 / 127.0), "
           "greaterThanEqual(tex" + n + ".rg, vec2(128.0 / 255.0)));\n";
      // The last active stage has no following coord variable to move.
      if (i + 1 < p.activeStages)
        c += "    coord" + num(i + 1) + ".xy += uBumpMatrix[" + n + "] * duv;\n";
      if (s.colourOp == D3DTOP_BUMPENVMAPLUMINANCE)
        c += "    bumpLuminance = clamp(tex" + n + ".b * uBumpLuminance[" + n + "].x + uBumpLuminance[" + n +
             "].y, 0.0, 1.0);\n";
      c += "  }\n";
      continue;
    }
    const std::string tex = "tex" + n;
    const std::string colour = operation(s.colourOp, argument(s.colourArgs[0], false, tex),
                                         argument(s.colourArgs[1], false, tex), argument(s.colourArgs[2], false, tex),
                                         tex, "rgb");
    std::string alpha;
    if (s.colourOp == D3DTOP_DOTPRODUCT3)
      alpha = "(" + colour + ").r";  // the dot product goes to all four channels
    else if (s.alphaOp == D3DTOP_DISABLE || s.alphaOp == 0 || s.alphaOp > D3DTOP_LERP)
      alpha = "current.a";
    else
      alpha = operation(s.alphaOp, argument(s.alphaArgs[0], true, tex), argument(s.alphaArgs[1], true, tex),
                        argument(s.alphaArgs[2], true, tex), tex, "a");
    // operation returns an empty string for bump ops, which can still be set as the alpha op; an
    // empty expression would not compile.
    if (alpha.empty()) alpha = "current.a";
    const std::string target = s.resultArg == D3DTA_TEMP ? "temp" : "current";
    // rgb and a are both computed before the target is written, so the alpha expression still
    // reads the old `current`.
    c += "  {\n    vec3 rgb = " + colour + ";\n";
    if (i > 0 && (key.stages[i - 1].colourOp == D3DTOP_BUMPENVMAPLUMINANCE)) c += "    rgb *= bumpLuminance;\n";
    c += "    float a = " + alpha + ";\n";
    c += "    " + target + " = clamp(vec4(rgb, a), 0.0, 1.0);\n  }\n";
  }
  // A result left in `temp` shows only if a later stage has read it into `current`.
  c += "  colour = current;\n";
  return c + pixelTail(key, p.specular);
}

}  // namespace d3d8gl
