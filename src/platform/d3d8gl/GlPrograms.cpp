#include "platform/d3d8gl/GlPrograms.h"

#include "platform/d3d8gl/ShaderInterface.h"

#include <epoxy/gl.h>

#include <string>

namespace d3d8gl {

namespace {

const char* const kUniformNames[kUniformCount] = {
    "uViewport", "uPixelShift", "uWorldView", "uNormalMatrix", "uProjection", "uTextureMatrix",
    "uMaterialDiffuse", "uMaterialAmbient", "uMaterialSpecular", "uMaterialEmissive", "uMaterialPower", "uGlobalAmbient",
    "uLightDiffuse", "uLightSpecular", "uLightAmbient", "uLightPosition", "uLightDirection", "uLightAttenuation",
    "uLightSpot", "uFog", "uPointSize", "uTextureFactor", "uFogColour", "uAlphaReference", "uBumpMatrix",
    "uBumpLuminance", "uVertexConstants", "uPixelConstants"};

}  // namespace

ProgramCache::~ProgramCache() {
  for (auto& [key, program] : programs_) glDeleteProgram(program.name);
}

unsigned ProgramCache::compile(unsigned stage, const std::string& source, std::string* error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[2048] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  if (error) *error = std::string(log) + "\n" + source;
  glDeleteShader(shader);
  return 0;
}

const Program* ProgramCache::get(const std::string& key, const std::function<ProgramSources()>& sources) {
  auto it = programs_.find(key);
  if (it != programs_.end()) return it->second.name ? &it->second : nullptr;
  Program& program = programs_[key];
  const ProgramSources text = sources();
  ++compiled_;
  const GLuint vs = compile(GL_VERTEX_SHADER, text.vertex, &lastError_);
  const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, text.pixel, &lastError_) : 0;
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    return nullptr;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    lastError_ = log;
    glDeleteProgram(p);
    return nullptr;
  }
  program.name = p;
  for (unsigned u = 0; u < kUniformCount; ++u) program.uniforms[u] = glGetUniformLocation(p, kUniformNames[u]);
  // Samplers sit on fixed units: stage n on unit n, the palette after them.
  glUseProgram(p);
  for (int stage = 0; stage < 8; ++stage) {
    const std::string name = "uTexture" + std::to_string(stage);
    const GLint at = glGetUniformLocation(p, name.c_str());
    if (at >= 0) glUniform1i(at, stage);
  }
  if (GLint at = glGetUniformLocation(p, "uPalette"); at >= 0) glUniform1i(at, static_cast<GLint>(kPaletteUnit));
  return &program;
}

}  // namespace d3d8gl
