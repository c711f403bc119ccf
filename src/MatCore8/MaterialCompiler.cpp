// The material compiler: a .mtl file's alternative shaders built in turn into a
// GMaterial, each tested against the device, the first that passes kept.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "MatCore8/MatCore.h"
#include "MatCore8/MatCoreInternal.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Marks a count the file has not given yet. Zero cannot do this, because "shaders 0" and "passes
// 0" are accepted counts.
constexpr std::uint32_t UNSET = 0xFFFFFFFF;
constexpr std::uint32_t MAXSTREAMS = 16, MAXELEMENTS = 16;
constexpr const char* MATERIAL_COMPILER_SEPARATORS = " \t\n\r,";

enum VertexKind { VTUndefined, VTFVF, VTDeclarator };
// Decides which keywords are legal. [shader] leads from GLOBAL to SHADER and [pass] to PASS; an
// [end] leads from PASS back to SHADER, and from SHADER to GLOBAL when the shader was refused.
enum Block { GLOBAL, SHADER, PASS };
// The values index the message table in bad(), so the two must keep the same order.
enum Kind { KIND_COMMAND = 0, KIND_ARGUMENT = 1, KIND_NUMBER = 2 };
// Tells CompileMaterial how to go on: Fail and MaterialDone end the reading, while Next and
// ShaderDone both carry on with the next line.
enum class Step { Next, Fail, ShaderDone, MaterialDone };

// The position of a name is also the type number that closeShader writes into the Direct3D vertex
// declaration and the index into ELEMENT_BYTES. Neither table may be reordered or extended alone.
const char* const ELEMENT_TYPES[] = {"float1", "float2", "float3", "float4", "d3dcolor", "ubyte4", "short2", "short4"};
const std::uint32_t ELEMENT_BYTES[] = {4, 8, 12, 16, 4, 4, 4, 8};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Cuts the result to 1023 characters, so a very long material path can lose the end of a message.
std::string format(const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// Does not return, so callers need no code for what follows a refused file.
[[noreturn]] void fatal(const std::string& text) { MatCore::Error(text.c_str()); }

// Takes a finished message, so callers that pass a real condition build the string even when the
// check holds.
void materialCompilerAssertMsg(bool ok, const std::string& message, const char* expression) {
  if (!ok) assertFailedMsg(message.c_str(), expression, __FILE__, __LINE__);
}

// One entry of a Stream command: Type is an index into ELEMENT_TYPES, Register the number after
// the colon.
struct Element {
  std::uint32_t Type = 0;
  std::uint8_t Register = 0;
};

// What one file's compilation keeps between lines.
struct Compilation {
  class MatCore& mc;
  GMaterial* GM;
  const char* name;  // as given
  // The material's path up to and including its last backslash, put in front of shader and
  // animation file names. It stays empty when the name has no backslash.
  std::string folder;
  std::uint32_t line = 0;
  std::string keyword;  // as written
  Block block = GLOBAL;
  std::uint32_t Shaders = UNSET;
  // Both count from 0. shader is also the number of alternatives refused so far; pass is the open
  // pass inside a PASS block and the number of closed passes outside one.
  std::uint32_t shader = 0, pass = 0;
  // Belongs to the global block, so it outlives a refused shader and is copied into the material
  // again at the next [shader].
  std::string materialID;
  // Not cleared by resetShader: one Lighting command satisfies the check at [pass] for the rest of
  // the file, while the lighting value itself goes back to false with each shader.
  bool lightingSeen = false;
  bool Worked = true;
  // Lets CompileMaterial tell a file whose shaders were all refused from one where no shader
  // reached its [end].
  bool anyShaderClosed = false;
  bool* VSLit;
  HRESULT* errorCode;
  // Per shader.
  std::uint32_t Passes = UNSET;
  std::uint32_t Stages[MAXPASSES] = {UNSET, UNSET, UNSET};
  // How many textures the shader needs at once; closeShader compares it with the device's limit
  // and stops the program when it was not given.
  std::uint32_t simultaneous = UNSET;
  // 0 and 1 are the values a file can give; 2 means the command has not been seen.
  std::uint32_t diffuseReflection = 2, ambientReflection = 2;
  bool lighting = false;
  std::uint32_t sort = 0, sortScale = 0;
  float sortBias = 0;
  // Set by either FVF or Streams. Both commands check that it is still undefined, so a shader
  // describes its vertices in one way.
  VertexKind vertexType = VTUndefined;
  std::uint32_t fvf = 0;
  std::uint32_t streams = 0;
  // Not cleared between shaders; elementCount says how many entries of each row are valid.
  Element elements[MAXSTREAMS][MAXELEMENTS];
  std::uint32_t elementCount[MAXSTREAMS] = {};
  bool alwaysPass = false, alwaysFail = false;
  std::string vertexShader, pixelShader, animation;
  // Per pass.
  bool textureFactorSet = false;
  // True while a pass is being recorded into a state block. CompileMaterial reads it to end a
  // recording that a refused line left open.
  bool recording = false;

  Compilation(class MatCore& m, GMaterial* gm, const char* n, bool* vs, HRESULT* err)
      : mc(m), GM(gm), name(n), VSLit(vs), errorCode(err) {
    const char* slash = std::strrchr(n, '\\');
    // The + 1 keeps the backslash: "data\materials\rock.mtl" gives "data\materials\".
    if (slash) folder.assign(n, static_cast<std::size_t>(slash - n + 1));
  }

  // Reports a bad argument with the keyword as the file spells it. The Fail it returns makes
  // CompileMaterial give up the whole file, not just the current shader.
  Step bad(Kind kind) {
    static const char* const texts[] = {"Invalid Command Parameter for %s at line %d in \n%s",
                                        "Invalid Argument Parameter for %s at line %d in \n%s",
                                        "Invalid Number Parameter for %s at line %d in \n%s"};
    materialCompilerAssertMsg(false, format(texts[kind], keyword.c_str(), static_cast<int>(line), name), "false");
    return Step::Fail;
  }

  [[noreturn]] void unknownKeyword() {
    fatal(format("Unrecognised keyword \"%s\" at line %d in %s", keyword.c_str(), static_cast<int>(line), name));
  }

  // Shader and pass are shown counted from 1, though they are held from 0.
  [[noreturn]] void materialError(const char* text) {
    fatal(format("Material: %s\nShader %d Pass %d Line %d\n%s", name, static_cast<int>(shader + 1),
                 static_cast<int>(pass + 1), static_cast<int>(line), text));
  }

  // Run at each [shader], so that nothing an earlier, refused alternative set is taken for a
  // setting of the new one. A new per-shader field must be added here as well as given its initial
  // value above.
  void resetShader() {
    Passes = UNSET;
    for (auto& s : Stages) s = UNSET;
    simultaneous = UNSET;
    diffuseReflection = ambientReflection = 2;
    lighting = false;
    sort = sortScale = 0;
    sortBias = 0;
    vertexType = VTUndefined;
    fvf = 0;
    streams = 0;
    for (auto& c : elementCount) c = 0;
    alwaysPass = alwaysFail = false;
    vertexShader.clear();
    pixelShader.clear();
    animation.clear();
    // Texture formats are chosen per shader; a leftover pointer would let SetTexture accept a
    // texture this shader gave no format for.
    for (auto& f : GM->TexFormat) f = nullptr;
  }

  // ReadFlags can return more than a yes or no, so values above 1 are refused.
  bool readBool(std::uint32_t* v) { return mc.ReadFlags(MapBool, v) && *v <= 1; }

  // A texture number 0..7.
  bool readTexture(std::uint32_t* t) { return mc.ReadUInt(t) && *t < MAXMATERIALTEXTURES; }

  Step line_(char* kw);
  Step global(const char* kw);
  Step shaderBlock(const char* kw);
  Step passBlock(const char* kw);
  Step readStream();
  Step textureFormat();
  Step renderState();
  Step stageState();
  Step closePass();
  Step closeShader();
  void finish(bool* Lit);
};

// Handles the lines outside any shader. The [shader] branch prepares both this object and the
// material for a fresh alternative before it switches the block.
Step Compilation::global(const char* kw) {
  if (std::strcmp(kw, "shaders") == 0) {
    ASSERT_TEXT(Shaders == UNSET, "Shaders == 0xffffffff");
    std::uint32_t n = 0;
    if (!mc.ReadUInt(&n)) return bad(KIND_NUMBER);
    Shaders = n;
  } else if (std::strcmp(kw, "materialid") == 0) {
    const char* id = mc.ReadString();
    // An empty string is how a missing argument shows itself here.
    if (*id == 0) return bad(KIND_NUMBER);
    materialID = id;
  } else if (std::strcmp(kw, "[shader]") == 0) {
    // The count has to come first, because the reading loop uses it to decide when the
    // alternatives are used up.
    if (Shaders == UNSET)
      fatal(format("Material %s does not define number of shaders in global block", name));
    *VSLit = false;
    GM->VSLit = 0;
    resetShader();
    pass = 0;
    if (!materialID.empty()) {
      ASSERT_TEXT(GM->MatID == NULL, "GMaterial->MatID == NULL");
      delete[] GM->MatID;
      // The material owns this copy, separate from materialID, which must survive for later
      // shaders.
      GM->MatID = heapCopy(materialID.c_str());
      ASSERT_TEXT(GM->MatID != NULL, "GMaterial->MatID != NULL");
    }
    // The bounds start crossed over, so the first register named becomes both minimum and maximum:
    // after a single 3 the range is 3 to 3. If the shader names none, the minimum stays above the
    // maximum.
    GM->VSMinRegister = GM->PSMinRegister = 1000;
    GM->VSMaxRegister = GM->PSMaxRegister = -1000;
    GM->TextureFactorUsed = 0;
    GM->TextureFactor = 0;
    block = SHADER;
  } else {
    unknownKeyword();
  }
  return Step::Next;
}

// Reads a stream number and then type:register pairs up to the end of the line. "stream 0
// float3:0, d3dcolor:5" stores {2, 0} and {4, 5} in row 0, which closeShader later turns into
// declaration entries and a vertex size of 12 + 4 = 16 bytes. The Streams command must come first,
// since it sets the limit for the number.
Step Compilation::readStream() {
  ASSERTMSG(vertexType == VTDeclarator, concatStrings("Illegal stream command (number of streams not defined)\n", name));
  std::uint32_t s = 0;
  if (!mc.ReadUInt(&s)) return bad(KIND_NUMBER);
  ASSERTMSG(s < streams, concatStrings("Illegal stream number\n", name));
  // Past the declared streams nothing may be written.
  if (s >= streams || s >= MAXSTREAMS) return bad(KIND_NUMBER);
  ASSERTMSG(elementCount[s] == 0, concatStrings("Stream defined twice\n", name));
  // Should the check above let the run go on, the later definition replaces the earlier one
  // instead of adding to it.
  elementCount[s] = 0;
  for (char* item = mc.LineWords().Next(MATERIAL_COMPILER_SEPARATORS); item; item = mc.LineWords().Next(MATERIAL_COMPILER_SEPARATORS)) {
    // A trailing remark on the line ends the list.
    if (std::strncmp(item, "//", 2) == 0) break;
    char* colon = std::strchr(item, ':');
    int type = -1;
    if (colon) {
      *colon = 0;
      lowerCase(item);
      for (int i = 0; i < 8; ++i)
        if (std::strcmp(item, ELEMENT_TYPES[i]) == 0) type = i;
    }
    // Without a colon the register text is empty, which leaves digits false and gets the item
    // refused below.
    const char* reg = colon ? colon + 1 : "";
    bool digits = *reg != 0;
    for (const char* c = reg; *c; ++c) digits = digits && *c >= '0' && *c <= '9';
    // The register is stored in one byte, hence the limit of 255. The length test comes before
    // atoi so that a long run of digits is never converted: "256" fails on its value, "0255" on
    // its length.
    if (type < 0 || !digits || std::strlen(reg) > 3 || crt::atoi(reg) > 255) {
      materialCompilerAssertMsg(false, std::string("Illegal stream definition in\n") + name, "!Error");
      break;
    }
    // A seventeenth element has no room.
    if (elementCount[s] >= MAXELEMENTS) return bad(KIND_NUMBER);
    elements[s][elementCount[s]++] = {static_cast<std::uint32_t>(type), static_cast<std::uint8_t>(crt::atoi(reg))};
  }
  return Step::Next;
}

// Reads a texture number and a list of formats in order of preference, and keeps the first one the
// current display mode offers. If none is offered the entry stays null, and the assertion in
// SetTexture reports it when a pass uses that texture.
Step Compilation::textureFormat() {
  std::uint32_t t = 0;
  if (!readTexture(&t)) return bad(KIND_NUMBER);
  GM->TexFormat[t] = nullptr;
  class D3DCore& core = D3DCore;
  const ListMngr<TextureFormat>* list = nullptr;
  // Full screen uses the formats of the chosen mode, otherwise those of the desktop mode. With
  // neither a mode nor a device the list is null and no format can match.
  if (core.FullScreen && core.CurrentModeType)
    list = &core.CurrentModeType->TextureFormats;
  else if (core.CurrentDevice)
    list = &core.CurrentDevice->DesktopMode.TextureFormats;
  bool first = true;
  D3DFORMAT f;
  while (mc.ReadTextureFormat(&f)) {
    first = false;
    // After a match the remaining names are still read but no longer change the choice.
    if (GM->TexFormat[t] != nullptr || f == D3DFMT_UNKNOWN || list == nullptr) continue;
    for (TextureFormat* tf = list->Head; tf; tf = tf->Next)
      if (tf->Format == f) {
        // Points into the device's own format list, so the material does not own the entry.
        GM->TexFormat[t] = tf;
        break;
      }
  }
  // Still true only when the line named no format at all; naming formats the device lacks is not
  // an error at this point.
  if (first) return bad(KIND_ARGUMENT);
  return Step::Next;
}

// Handles the lines of a shader outside its passes. Some settings go straight into the material;
// others wait in this object until closeShader, because they can be checked or used only once the
// whole shader is known.
Step Compilation::shaderBlock(const char* kw) {
  std::uint32_t a = 0, b = 0;
  if (std::strcmp(kw, "passes") == 0) {
    ASSERT_TEXT(Passes == UNSET, "Passes == 0xffffffff");
    if (!mc.ReadUInt(&a)) return bad(KIND_NUMBER);
    ASSERT_TEXT(a <= MAXPASSES, "Passes <= MAXPASSES");
    // More passes than the material has room for.
    if (a > MAXPASSES) return bad(KIND_NUMBER);
    Passes = a;
  } else if (std::strcmp(kw, "optimise") == 0) {
    if (!readBool(&a)) return bad(KIND_ARGUMENT);
    MatCore::Warning(format("Obsolete Optimise command in %s", name).c_str());
  } else if (std::strcmp(kw, "uvsource") == 0) {
    // "uvsource 1 0" stores 0 in entry 1. Both numbers index stages, so both have the same limit.
    if (!mc.ReadUInt(&a) || a >= MAXSTAGES || !mc.ReadUInt(&b) || b >= MAXSTAGES) return bad(KIND_NUMBER);
    GM->UVSource[a] = static_cast<std::uint8_t>(b);
  } else if (std::strcmp(kw, "useprocessvertices") == 0) {
  } else if (std::strcmp(kw, "ambientreflection") == 0 || std::strcmp(kw, "diffusereflection") == 0) {
    if (!mc.ReadFlags(MapReflection, &a) || a > 1) return bad(KIND_ARGUMENT);
    // The first letter is enough to tell the two keywords of this branch apart; the same shortcut
    // is used in several branches below, so adding a keyword to one of them means checking its
    // letters.
    const bool ambient = kw[0] == 'a';
    (ambient ? ambientReflection : diffuseReflection) = a;
    // A value of 1 also overwrites the first component of the matching colour with -1; a value of
    // 0 leaves the colour as it was.
    if (a == 1) (ambient ? GM->Ambient : GM->Diffuse)[0] = -1.0f;
  } else if (std::strcmp(kw, "simultaneoustextures") == 0) {
    if (!mc.ReadUInt(&a) || a > 8) return bad(KIND_NUMBER);
    simultaneous = a;
  } else if (std::strcmp(kw, "streams") == 0) {
    ASSERTMSG(vertexType == VTUndefined, concatStrings("Duplicate vertex format declaration in\n", name));
    // The upper limit is the number of rows in elements, which readStream indexes by stream
    // number.
    if (!mc.ReadUInt(&a) || a < 1 || a > MAXSTREAMS) return bad(KIND_NUMBER);
    vertexType = VTDeclarator;
    streams = a;
    for (auto& c : elementCount) c = 0;
  } else if (std::strcmp(kw, "stream") == 0) {
    return readStream();
  } else if (std::strcmp(kw, "fvf") == 0) {
    ASSERTMSG(vertexType == VTUndefined, concatStrings("Duplicate vertex format declaration in\n", name));
    if (!mc.ReadFlags(MapFVF, &a)) return bad(KIND_ARGUMENT);
    vertexType = VTFVF;
    fvf = a;
  } else if (std::strcmp(kw, "lighting") == 0) {
    if (!readBool(&a)) return bad(KIND_ARGUMENT);
    lighting = a != 0;
    lightingSeen = true;
  } else if (std::strcmp(kw, "vslighting") == 0) {
    if (!readBool(&a)) return bad(KIND_ARGUMENT);
    *VSLit = a != 0;
    GM->VSLit = static_cast<std::uint8_t>(a);
  } else if (std::strcmp(kw, "sort") == 0) {
    if (!mc.ReadFlags(MapSort, &a) || a > SORT_LAST) return bad(KIND_ARGUMENT);
    sort = a;
  } else if (std::strcmp(kw, "sortscale") == 0) {
    if (!mc.ReadFlags(MapSortScale, &a) || a > SORTSCALE_INDEPENDENT) return bad(KIND_ARGUMENT);
    sortScale = a;
  } else if (std::strcmp(kw, "sortbias") == 0) {
    if (!mc.ReadFloat(&sortBias)) return bad(KIND_ARGUMENT);
  } else if (std::strcmp(kw, "ignorealpha") == 0) {
    if (!readTexture(&a)) return bad(KIND_NUMBER);
    GM->IgnoreAlpha[a] = 1;
  } else if (std::strcmp(kw, "textureformat") == 0) {
    return textureFormat();
  } else if (std::strcmp(kw, "cubemap") == 0 || std::strcmp(kw, "usemipmaps") == 0) {
    if (!readTexture(&a)) return bad(KIND_NUMBER);
    if (!readBool(&b)) return bad(KIND_ARGUMENT);
    (kw[0] == 'c' ? GM->CubeMap : GM->UseMipMaps)[a] = static_cast<std::uint8_t>(b);
  } else if (std::strcmp(kw, "blackfog") == 0 || std::strcmp(kw, "addfade") == 0 ||
             std::strcmp(kw, "addfademodulate") == 0) {
    if (!readBool(&a)) return bad(KIND_ARGUMENT);
    // "blackfog" is known by its b, and "addfade" by its length of 7, which sets it apart from
    // "addfademodulate".
    std::uint8_t& flag = kw[0] == 'b' ? GM->BlackFog : (std::strlen(kw) == 7 ? GM->AddFade : GM->AddFadeModulate);
    flag = static_cast<std::uint8_t>(a);
  } else if (std::strcmp(kw, "minmipsize") == 0) {
    if (!readTexture(&a)) return bad(KIND_NUMBER);
    if (!mc.ReadUInt(&b)) return bad(KIND_ARGUMENT);
    // Zero is taken as 1, the smallest size, since the test below would let 0 through as a power
    // of two.
    if (b == 0) b = 1;
    // Accepts powers of two up to 2048: 64 & 63 is 0 and passes, while 48 & 47 is 32 and is
    // refused.
    if (b > 2048 || (b & (b - 1)) != 0) return bad(KIND_NUMBER);
    GM->MinMipSize[a] = b;
  } else if (std::strcmp(kw, "alwaysfail") == 0) {
    // Only noted here. closeShader applies it after the device test, so the shader is still read
    // and checked in full.
    alwaysFail = true;
  } else if (std::strcmp(kw, "alwayspass") == 0) {
    alwaysPass = true;
  } else if (std::strcmp(kw, "textureanimation") == 0 || std::strcmp(kw, "vertexshader") == 0 ||
             std::strcmp(kw, "pixelshader") == 0) {
    const char* file = mc.ReadString();
    if (*file == 0) return bad(KIND_NUMBER);
    std::string& target = kw[0] == 't' ? animation : (kw[0] == 'v' ? vertexShader : pixelShader);
    // File names are relative to the material's folder. Nothing is loaded yet: the shaders wait
    // for closeShader and the animation until the material has been accepted.
    target = folder + file;
  } else if (std::strcmp(kw, "pixelshaderminregister") == 0 || std::strcmp(kw, "pixelshadermaxregister") == 0) {
    if (!mc.ReadUInt(&a) || a > 7) return bad(KIND_NUMBER);
    const auto r = static_cast<std::int32_t>(a);
    // Both commands feed both bounds, so their order does not matter: 5 and then 2 gives the range
    // 2 to 5.
    if (r < GM->PSMinRegister) GM->PSMinRegister = r;
    if (r > GM->PSMaxRegister) GM->PSMaxRegister = r;
  } else if (std::strcmp(kw, "vertexshaderminregister") == 0 || std::strcmp(kw, "vertexshadermaxregister") == 0) {
    if (!mc.ReadUInt(&a) || a > 95) return bad(KIND_NUMBER);
    const auto r = static_cast<std::int32_t>(a);
    if (r < GM->VSMinRegister) GM->VSMinRegister = r;
    if (r > GM->VSMaxRegister) GM->VSMaxRegister = r;
  } else if (std::strcmp(kw, "vertexshaderregister") == 0) {
    if (!mc.ReadUInt(&a) || a > 92) return bad(KIND_NUMBER);
    char* kind = mc.LineWords().Next(MATERIAL_COMPILER_SEPARATORS);
    if (kind == nullptr) return bad(KIND_NUMBER);
    lowerCase(kind);
    // Pairs each matrix keyword with the material field that holds its register, so a new matrix
    // needs one more row and no new branch.
    struct { const char* name; std::int32_t GMaterial::*field; } const kinds[] = {
        {"wvpmatrix", &GMaterial::WVPMatrixRegister}, {"wmatrix", &GMaterial::WMatrixRegister},
        {"vmatrix", &GMaterial::VMatrixRegister},     {"pmatrix", &GMaterial::PMatrixRegister},
        {"vpmatrix", &GMaterial::VPMatrixRegister},   {"wvmatrix", &GMaterial::WVMatrixRegister},
        {"wvmatrixi", &GMaterial::WVIMatrixRegister}, {"pscubematrix", &GMaterial::PSCubeMatrixRegister},
        {"cubematrix", &GMaterial::CubeMatrixRegister}};
    bool found = false;
    for (const auto& k : kinds)
      if (std::strcmp(kind, k.name) == 0) {
        GM->*k.field = static_cast<std::int32_t>(a);
        found = true;
      }
    if (!found) return bad(KIND_NUMBER);
  } else if (std::strcmp(kw, "[pass]") == 0) {
    // pass counts the passes already closed, so with Passes at 1 a second [pass] finds 1 >= 1 and
    // stops the program. A [pass] before the Passes command ends the same way.
    if (Passes == UNSET || pass >= Passes)
      fatal(format("Too many passes in material %s shader %d line %d", name, static_cast<int>(shader + 1),
                   static_cast<int>(line)));
    if (!lightingSeen)
      fatal(format("Missing Lighting command in material %s shader %d line %d", name, static_cast<int>(shader + 1),
                   static_cast<int>(line)));
    // A lit shader must state both reflections before its first pass; an unlit one may leave them
    // out.
    if (lighting && diffuseReflection == 2)
      fatal(format("Missing DiffuseReflection command in material %s shader %d line %d", name,
                   static_cast<int>(shader + 1), static_cast<int>(line)));
    if (lighting && ambientReflection == 2)
      fatal(format("Missing AmbientReflection command in material %s shader %d line %d", name,
                   static_cast<int>(shader + 1), static_cast<int>(line)));
    // A pass without a BumpMapType command must read as not bump-mapped, or CompileMaterial would
    // mark the material as lit.
    GM->BumpMapType[pass] = BUMP_NONE;
    textureFactorSet = false;
    // The lists of every pass opened so far belong to the material from now on.
    if (GM->Passes < pass + 1) GM->Passes = pass + 1;
    // From here until the pass's [end], the states recorded by renderState and stageState go into
    // this pass's state block.
    const bool ok = D3DCore.StateBlocks.BeginRecordPass(GM, pass);
    ASSERT(ok);
    recording = ok;
    block = PASS;
  } else if (std::strcmp(kw, "[end]") == 0) {
    return closeShader();
  } else {
    unknownKeyword();
  }
  return Step::Next;
}

// Turns one SetRenderState line into a recorded state. The state's keyword also yields the map in
// which its value is looked up, so it has to be read first. The usage class from the defaults
// table then decides whether the state is recorded, skipped or fatal.
Step Compilation::renderState() {
  std::uint32_t state = 0, valueMap = 0, value = 0;
  if (!mc.ReadKeyword(MapSRS, &state, &valueMap)) return bad(KIND_COMMAND);
  if (!mc.ReadFlags(valueMap, &value)) return bad(KIND_ARGUMENT);
  // Exchanges bits 0 and 2, the red and blue write flags of Direct3D, and keeps the others: 9 (red
  // and alpha) becomes 4 + 8 = 12 (blue and alpha).
  if (state == D3DRS_COLORWRITEENABLE) value = ((value >> 2) & 1) + (value & 1) * 4 + (value & ~5u);
  // The texture factor is kept in the material instead of being recorded into the pass's block.
  if (state == D3DRS_TEXTUREFACTOR) {
    // Catches the bump type given first; textureFactorSet lets the BumpMapType command catch the
    // opposite order.
    if (GM->BumpMapType[pass] == BUMP_DOT3TFACTOR)
      fatal("BumpMapType DOT3TFACTOR and SetRenderState TEXTUREFACTOR are mutually exclusive");
    GM->TextureFactorUsed = 1;
    GM->TextureFactor = value;
    textureFactorSet = true;
    return Step::Next;
  }
  const KeywordMapping* m = mc.FindRenderState(state);
  // A state missing from the defaults table is dropped without a message.
  if (m == nullptr) return Step::Next;
  if (state == D3DRS_ZENABLE) {
    if (value == D3DZB_USEW) {
      ASSERT(false);
      return Step::Next;
    }
    // Materials ask for plain depth testing, and the device decides the kind: on one that uses a
    // w-buffer, TRUE is recorded as USEW. A material naming USEW itself is refused above.
    if (value == D3DZB_TRUE && D3DCore.CurrentDevice && D3DCore.CurrentDevice->WBuffer)
      value = D3DZB_USEW;
  }
  switch (m->Usage) {
    case ST_NEVER:
      fatal(format("Error: Never state <%s> not allowed in material %s line %d", m->Name, name,
                   static_cast<int>(line)));
    case ST_NEVERW:
      MatCore::Warning(
          format("Warning: Never state <%s> ignored in material %s line %d", m->Name, name, static_cast<int>(line))
              .c_str());
      return Step::Next;
    case ST_RARE:
      // A rarely changed state is recorded only when it differs from its default. This relies on
      // the defaults being in force on the device, which closeShader ensures before it validates.
      if (value == m->Default) return Step::Next;
      break;
    default:
      break;
  }
  D3DCore.StateBlocks.RecordRenderState(state, value);
  return Step::Next;
}

// Works like renderState for one texture stage. The stage is first held against the pass's own
// Stages count, where an excess is fatal, and then against the device's, where it is merely
// skipped.
Step Compilation::stageState() {
  std::uint32_t stage = 0, type = 0, valueMap = 0, value = 0;
  if (!mc.ReadUInt(&stage)) return bad(KIND_NUMBER);
  if (!mc.ReadKeyword(MapSTSS, &type, &valueMap)) return bad(KIND_COMMAND);
  if (!mc.ReadFlags(valueMap, &value)) return bad(KIND_ARGUMENT);
  if (stage >= Stages[pass]) {
    // Serves the error text alone; types without a case fall back to the command's name.
    const char* which = "SetTextureStageState";
    switch (type) {
      case D3DTSS_COLOROP: which = "COLOROP"; break;
      case D3DTSS_COLORARG1: which = "COLORARG1"; break;
      case D3DTSS_COLORARG2: which = "COLORARG2"; break;
      case D3DTSS_ALPHAOP: which = "ALPHAOP"; break;
      case D3DTSS_ALPHAARG1: which = "ALPHAARG1"; break;
      case D3DTSS_ALPHAARG2: which = "ALPHAARG2"; break;
      case D3DTSS_MIPFILTER: which = "MIPFILTER"; break;
      case D3DTSS_TEXCOORDINDEX: which = "TEXCOORDINDEX"; break;
      default: break;
    }
    materialError((std::string("Invalid stage for ") + which).c_str());
  }
  // This looks at the vertex shader name read so far, so the rule applies to passes that follow
  // the VertexShader command.
  if (type == D3DTSS_TEXCOORDINDEX && !vertexShader.empty() && value != stage)
    materialError("TexCoord Index must match stage index for VS materials");
  // Without a device the limit is 0 and no stage state is recorded.
  const std::uint32_t deviceStages = D3DCore.CurrentDevice ? D3DCore.CurrentDevice->MaxTextureBlendStages : 0;
  // Dropping the state is enough here, because closeShader refuses a shader whose pass declares
  // more stages than the device has.
  if (stage >= deviceStages) return Step::Next;
  const KeywordMapping* m = mc.FindStageState(type);
  if (m == nullptr) return Step::Next;
  if (m->Usage == ST_NEVER)
    fatal(format("Error: Never stagestate %d <%s> not allowed in material %s line %d", static_cast<int>(stage),
                 m->Name, name, static_cast<int>(line)));
  // Skipped silently, unlike a render state of the same class, which gives a warning.
  if (m->Usage == ST_NEVERW) return Step::Next;
  if (m->Usage == ST_RARE && value == m->Default) return Step::Next;
  D3DCore.StateBlocks.RecordTextureStageState(stage, type, value);
  return Step::Next;
}

// Handles the lines of an open pass. Stages has to come before StageID, SetTexture and both state
// commands, since they check against it.
Step Compilation::passBlock(const char* kw) {
  std::uint32_t a = 0, b = 0;
  if (std::strcmp(kw, "stages") == 0) {
    if (!mc.ReadUInt(&a) || a > MAXSTAGES) return bad(KIND_NUMBER);
    // Held twice: this copy tells whether the command was given and is used for the checks, the
    // material's copy goes with the finished material.
    Stages[pass] = a;
    GM->Stages[pass] = a;
  } else if (std::strcmp(kw, "bumpmaptype") == 0) {
    if (!mc.ReadFlags(MapBumpMapType, &a) || a > BUMP_NONE) return bad(KIND_ARGUMENT);
    if (a == BUMP_DOT3TFACTOR && textureFactorSet)
      fatal("BumpMapType DOT3TFACTOR and SetRenderState TEXTUREFACTOR are mutually exclusive");
    GM->BumpMapType[pass] = a;
  } else if (std::strcmp(kw, "stageid") == 0) {
    if (Stages[pass] == UNSET) materialError("Number of stages must be defined before StageID");
    if (!mc.ReadUInt(&a)) return bad(KIND_NUMBER);
    if (a >= Stages[pass]) materialError("StageID stage too big");
    const char* id = mc.ReadString();
    if (*id == 0) return bad(KIND_NUMBER);
    // Each stage takes one name; replacing it would lose the copy already allocated.
    if (GM->StageID[pass][a] != nullptr) materialError("StageID already in use");
    GM->StageID[pass][a] = heapCopy(id);
  } else if (std::strcmp(kw, "settexture") == 0) {
    if (Stages[pass] == UNSET) materialError("Missing Stages command");
    if (!mc.ReadUInt(&a) || a >= MAXSTAGES) return bad(KIND_NUMBER);
    if (a >= Stages[pass]) materialError("Invalid stage for SETTEXTURE");
    // The texture map can also yield 0xFFFFFFFF, which is stored as -1 and needs no texture
    // format. Other values must be texture numbers whose TextureFormat line has already been read.
    if (!mc.ReadFlags(MapTexture, &b) || (b >= MAXMATERIALTEXTURES && b != 0xFFFFFFFF)) return bad(KIND_NUMBER);
    GM->TextureIndex[pass][a] = static_cast<std::int32_t>(b);
    if (b != 0xFFFFFFFF)
      ASSERTMSG(GM->TexFormat[b] != NULL, concatStrings("Material ", name, "not supported. No suitable texture formats"));
  } else if (std::strcmp(kw, "setrenderstate") == 0) {
    if (Stages[pass] == UNSET) materialError("Missing Stages command");
    return renderState();
  } else if (std::strcmp(kw, "settexturestagestate") == 0) {
    if (Stages[pass] == UNSET) materialError("Missing Stages command");
    return stageState();
  } else if (std::strcmp(kw, "[end]") == 0) {
    return closePass();
  } else {
    unknownKeyword();
  }
  return Step::Next;
}

// Finishes the recording and returns to the shader block, where another [pass] or the shader's own
// [end] may follow.
Step Compilation::closePass() {
  if (Stages[pass] == UNSET) materialError("Missing Stages command");
  // The lighting state goes into the first pass alone, and must be recorded before EndRecord
  // closes the block.
  if (pass == 0) {
    D3DCore.StateBlocks.RecordRenderState(D3DRS_LIGHTING, lighting ? 1 : 0);
    mc.ValidateStates(GM, 0);
  }
  D3DCore.StateBlocks.EndRecord();
  recording = false;
  // Moves on only after the recording has ended, because the lines above still index the pass
  // being closed.
  ++pass;
  block = SHADER;
  return Step::Next;
}

// Decides the fate of a complete shader. It checks that the required commands were given, builds
// the vertex format and loads the shaders, copies the collected settings into the material, and
// tests the result on the device. A pass ends the compilation with MaterialDone; a refusal empties
// the material and returns to the global block for the next alternative.
Step Compilation::closeShader() {
  if (Passes == UNSET || pass < Passes)
    fatal(format(" Not enough passes in material %s shader %d line %d", name, static_cast<int>(shader + 1),
                 static_cast<int>(line)));
  if (alwaysPass && alwaysFail)
    fatal(format("Shader in Material %s contains mutually exclusive AlwaysPass and AlwaysFail", name));
  if (simultaneous == UNSET)
    fatal(format("Shader in Material %s doesn't specify number of simultaneous textures", name));
  anyShaderClosed = true;
  GM->FVFFormat.D3DFlags = fvf;
  // A shader with its own streams has no FVF to analyse, and for the same reason is exempt from
  // the test for normals further down.
  if (streams == 0) {
    GM->FVFFormat.Analyse();
    if (!GM->FVFFormat.FormatValid) {
      materialCompilerAssertMsg(false, format("Material %s contains an invalid FVF", name), "GMaterial->FVFFormat.FormatValid");
      return Step::Fail;
    }
  }
  materialCompilerAssertMsg(!(vertexShader.empty() && streams != 0), std::string("Custom vertex streams must use vertex shaders\n") + name,
            "!( (strcmp(VShaderName, \"\") == 0) && (Streams != 0))");
  std::vector<DWORD> declaration;
  if (streams != 0) {
    delete[] GM->StreamVertexSize;
    GM->StreamVertexSize = new std::uint32_t[streams];
    // Builds the Direct3D 8 declaration: a stream token, one token per element and an end token.
    // With float3:0 and d3dcolor:5 in stream 0 this gives 0x20000000, 0x40020000, 0x40040005 and
    // 0xFFFFFFFF. The elements lie in the vertex in the order written, without gaps, so the
    // stream's vertex size is the sum of their sizes.
    for (std::uint32_t s = 0; s < streams; ++s) {
      declaration.push_back(0x20000000u + s);
      std::uint32_t bytes = 0;
      for (std::uint32_t e = 0; e < elementCount[s]; ++e) {
        declaration.push_back(0x40000000u + (elements[s][e].Type << 16) + elements[s][e].Register);
        bytes += ELEMENT_BYTES[elements[s][e].Type];
      }
      GM->StreamVertexSize[s] = bytes;
    }
    declaration.push_back(0xFFFFFFFFu);
    GM->Streams = streams;
  }
  const Device* device = D3DCore.CurrentDevice;
  if (!vertexShader.empty()) {
    materialCompilerAssertMsg(Passes == 1, "D3DCore doesn't support vertex shaders in multi-pass!", "Passes == 1");
    // A null declaration tells the table that the vertices are described by an FVF.
    GM->VertexShader = D3DCore.VertexShaderTable.Load(vertexShader.c_str(), GM, declaration.empty() ? nullptr : declaration.data());
  }
  const bool pixelShaders = device && device->PixelShaders;
  // On a device without pixel shaders nothing is loaded, and the test below refuses the shader
  // with its own error code.
  if (!pixelShader.empty() && pixelShaders) {
    materialCompilerAssertMsg(Passes == 1, "D3DCore doesn't support pixel shaders in multi-pass!", "Passes == 1");
    GM->PixelShader = D3DCore.PixelShaderTable.Load(pixelShader.c_str(), GM);
  }
  if (lighting && !GM->FVFFormat.Normal && streams == 0)
    fatal(format("Material <%s> is lit, NORMAL needed in FVF format", name));
  GM->ShaderUsed = shader;
  GM->Lighting = lighting;
  GM->Passes = Passes;
  GM->DelayedSort = sort;
  GM->SortScale = sortScale;
  GM->SortBias = sortBias;

  bool failed = false;
  // Without a device both limits are 0, so a shader that uses any stage or texture is refused
  // unless it says AlwaysPass.
  const std::uint32_t deviceStages = device ? device->MaxTextureBlendStages : 0;
  const std::uint32_t deviceTextures = device ? device->Stages : 0;
  // These plain limits come before the device is asked. A refusal here leaves the error code as it
  // was.
  for (std::uint32_t p = 0; p < Passes; ++p)
    if (Stages[p] > deviceStages) failed = true;
  if (simultaneous > deviceTextures) failed = true;
  std::uint32_t materialPasses = 0, devicePasses = 0;
  bool validated = false;
  if (!failed && !pixelShader.empty() && !pixelShaders) {
    failed = true;
    *errorCode = MATCORE_E_NOPIXELSHADERS;
  } else if (!failed) {
    // Validation must run on top of the defaults, since states equal to their default may have
    // been left out of the recording.
    mc.ApplyRenderDefaults();
    // The device no longer holds the states of the block applied last, so that block must not be
    // taken as still current.
    D3DCore.LastStateBlock = nullptr;
    HRESULT result = D3D_OK;
    validated = ValidateMaterial(GM, &materialPasses, &devicePasses, &result);
    *errorCode = result;
    if (validated) {
      // Tells that the preferred shader was not the one used.
      if (shader != 0) MatCore::Warning(format("Warning: %s uses shader %d", name, static_cast<int>(shader + 1)).c_str());
    } else {
      MatCore::Warning(format("Warning: %s shader %d failed to validate", name, static_cast<int>(shader + 1)).c_str());
      // Second chance before the shader is given up: the same material with point mip filtering.
      // The result of this attempt replaces the first error code.
      mc.ReplaceStageState(GM, D3DTSS_MIPFILTER, D3DTEXF_POINT);
      validated = ValidateMaterial(GM, &materialPasses, &devicePasses, &result);
      *errorCode = result;
      if (validated)
        MatCore::Warning(
            format("Warning: %s uses shader %d mip-filter sub-shader", name, static_cast<int>(shader + 1)).c_str());
    }
    failed = !validated;
  }
  // Overrides the limits as well as the validation, and leaves the error code of the failed test
  // in place.
  if (alwaysPass) failed = false;
  if (alwaysFail) {
    failed = true;
    *errorCode = MATCORE_E_ALWAYSFAIL;
  }
  if (!failed) {
    // The device's pass count means something only after a successful validation, which AlwaysPass
    // can do without.
    if (validated && devicePasses != GM->Passes)
      MatCore::Warning(format("Warning: %s takes %d call%s but %d passes", name, static_cast<int>(GM->Passes),
                              GM->Passes == 1 ? "" : "s", static_cast<int>(devicePasses))
                           .c_str());
    return Step::MaterialDone;
  }
  // Discarded: the next [shader] starts from an empty material of the same name.
  GM->FreeContents();
  GM->Name = heapCopy(name);
  // Lower-cased just as when the material was created, so the name keeps the same form after a
  // refusal.
  lowerCase(GM->Name);
  // The format flags stay: when no shader works, the loader picks its fallback by them.
  GM->FVFFormat.D3DFlags = fvf;
  // With Shaders at 2, the second refusal makes this 2 and ends the reading loop.
  ++shader;
  block = GLOBAL;
  return Step::ShaderDone;
}

// Expects the keyword in lower case; the spelling from the file is kept in keyword for messages.
Step Compilation::line_(char* kw) {
  switch (block) {
    case GLOBAL: return global(kw);
    case SHADER: return shaderBlock(kw);
    case PASS: return passBlock(kw);
  }
  return Step::Next;
}

}  // namespace

// Returns a material already loaded under this name, or reads the file line by line until one
// shader is accepted. The new material is put in the slot before reading starts and stays there
// when the result is false, so the caller has it to deal with in either case.
bool MatCore::CompileMaterial(const char* name, GMaterial** slot, bool* Lit, bool* VSLit, HRESULT* errorCode,
                              CBaseFile* file) {
  *errorCode = D3D_OK;
  GMaterial* shared = nullptr;
  if (D3DCore.StateBlocks.FindGMaterial(name, &shared) && shared) {
    // The caller receives a reference of its own, and the file is not read again.
    shared->AddRef();
    *slot = shared;
    *Lit = shared->Lit != 0;
    *VSLit = shared->VSLit != 0;
    return true;
  }
  D3DCore.UpdateLoadingScreen(format("Loading Material: %s", name).c_str(), true);
  auto* GM = new GMaterial;
  GM->Reset();
  GM->Name = heapCopy(name);
  lowerCase(GM->Name);
  *slot = GM;
  *Lit = false;
  *VSLit = false;

  CBaseFile own;
  CBaseFile* in = file;
  if (in == nullptr) {
    const bool ok = own.Open(name, FILE_READ | FILE_BUFFERED);
    ASSERTMSG(ok, concatStrings("Material ", name, " Not Found"));
    if (!ok) {
      D3DCore.UpdateLoadingScreen("", false);
      return false;
    }
    in = &own;
  }
  Compilation c(*this, GM, name, VSLit, errorCode);
  // Common exit once reading has begun. It ends a recording left open by a refused line and closes
  // the file, including one the caller passed in.
  auto done = [&](bool result) {
    if (c.recording) {
      D3DCore.StateBlocks.EndRecord();
      c.recording = false;
    }
    in->Close();
    D3DCore.UpdateLoadingScreen("", false);
    return result;
  };
  char line[512];
  bool skipping = false;
  // Stops as soon as the alternatives are used up; until the Shaders command is read there is no
  // limit.
  while ((c.Shaders == UNSET || c.shader < c.Shaders) && in->ReadLine(line, sizeof line)) {
    ++c.line;
    SetLine(line);
    // A comma does not end the keyword, although it does separate the items of a Stream line.
    char* kw = Tokens.Next(" \t\n\r");
    // Such lines were already counted, so the numbers in messages match the file.
    if (kw == nullptr || kw[0] == ';' || std::strncmp(kw, "//", 2) == 0) continue;
    // Copied before lowerCase changes the word in the token buffer.
    c.keyword = kw;
    lowerCase(kw);
    if (skipping) {
      // Nesting is not tracked: the first #endif ends the skipped part.
      if (std::strcmp(kw, "#endif") == 0) skipping = false;
      continue;
    }
    // Closes a "pc" section, whose lines were read normally.
    if (std::strcmp(kw, "#endif") == 0) continue;
    if (std::strcmp(kw, "#if") == 0) {
      const char* platform = ReadString();
      if (crt::stricmp(platform, "pc") == 0) continue;
      if (crt::stricmp(platform, "xbox") == 0) {
        skipping = true;
        continue;
      }
      materialCompilerAssertMsg(false,
                format("Invalid Number Parameter for %s at line %d in \n%s", c.keyword.c_str(),
                       static_cast<int>(c.line), name),
                "false");
      c.unknownKeyword();
    }
    const Step step = c.line_(kw);
    if (step == Step::Fail) return done(false);
    if (step == Step::MaterialDone) {
      *Lit = c.lighting;
      // A bump-mapped pass makes the material count as lit even when its Lighting command says no.
      for (std::uint32_t p = 0; p < GM->Passes && p < MAXPASSES; ++p)
        if (GM->BumpMapType[p] != BUMP_NONE) *Lit = true;
      GM->Lit = *Lit ? 1 : 0;
      // The file is closed before the end states are built and before the animation, which comes
      // from a file of its own, is compiled.
      done(true);
      BuildEndStates(GM);
      GM->NoteEntrySettings();
      if (!c.animation.empty()) CompileTextureAnimation(c.animation.c_str(), GM);
      return true;
    }
  }
  if (!c.anyShaderClosed) {
    // No shader was ever closed (a count of 0): a material without passes.
    ASSERT_TEXT(!c.Worked, "!Worked");
    return done(true);
  }
  // Reached when at least one shader was refused and the count or the file ran out. The slot then
  // holds an emptied material with its name and format flags.
  return done(false);
}
