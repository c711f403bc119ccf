// The program of a draw: a fixed-function part or a translated shader for each stage,
// composed into GLSL and cached by the key of what shaped the text (and by the text itself).
#include "platform/d3d8gl/GlDevice.h"
#include "platform/d3d8gl/GlSystem.h"
#include "platform/d3d8gl/ShaderInterface.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace d3d8gl {

using d3d8::DeviceState;

namespace {

// The environment is read once, at the first call, so a later change has no effect; only the exact
// value "1" turns tracing on.
bool tracing() {
  static const bool on = [] {
    const char* v = std::getenv("QUARNEL_TRACE");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

// Gives each stage whose bit is set in `stages` a function sampleN(vec4) of the same shape
// whatever its texture kind. With stages = 0b101 the text defines sample0 and sample2 and nothing
// for stage 1.
std::string samplerDeclarations(const std::array<TextureKind, D3D8_STAGE_COUNT>& kinds, unsigned stages) {
  std::string c;
  for (unsigned i = 0; i < D3D8_STAGE_COUNT; ++i) {
    if (!(stages & (1u << i))) continue;
    const std::string n = std::to_string(i);
    switch (kinds[i]) {
      case TextureKind::Flat:
        c += "uniform sampler2D uTexture" + n + ";\nvec4 sample" + n + "(vec4 t) { return texture(uTexture" + n +
             ", t.xy); }\n";
        break;
      case TextureKind::Paletted:
        c += "uniform sampler2D uTexture" + n + ";\nvec4 sample" + n + "(vec4 t) { return paletted(uTexture" + n +
             ", t.xy); }\n";
        break;
      case TextureKind::Cube:
        c += "uniform samplerCube uTexture" + n + ";\nvec4 sample" + n + "(vec4 t) { return texture(uTexture" + n +
             ", t.xyz); }\n";
        break;
      // A kind with no case above gets no sampler uniform; its function yields opaque black.
      default:
        c += "vec4 sample" + n + "(vec4 t) { return vec4(0.0, 0.0, 0.0, 1.0); }\n";
        break;
    }
  }
  return c;
}

}  // namespace

// The result belongs to programs_. Null comes back for a shader handle the device doesn't hold,
// before any key is built, and for a program that failed to compile or link.
const Program* GlDevice::programFor(const DeviceState& state, const std::array<TextureKind, D3D8_STAGE_COUNT>& kinds) {
  const bool deviceWFog = owner_ && (owner_->adapter_.caps.RasterCaps & D3DPRASTERCAPS_WFOG) != 0;
  const FixedFunctionKey ff = fixedFunctionKey(state, kinds, deviceWFog);
  // An odd value is a shader handle, an even one a fixed-function vertex format. Pixel shaders
  // have no such mark: there zero alone means fixed function.
  const bool shaderVertex = (state.vertexShader & 1) != 0;
  const TranslatedShader* vs = nullptr;
  const TranslatedShader* ps = nullptr;
  if (shaderVertex) {
    auto it = vertexShaders_.find(state.vertexShader);
    if (it == vertexShaders_.end()) return nullptr;
    vs = &it->second;
  }
  if (state.pixelShader != 0) {
    auto it = pixelShaders_.find(state.pixelShader);
    if (it == pixelShaders_.end()) return nullptr;
    ps = &it->second;
  }
  // The cache returns a known key's program without building its text, so whatever shapes the text
  // must be in the key, or a draw would get a program made for another state.
  std::string key;
  key.reserve(256);
  if (vs) {
    key += 'V';
    // The handle goes in as four raw bytes, zeros included, which std::string holds and compares
    // by length.
    key.append(reinterpret_cast<const char*>(&state.vertexShader), 4);
    key += ff.flat ? 'f' : 's';
  } else {
    key += 'F';
    appendVertexKey(ff, key);
  }
  if (ps) {
    key += 'P';
    key.append(reinterpret_cast<const char*>(&state.pixelShader), 4);
    // Only the sampled stages count, since samplerDeclarations writes nothing for the others; a
    // texture change on an unsampled stage keeps the key.
    for (unsigned i = 0; i < D3D8_STAGE_COUNT; ++i)
      if (ps->texturesSampled & (1u << i)) key += static_cast<char>(kinds[i]);
    key += static_cast<char>(ff.pixel.fogTableMode);
    key += static_cast<char>(ff.pixel.wFog);
    key += static_cast<char>(ff.pixel.vertexFog);
    key += static_cast<char>(ff.pixel.alphaFunc);
    key += ff.flat ? 'f' : 's';
  } else {
    key += 'F';
    appendPixelKey(ff, key);
  }
  // The count rises only when get() meets a text it doesn't hold yet, which tells a draw that
  // linked from one that found its program.
  const int compiledBefore = programs_->compiledCount();
  const auto linkStart = std::chrono::steady_clock::now();
  const Program* program = programs_->get(key, [&]() {
    ProgramSources sources;
    if (vs)
      sources.vertex = "#version 330 core\n" + positionConventions() + vertexVaryings(ff.flat) + vs->vertexMain;
    else
      sources.vertex = fixedVertexShader(ff);
    if (ps) {
      FixedFunctionKey tail = ff;
      // GLSL needs functions declared before they are called, so the sampleN functions come before
      // the translated body, and the body before the main() that calls its shade().
      sources.pixel = "#version 330 core\n" + pixelVaryings(ff.flat) + pixelUniforms() +
                      samplerDeclarations(kinds, ps->texturesSampled) + ps->pixelBody +
                      "void main() {\n  vec4 colour = shade();\n" + pixelTail(tail, false);
    } else {
      sources.pixel = fixedPixelShader(ff);
    }
    return sources;
  }, /*stableKey=*/vs == nullptr && ps == nullptr);  // a shader's handle is no name across runs
  if (program == nullptr) logLine("GL program failed: " + programs_->lastError());
  // Traced, so that a long pass can be told apart as a program linked in the middle of play.
  if (programs_->compiledCount() != compiledBefore && tracing()) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - linkStart);
    logLine("trace: GL program linked at a draw in " + std::to_string(ms.count()) + " ms");
  }
  return program;
}

}  // namespace d3d8gl
