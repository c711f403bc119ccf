/*
 * Compiles and links GLSL programs and finds them again through two maps, from a draw's key to a
 * program and from the two stages' text to the program that owns the GL name. A new text passes
 * through link(), finish() and keep(), which appends it to the store file. warm() fills the text
 * map from that file, so a later get() with the same text links nothing. Building a cache with a
 * store, warming, linking and destroying it need a current context.
 */
#include "platform/d3d8gl/GlPrograms.h"

#include "platform/d3d8gl/ProgramStore.h"
#include "platform/d3d8gl/ShaderInterface.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace d3d8gl {

namespace {

// In the order of enum Uniform: finish() pairs name and slot by index, so an entry added or moved
// in one must be in the other too.
const char* const kUniformNames[kUniformCount] = {
    "uViewport", "uPixelShift", "uWorldView", "uNormalMatrix", "uProjection", "uTextureMatrix",
    "uMaterialDiffuse", "uMaterialAmbient", "uMaterialSpecular", "uMaterialEmissive", "uMaterialPower", "uGlobalAmbient",
    "uLightDiffuse", "uLightSpecular", "uLightAmbient", "uLightPosition", "uLightDirection", "uLightAttenuation",
    "uLightSpot", "uFog", "uPointSize", "uTextureFactor", "uFogColour", "uAlphaReference", "uBumpMatrix",
    "uBumpLuminance", "uVertexConstants", "uPixelConstants"};

std::string& storePath() {
  static std::string path;
  return path;
}

// What tells programs apart: their two stages' text.
std::string textIdentity(const ProgramSources& text) { return text.vertex + '\0' + text.pixel; }

// The store's key of a program whose draw key names a run's shader handles: its text's
// FNV-1a digest, the same in every run.
std::string digestKey(const std::string& identity) {
  // The T keeps a digest apart from the stable draw keys, which programFor starts with F.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  char digits[24];
  std::snprintf(digits, sizeof digits, "T%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

}  // namespace

void setProgramStore(const std::string& path) { storePath() = path; }
const std::string& programStore() { return storePath(); }

ProgramCache::ProgramCache(std::string store) : store_(std::move(store)) {
  // Without a store the driver isn't asked, and binaries_ stays false, as no binary would be
  // written or read.
  if (store_.empty()) return;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  binaries_ = formats > 0;
}

// Pointers given out by get() end with the cache.
ProgramCache::~ProgramCache() {
  for (auto& [text, program] : byText_)
    if (program.name) glDeleteProgram(program.name);
}

// On success the caller owns the shader and must delete it. On failure `error` gets the log, cut
// to the buffer's size, followed by the whole source.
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

const Program* ProgramCache::get(const std::string& key, const std::function<ProgramSources()>& sources,
                                 bool stableKey) {
  if (const auto known = byKey_.find(key); known != byKey_.end()) return known->second;
  const ProgramSources text = sources();
  const std::string identity = textIdentity(text);
  auto found = byText_.find(identity);
  if (found == byText_.end()) {
    // The entry goes in before the link, so a text that fails stays with name 0 and isn't tried
    // again, even under another key. The count includes such failures.
    found = byText_.emplace(identity, Program{}).first;
    ++compiled_;
    if (link(found->second, text)) keep(stableKey ? key : digestKey(identity), text, found->second.name);
  }
  // byKey_ points into byText_. That holds because unordered_map keeps its elements in place when
  // it grows, and entries are not erased while the cache lives.
  const Program* program = found->second.name ? &found->second : nullptr;
  byKey_.emplace(key, program);
  return program;
}

bool ProgramCache::link(Program& program, const ProgramSources& text) {
  const GLuint vs = compile(GL_VERTEX_SHADER, text.vertex, &lastError_);
  const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, text.pixel, &lastError_) : 0;
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  const GLuint p = glCreateProgram();
  // The hint takes effect at the next link, so it must come before glLinkProgram.
  if (binaries_) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // An attached shader is only marked here; GL frees it once the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    lastError_ = log;
    glDeleteProgram(p);
    return false;
  }
  program.name = p;
  finish(program);
  return true;
}

// Leaves this program in use, so a caller has to bind the one it wants afterwards. Sampler units
// are part of the program's own state, so setting them once is enough.
void ProgramCache::finish(Program& program) {
  const GLuint p = program.name;
  for (unsigned u = 0; u < kUniformCount; ++u) program.uniforms[u] = glGetUniformLocation(p, kUniformNames[u]);
  // Samplers sit on fixed units: stage n on unit n, the palette after them.
  glUseProgram(p);
  for (int stage = 0; stage < 8; ++stage) {
    const std::string name = "uTexture" + std::to_string(stage);
    const GLint at = glGetUniformLocation(p, name.c_str());
    if (at >= 0) glUniform1i(at, stage);
  }
  if (GLint at = glGetUniformLocation(p, "uPalette"); at >= 0) glUniform1i(at, static_cast<GLint>(kPaletteUnit));
}

void ProgramCache::keep(const std::string& key, const ProgramSources& text, unsigned name) {
  if (store_.empty()) return;
  // The sources are stored even when no binary can be had; warm() then links from them.
  StoredProgram stored{key, text.vertex, text.pixel, 0, {}};
  if (binaries_) {
    GLint length = 0;
    glGetProgramiv(name, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length > 0) {
      stored.binary.resize(static_cast<std::size_t>(length));
      GLsizei written = 0;
      GLenum format = 0;
      glGetProgramBinary(name, length, &written, &format, stored.binary.data());
      // Cut to the bytes the driver really wrote, so that no padding is stored.
      stored.binary.resize(static_cast<std::size_t>(written));
      stored.binaryFormat = format;
    }
  }
  appendProgramStore(store_, stored);
}

int ProgramCache::warm() {
  int linked = 0;
  for (const StoredProgram& stored : readProgramStore(store_)) {
    const std::string identity = textIdentity(ProgramSources{stored.vertex, stored.pixel});
    // A text already held, such as one stored twice, is skipped.
    if (byText_.count(identity)) continue;
    Program program;
    bool ok = false;
    if (binaries_ && !stored.binary.empty()) {
      const GLuint p = glCreateProgram();
      glProgramBinary(p, stored.binaryFormat, stored.binary.data(), static_cast<GLsizei>(stored.binary.size()));
      GLint status = GL_FALSE;
      glGetProgramiv(p, GL_LINK_STATUS, &status);
      if (status) {
        program.name = p;
        // Loading a binary resets uniforms to their defaults, so the sampler units have to be set
        // here just as after a link.
        finish(program);
        ok = true;
        ++fromBinary_;
      } else {
        glDeleteProgram(p);  // another driver or version: the sources still serve
      }
    }
    if (!ok) {
      ok = link(program, ProgramSources{stored.vertex, stored.pixel});
      // Its binary for this driver replaces the one it no longer takes.
      if (ok && binaries_) keep(stored.key, ProgramSources{stored.vertex, stored.pixel}, program.name);
    }
    if (!ok) continue;  // a failing program stays out: its draw reports it as before
    // Only the text map is filled: the first draw of a key still builds its text, then finds the
    // program here. compiled_ is left alone, so it counts draws only.
    byText_.emplace(identity, program);
    ++warmed_;
    ++linked;
  }
  return linked;
}

}  // namespace d3d8gl
