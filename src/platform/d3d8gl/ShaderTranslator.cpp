/*
 * Turns Direct3D 8 vertex and pixel shader tokens into GLSL text in one pass. For a vertex shader,
 * parseDeclaration reads the stream layout first, then Translator::run walks the function, and the
 * result is wrapped in a main() that sets up the registers and copies the outputs to the varyings;
 * a pixel shader becomes a shade() function. Within run, instruction builds an expression from its
 * sources and destination splits it into a computation into a temporary and a register write. The
 * first failure's reason is kept and reaches the caller in TranslatedShader::error, with ok left
 * false.
 */
#include "platform/d3d8gl/ShaderTranslator.h"

#include <cstring>
#include <sstream>

namespace d3d8gl {

namespace {

using u32 = std::uint32_t;

// Register types of parameter tokens (bits 28-30).
enum RegisterType : u32 { kTemp = 0, kInput = 1, kConst = 2, kAddrOrTexture = 3, kRastOut = 4, kAttrOut = 5, kTexOut = 6 };

// The order matters: the values 0 to 10 are compared directly with bits 24-27 of a source token.
enum SourceModifier : u32 { kNone = 0, kNeg, kBias, kBiasNeg, kSign, kSignNeg, kComp, kX2, kX2Neg, kDz, kDw };

enum Opcode : u32 {
  kNop = 0, kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8, kDp4 = 9, kMin = 10,
  kMax = 11, kSlt = 12, kSge = 13, kExp = 14, kLog = 15, kLit = 16, kDst = 17, kLrp = 18, kFrc = 19, kM4x4 = 20,
  kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kM3x2 = 24, kTexCoord = 64, kTexKill = 65, kTex = 66, kExpp = 78, kLogp = 79,
  kCnd = 80, kDef = 81, kCmp = 88, kPhase = 0xFFFD, kEnd = 0xFFFF
};

// These three flags sit in different tokens: co-issue in an instruction token, saturate in a
// destination, relative addressing in a constant's parameter token.
constexpr u32 kCoIssue = 1u << 30;
constexpr u32 kSaturate = 1u << 20;
constexpr u32 kRelative = 1u << 13;

const char kComponents[] = "xyzw";

std::string shaderTranslatorNum(u32 v) { return std::to_string(v); }

// Nine significant digits are enough to restore a 32-bit float exactly, and showpoint keeps 1 from
// being printed as an integer: it becomes 1.00000000. Text with an exponent, such as
// 1.00000000e-10, is wrapped in float().
std::string floatText(float f) {
  std::ostringstream s;
  s.precision(9);
  s << std::showpoint << f;
  std::string t = s.str();
  if (t.find_first_of("eE") != std::string::npos || t.find('.') == std::string::npos) t = "float(" + t + ")";
  return t;
}

// Number of parameter tokens (destination and sources) of an opcode; -1 when unknown.
int parameterCount(u32 op, bool pixel, u32 minor) {
  switch (op) {
    case kNop: case kPhase: return 0;
    case kMov: case kRcp: case kRsq: case kExp: case kLog: case kLit: case kFrc: case kExpp: case kLogp: return 2;
    case kAdd: case kSub: case kMul: case kDp3: case kDp4: case kMin: case kMax: case kSlt: case kSge: case kDst:
    case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2: return 3;
    case kMad: case kLrp: case kCnd: case kCmp: return 4;
    case kTexKill: return 1;
    // Before ps.1.4 the one register names both the result and the stage; ps.1.4 adds a separate
    // coordinate source.
    case kTexCoord: case kTex: return pixel && minor >= 4 ? 2 : 1;
    default: return -1;
  }
}

// Translates one function. The token array is borrowed and must outlive the call to run; length
// counts DWORDs, not bytes. Use one object per shader, because the text, masks and temporary
// counter are not reset.
class Translator {
 public:
  Translator(const DWORD* tokens, std::size_t length, bool pixel) : tokens_(tokens), length_(length), pixel_(pixel) {}

  bool run(std::string& body, unsigned& texturesSampled) {
    if (length_ < 2) return fail("empty shader");
    // The low byte of the version token is the minor version, so ps.1.4 gives 4. It decides how
    // texture instructions, texture registers and cnd are read.
    minor_ = tokens_[0] & 0xFF;
    std::size_t i = 1;
    std::vector<std::pair<std::string, std::string>> pending;  // computed, not yet written (co-issue)
    while (i < length_) {
      const u32 token = tokens_[i++];
      const u32 op = token & 0xFFFF;
      if (op == kEnd) break;
      if (op == kDef) {
        // A def carries five tokens after its opcode: the register and four floats stored as raw
        // bits.
        if (i + 5 > length_) return fail("truncated def");
        const u32 reg = tokens_[i] & 0x7FF;
        float v[4];
        std::memcpy(v, &tokens_[i + 1], 16);
        defined_ += "  const vec4 c" + shaderTranslatorNum(reg) + " = vec4(" + floatText(v[0]) + ", " + floatText(v[1]) + ", " +
                    floatText(v[2]) + ", " + floatText(v[3]) + ");\n";
        // registerName looks at this mask while later instructions are translated, so a pixel
        // shader's def has to come before the uses of its constant.
        definedMask_ |= 1u << reg;
        i += 5;
        continue;
      }
      const int count = parameterCount(op, pixel_, minor_);
      if (count < 0) return fail("instruction " + shaderTranslatorNum(op) + " not covered");
      // Checked before params is formed, so instruction can index its parameters without bounds
      // checks of its own.
      if (i + static_cast<std::size_t>(count) > length_) return fail("truncated instruction");
      const DWORD* params = tokens_ + i;
      i += static_cast<std::size_t>(count);
      std::string compute, write;
      if (!instruction(op, params, compute, write)) return false;
      // The flag is on the second instruction of a pair, so the next token is looked at. For a
      // pair writing r0.xyz and r0.w, the text becomes s0 = ..., s1 = ..., then r0.xyz = s0.xyz
      // and r0.w = s1.w; the second still reads the old r0.
      const bool coIssued = i < length_ && (tokens_[i] & kCoIssue);
      // A co-issued pair reads its sources before either writes.
      code_ += compute;
      pending.emplace_back(compute, write);
      if (!coIssued) {
        for (auto& p : pending) code_ += p.second;
        pending.clear();
      }
    }
    // Writes still held back when the stream ends after a co-issue flag are put out here.
    for (auto& p : pending) code_ += p.second;
    // registerName and source return strings, so on an uncovered token they record the failure and
    // hand back a placeholder. This check keeps such text from being returned as a success.
    if (failed_) return false;
    texturesSampled = sampled_;
    body = code_;
    return true;
  }

  std::string constants() const { return defined_; }
  u32 definedMask() const { return definedMask_; }
  const std::string& error() const { return error_; }

 private:
  // Keeps the first reason, since later ones may only follow from it. It returns false so that
  // callers can fail and return in one statement.
  bool fail(const std::string& why) {
    if (!failed_) error_ = why;
    failed_ = true;
    return false;
  }

  std::string registerName(u32 token, bool dest) {
    const u32 type = (token >> 28) & 7;
    const u32 n = token & 0x7FF;
    switch (type) {
      case kTemp: return "r" + shaderTranslatorNum(n);
      case kInput: return pixel_ ? (n == 0 ? "vDiffuse" : "vSpecular") : "v" + shaderTranslatorNum(n);
      case kConst:
        // With a def for c2 the name is the local constant c2; without one it is
        // uPixelConstants[2], set from outside.
        if (pixel_) return (definedMask_ & (1u << n)) ? "c" + shaderTranslatorNum(n) : "uPixelConstants[" + shaderTranslatorNum(n) + "]";
        // The address register can hold any integer, so the index is clamped to the 96 elements of
        // the uniform array.
        if (token & kRelative) return "uVertexConstants[clamp(a0 + " + shaderTranslatorNum(n) + ", 0, 95)]";
        return "uVertexConstants[" + shaderTranslatorNum(n) + "]";
      case kAddrOrTexture:
        // The destination name is a placeholder: destination() writes the integer a0 itself.
        if (!pixel_) return dest ? "a0f" : (fail("address register read not covered"), "a0f");
        // In ps.1.4 a texture register is the interpolated coordinate itself; in earlier versions
        // it is a writable local that receives the result of tex or texcoord.
        return minor_ >= 4 ? "vTex" + shaderTranslatorNum(n) : "t" + shaderTranslatorNum(n);
      case kRastOut: return n == 0 ? "oPos" : n == 1 ? "oFog" : "oPts";
      case kAttrOut: return "oD" + shaderTranslatorNum(n);
      case kTexOut: return "oT" + shaderTranslatorNum(n);
      default: fail("register type " + shaderTranslatorNum(type) + " not covered"); return "r0";
    }
  }

  // The swizzled, modified value of a source as a vec4 expression.
  std::string source(u32 token) {
    std::string r = registerName(token, false);
    if (((token >> 28) & 7) == kRastOut) r = "vec4(" + r + ")";  // oFog and oPts are floats
    const u32 sw = (token >> 16) & 0xFF;
    // Two bits per component, x lowest. 0xE4 is the identity xyzw and adds nothing; 0xFF gives
    // .wwww and 0x00 gives .xxxx.
    if (sw != 0xE4) {
      r += '.';
      for (int c = 0; c < 4; ++c) r += kComponents[(sw >> (2 * c)) & 3];
    }
    // The modifier applies to the swizzled value. Each modified form is parenthesised, so
    // instruction can join sources with operators, or append a component, without changing
    // precedence.
    switch ((token >> 24) & 0xF) {
      case kNone: return r;
      case kNeg: return "(-" + r + ")";
      case kBias: return "(" + r + " - 0.5)";
      case kBiasNeg: return "(0.5 - " + r + ")";
      case kSign: return "(2.0 * " + r + " - 1.0)";
      case kSignNeg: return "(1.0 - 2.0 * " + r + ")";
      case kComp: return "(1.0 - " + r + ")";
      case kX2: return "(2.0 * " + r + ")";
      case kX2Neg: return "(-2.0 * " + r + ")";
      case kDz: return "(" + r + " / " + r + ".z)";
      case kDw: return "(" + r + " / " + r + ".w)";
      default: fail("source modifier not covered"); return r;
    }
  }

  // The component a scalar instruction reads: the last of the swizzle.
  std::string scalar(u32 token) { return source(token) + ".w"; }

  // One row of a matrix product. The upper bits of the token are kept, so the register type and
  // relative flag carry over while the number advances: base c4 and row 2 read c6.
  std::string matrixRow(u32 base, u32 row, bool four, const std::string& v) {
    const u32 reg = base + row;  // the next constant (or temp) register
    const std::string r = registerName((base & ~0x7FFu) | (reg & 0x7FF), false);
    return four ? "dot(" + v + ", " + r + ")" : "dot((" + v + ").xyz, (" + r + ").xyz)";
  }

  // Writes `value` (a vec4 expression) through the destination's mask and modifiers.
  bool destination(u32 token, const std::string& value, std::string& compute, std::string& write) {
    const u32 type = (token >> 28) & 7;
    std::string v = value;
    // A signed four-bit power of two: 1 to 3 multiply by 2, 4 and 8, while 0xF, 0xE and 0xD stand
    // for -1, -2 and -3 and divide by 2, 4 and 8.
    const u32 shift = (token >> 24) & 0xF;
    switch (shift) {
      case 0: break;
      case 1: v = "(" + v + ") * 2.0"; break;
      case 2: v = "(" + v + ") * 4.0"; break;
      case 3: v = "(" + v + ") * 8.0"; break;
      case 0xF: v = "(" + v + ") * 0.5"; break;
      case 0xE: v = "(" + v + ") * 0.25"; break;
      case 0xD: v = "(" + v + ") * 0.125"; break;
      default: return fail("result shift not covered");
    }
    // Clamping comes after the shift, so 0.75 doubled and saturated gives 1.0, not 1.5.
    if (token & kSaturate) v = "clamp(" + v + ", 0.0, 1.0)";
    else if (pixel_) v = "clamp(" + v + ", -8.0, 8.0)";  // the range of ps.1.x registers
    // Each result gets a new temporary, so two co-issued instructions in the same scope do not
    // clash, and an instruction may read the register it writes.
    const std::string temp = "s" + shaderTranslatorNum(next_++);
    compute = "  vec4 " + temp + " = " + v + ";\n";
    const std::string name = registerName(token, true);
    // Rounds down, so 2.7 selects 2 and -0.5 selects -1; a plain int() conversion would cut
    // towards zero.
    if (!pixel_ && type == kAddrOrTexture) {
      write = "  a0 = int(floor(" + temp + ".x));\n";
      return true;
    }
    // Fog and point size are floats in the generated code, so they take the x component and ignore
    // the write mask.
    if (type == kRastOut && (token & 0x7FF) != 0) {  // oFog, oPts
      write = "  " + name + " = " + temp + ".x;\n";
      return true;
    }
    std::string mask;
    // Mask bits 16 to 19 stand for x to w. The same mask goes on both sides, so bits 16 and 19
    // give r0.xw = s0.xw. An empty mask leaves the write text empty.
    for (int c = 0; c < 4; ++c)
      if (token & (1u << (16 + c))) mask += kComponents[c];
    if (mask.empty()) return true;
    write = "  " + name + (mask == "xyzw" ? "" : "." + mask) + " = " + temp + (mask == "xyzw" ? "" : "." + mask) + ";\n";
    if (pixel_ && type == kAddrOrTexture && minor_ >= 4) return fail("texture coordinates are read-only in ps.1.4");
    return true;
  }

  // p[0] is the destination and p[1] onwards are the sources. Most cases build a vec4 expression
  // and end in destination(); nop and phase leave both strings empty.
  bool instruction(u32 op, const DWORD* p, std::string& compute, std::string& write) {
    auto s = [&](int i) { return source(p[i]); };
    auto rep = [](const std::string& e) { return "vec4(" + e + ")"; };
    std::string value;
    switch (op) {
      case kNop:
      case kPhase: return true;
      case kMov: value = s(1); break;
      case kAdd: value = s(1) + " + " + s(2); break;
      case kSub: value = s(1) + " - " + s(2); break;
      case kMul: value = s(1) + " * " + s(2); break;
      case kMad: value = s(1) + " * " + s(2) + " + " + s(3); break;
      case kDp3: value = rep("dot((" + s(1) + ").xyz, (" + s(2) + ").xyz)"); break;
      case kDp4: value = rep("dot(" + s(1) + ", " + s(2) + ")"); break;
      case kMin: value = "min(" + s(1) + ", " + s(2) + ")"; break;
      case kMax: value = "max(" + s(1) + ", " + s(2) + ")"; break;
      // Comparing gives a bvec4, and the vec4 constructor turns true into 1.0 and false into 0.0
      // for each component.
      case kSlt: value = "vec4(lessThan(" + s(1) + ", " + s(2) + "))"; break;
      case kSge: value = "vec4(greaterThanEqual(" + s(1) + ", " + s(2) + "))"; break;
      case kFrc: value = "fract(" + s(1) + ")"; break;
      // Zero gives a large finite number instead of a division by zero, whose result could spread
      // as infinity or NaN through later arithmetic.
      case kRcp: value = rep("(" + scalar(p[1]) + " == 0.0) ? 3.0e38 : 1.0 / " + scalar(p[1])); break;
      case kRsq:
        value = rep("(" + scalar(p[1]) + " == 0.0) ? 3.0e38 : inversesqrt(abs(" + scalar(p[1]) + "))");
        break;
      case kExp: value = rep("exp2(" + scalar(p[1]) + ")"); break;
      case kLog: value = rep("(" + scalar(p[1]) + " == 0.0) ? -3.0e38 : log2(abs(" + scalar(p[1]) + "))"); break;
      // For x = 2.5 this gives 4.0, 0.5, about 5.657 and 1.0.
      case kExpp: {
        const std::string x = scalar(p[1]);
        value = "vec4(exp2(floor(" + x + ")), fract(" + x + "), exp2(" + x + "), 1.0)";
        break;
      }
      // Splits the magnitude into exponent and mantissa: an input of 10 gives 3.0, 1.25, about
      // 3.32 and 1.0.
      case kLogp: {
        const std::string x = "abs(" + scalar(p[1]) + ")";
        value = "vec4(floor(log2(" + x + ")), " + x + " / exp2(floor(log2(" + x + "))), log2(" + x + "), 1.0)";
        break;
      }
      // x is the diffuse term, y the base of the specular term and w its exponent. The specular
      // term is zero unless x is positive, and the base is kept from going negative because pow is
      // undefined there.
      case kLit: {
        const std::string v = s(1);
        value = "vec4(1.0, max(" + v + ".x, 0.0), (" + v + ".x > 0.0) ? pow(max(" + v + ".y, 0.0), clamp(" + v +
                ".w, -128.0, 128.0)) : 0.0, 1.0)";
        break;
      }
      // With sources (-, d*d, d*d, -) and (-, 1/d, -, 1/d) the result is (1, d, d*d, 1/d), the
      // terms for distance attenuation.
      case kDst: value = "vec4(1.0, " + s(1) + ".y * " + s(2) + ".y, " + s(1) + ".z, " + s(2) + ".w)"; break;
      case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2: {
        const bool four = op == kM4x4 || op == kM4x3;
        const u32 rows = op == kM4x4 || op == kM3x4 ? 4 : op == kM3x2 ? 2 : 3;
        // matrixRow names the registers without passing through source(), so a modifier would be
        // lost; it is refused instead.
        if ((p[2] >> 24) & 0xF) return fail("modifier on a matrix source not covered");
        const std::string v = s(1);
        value = "vec4(";
        // Each row gives one component, and the rest are filled with 0.0. m3x2 yields two
        // three-component dot products followed by two zeros; m4x3 yields three four-component
        // ones and one zero.
        for (u32 r = 0; r < 4; ++r) value += (r ? ", " : "") + (r < rows ? matrixRow(p[2], r, four, v) : "0.0");
        value += ")";
        break;
      }
      // The first source is the weight of the second, so mix takes them in reverse: a weight of
      // 0.25 gives a quarter of source 2 and three quarters of source 3.
      case kLrp: value = "mix(" + s(3) + ", " + s(2) + ", " + s(1) + ")"; break;
      case kCnd:
        // ps.1.4 chooses for each component separately; earlier versions choose the whole vector
        // by one component.
        if (minor_ >= 4)
          value = "mix(" + s(3) + ", " + s(2) + ", vec4(greaterThan(" + s(1) + ", vec4(0.5))))";
        else
          value = "((" + s(1) + ").w > 0.5 ? " + s(2) + " : " + s(3) + ")";
        break;
      // Chosen per component: zero or above takes source 2, below zero takes source 3.
      case kCmp: value = "mix(" + s(3) + ", " + s(2) + ", vec4(greaterThanEqual(" + s(1) + ", vec4(0.0))))"; break;
      case kTexKill: {
        const std::string r = registerName(p[0], false);
        compute = "  if (any(lessThan((" + r + ").xyz, vec3(0.0)))) discard;\n";
        return true;
      }
      case kTexCoord: {
        if (!pixel_) return fail("texture instruction in a vertex shader");
        const u32 n = p[0] & 0x7FF;
        if (minor_ >= 4) {
          value = "vec4((" + s(1) + ").xyz, 1.0)";  // texcrd
        } else {
          // Before ps.1.4 the coordinates arrive as a colour, limited to 0..1.
          value = "clamp(vTex" + shaderTranslatorNum(n) + ", 0.0, 1.0)";
        }
        break;
      }
      case kTex: {
        if (!pixel_) return fail("texture instruction in a vertex shader");
        const u32 n = p[0] & 0x7FF;
        // The destination number is also the stage, in ps.1.4 as well. For tex t2 the call is
        // sample2(vTex2) and bit 2 is set, which tells the caller that stage 2 is sampled.
        sampled_ |= 1u << n;
        value = minor_ >= 4 ? "sample" + shaderTranslatorNum(n) + "(" + s(1) + ")" : "sample" + shaderTranslatorNum(n) + "(vTex" + shaderTranslatorNum(n) + ")";
        break;
      }
      default: return fail("instruction " + shaderTranslatorNum(op) + " not covered");
    }
    return destination(p[0], value, compute, write);
  }

  const DWORD* tokens_;
  std::size_t length_;
  bool pixel_;
  u32 minor_ = 0;
  std::string code_, defined_, error_;
  u32 definedMask_ = 0;
  unsigned sampled_ = 0;
  unsigned next_ = 0;
  bool failed_ = false;
};

// The default stands for FLOAT4: parseDeclaration refuses types above SHORT4 before it calls this.
unsigned elementSize(unsigned type) {
  switch (type) {
    case D3DVSDT_FLOAT1: case D3DVSDT_D3DCOLOR: case D3DVSDT_UBYTE4: case D3DVSDT_SHORT2: return 4;
    case D3DVSDT_FLOAT2: case D3DVSDT_SHORT4: return 8;
    case D3DVSDT_FLOAT3: return 12;
    default: return 16;
  }
}

// Walks the declaration, keeping a current stream and a byte offset that grows with each element.
// A FLOAT3 followed by a D3DCOLOR lands at offsets 0 and 12, and the next element at 16. Elements
// found before a failure stay in t.
bool parseDeclaration(const DWORD* d, std::size_t length, TranslatedShader& t) {
  unsigned stream = 0, offset = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const DWORD token = d[i];
    switch (token >> D3DVSD_TOKENTYPESHIFT) {
      case D3DVSD_TOKEN_NOP: break;
      case D3DVSD_TOKEN_STREAM:
        if (token & 0x10000000u) return (t.error = "tessellator stream not covered", false);
        stream = token & 0xF;
        // Offsets are counted within one stream's vertex, so choosing a stream starts again at
        // zero.
        offset = 0;
        break;
      case D3DVSD_TOKEN_STREAMDATA:
        if (token & 0x10000000u) {
          offset += 4 * ((token >> 16) & 0xF);  // skipped DWORDs
        } else {
          const unsigned type = (token >> 16) & 0xF, reg = token & 0x1F;
          if (type > D3DVSDT_SHORT4 || reg >= 16) return (t.error = "bad declaration element", false);
          t.elements.push_back(VertexElement{stream, offset, type, reg});
          offset += elementSize(type);
        }
        break;
      case D3DVSD_TOKEN_CONSTMEM: {
        const unsigned count = (token >> 25) & 0xF, address = token & 0x7F;
        // Each constant takes four DWORDs after the token. Advancing i by 4 leaves it on the last
        // one read, and the outer loop's increment moves on to the next token; the length test
        // stops a cut-off block from being read past its end.
        for (unsigned c = 0; c < count && i + 4 < length; ++c) {
          std::array<float, 4> v;
          std::memcpy(v.data(), &d[i + 1], 16);
          t.declaredConstants.emplace_back(address + c, v);
          i += 4;
        }
        break;
      }
      // Skips the extension's own DWORDs, which would otherwise be read as tokens.
      case D3DVSD_TOKEN_EXT: i += (token >> 24) & 0x1F; break;
      case D3DVSD_TOKEN_TESSELLATOR: return (t.error = "tessellator tokens not covered", false);
      case D3DVSD_TOKEN_END: return true;
      default: return (t.error = "bad declaration token", false);
    }
  }
  // A declaration that reaches its length without an end token is accepted.
  return true;
}

}  // namespace

// The returned text calls clipToGl and assigns the varyings, so the caller has to put
// positionConventions() and vertexVaryings() ahead of it.
TranslatedShader translateVertexShader(const DWORD* declaration, std::size_t declarationLength, const DWORD* function,
                                       std::size_t functionLength) {
  TranslatedShader t;
  if (!parseDeclaration(declaration, declarationLength, t)) return t;
  if (function == nullptr) {
    t.error = "declaration without a function (fixed-function vertex processing) not covered";
    return t;
  }
  Translator translator(function, functionLength, false);
  std::string body;
  unsigned sampled = 0;
  if (!translator.run(body, sampled)) {
    t.error = translator.error();
    return t;
  }
  std::string c;
  for (const VertexElement& e : t.elements)
    c += "layout(location = " + shaderTranslatorNum(e.reg) + ") in vec4 v" + shaderTranslatorNum(e.reg) + ";\n";
  c += "uniform vec4 uVertexConstants[96];\nvoid main() {\n";
  // Registers the declaration leaves out become constants of (0, 0, 0, 1), so code that reads them
  // still compiles.
  for (unsigned reg = 0; reg < 16; ++reg) {
    bool declared = false;
    for (const VertexElement& e : t.elements) declared |= e.reg == reg;
    if (!declared) c += "  const vec4 v" + shaderTranslatorNum(reg) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  }
  c += "  vec4 r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11;\n";
  // GLSL locals start undefined, so registers and outputs get fixed values; a shader that leaves
  // out a colour or fog write then still gives a steady result.
  c += "  r0 = r1 = r2 = r3 = r4 = r5 = r6 = r7 = r8 = r9 = r10 = r11 = vec4(0.0);\n";
  c += "  int a0 = 0;\n  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0), oD0 = vec4(1.0), oD1 = vec4(0.0);\n";
  c += "  vec4 oT0, oT1, oT2, oT3, oT4, oT5, oT6, oT7;\n";
  c += "  oT0 = oT1 = oT2 = oT3 = oT4 = oT5 = oT6 = oT7 = vec4(0.0, 0.0, 0.0, 1.0);\n";
  c += "  float oFog = 1.0, oPts = 1.0;\n";
  c += body;
  c += "  gl_Position = clipToGl(oPos);\n  vDiffuse = clamp(oD0, 0.0, 1.0);\n  vSpecular = clamp(oD1, 0.0, 1.0);\n";
  for (int i = 0; i < 8; ++i) c += "  vTex" + std::to_string(i) + " = oT" + std::to_string(i) + ";\n";
  // Depth for fog is the clip-space w of the shader's own position.
  c += "  vFog = oFog;\n  vFogDepth = oPos.w;\n  gl_PointSize = oPts;\n}\n";
  t.vertexMain = c;
  t.ok = true;
  return t;
}

// The returned shade() needs the pixel varyings and a sampleN function for each bit of
// texturesSampled declared before it.
TranslatedShader translatePixelShader(const DWORD* function, std::size_t functionLength) {
  TranslatedShader t;
  Translator translator(function, functionLength, true);
  std::string body;
  if (!translator.run(body, t.texturesSampled)) {
    t.error = translator.error();
    return t;
  }
  std::string c = "uniform vec4 uPixelConstants[8];\nvec4 shade() {\n";
  // The def constants go ahead of the body because its instructions refer to them by name.
  c += translator.constants();
  c += "  vec4 r0, r1, r2, r3, r4, r5, t0, t1, t2, t3;\n";
  c += "  r0 = r1 = r2 = r3 = r4 = r5 = t0 = t1 = t2 = t3 = vec4(0.0);\n";
  c += body;
  // The colour is whatever r0 holds at the end; registers may range over -8..8, so it is limited
  // to 0..1 here.
  c += "  return clamp(r0, 0.0, 1.0);\n}\n";
  t.pixelBody = c;
  t.ok = true;
  return t;
}

}  // namespace d3d8gl
