/*
 * Translates vertex and pixel shader text into tokens in a single pass. Assembler::run strips
 * comments and cuts the text into one statement per line; parseInstruction takes the first
 * non-blank one as the version and looks up later ones in kOps. Operands go through parseDest and
 * parseSource, which share parseRegister, and the finished words gather in tokens_. The version
 * must come first because it decides which registers, instructions and modifiers are accepted. The
 * first failure is kept with its line and stops the pass, and the tokens gathered so far are
 * dropped.
 */
#include "platform/d3dx8/ShaderAssembler.h"

#include "platform/crt/Crt.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace d3dx8 {

namespace {

using u32 = std::uint32_t;

// Register types of the parameter tokens (bits 28-30).
enum RegType : u32 { TEMP = 0, INPUT = 1, CONST = 2, ADDR_TEXTURE = 3, RASTOUT = 4, ATTROUT = 5, TEXCRDOUT = 6 };

// Bit 31, set in each register parameter and clear in the opcode tokens built from kOps.
constexpr u32 PARAM = 0x80000000u;
// Write mask in bits 16-19, with x the lowest.
constexpr u32 MASK_ALL = 0xFu << 16;
// Two bits per component starting with x: 0xE4 is 11 10 01 00, so each component selects itself.
constexpr u32 SWIZZLE_IDENTITY = 0xE4u << 16;
constexpr u32 RELATIVE = 1u << 13;
constexpr u32 COISSUE = 1u << 30;
constexpr u32 SATURATE = 1u << 20;
constexpr u32 VS_CONSTANT_REGISTERS = 96;  // c0 .. c95 of vs.1.1

// The numeric values go straight into bits 24-27 of a source token, so the order of the names is
// part of the output format.
enum SrcMod : u32 { NONE = 0, NEG, BIAS, BIASNEG, SIGN, SIGNNEG, COMP, X2, X2NEG, DZ, DW };

// One mnemonic and the operand count parseInstruction demands for it: the sources, plus one if
// there is a destination.
struct OpInfo {
  const char* name;
  u32 opcode;
  int sources;   // source parameters
  bool dest;     // has a destination
  bool vs;       // allowed in vertex shaders
  bool ps;       // allowed in pixel shaders
};

// Texture-addressing names and their operands change with the pixel shader version;
// assemble() adjusts tex/texcoord for ps.1.4 (texld/texcrd).
const OpInfo kOps[] = {
    {"nop", 0, 0, false, true, true},        {"mov", 1, 1, true, true, true},
    {"add", 2, 2, true, true, true},         {"sub", 3, 2, true, true, true},
    {"mad", 4, 3, true, true, true},         {"mul", 5, 2, true, true, true},
    {"rcp", 6, 1, true, true, false},        {"rsq", 7, 1, true, true, false},
    {"dp3", 8, 2, true, true, true},         {"dp4", 9, 2, true, true, true},
    {"min", 10, 2, true, true, false},       {"max", 11, 2, true, true, false},
    {"slt", 12, 2, true, true, false},       {"sge", 13, 2, true, true, false},
    {"exp", 14, 1, true, true, false},       {"log", 15, 1, true, true, false},
    {"lit", 16, 1, true, true, false},       {"dst", 17, 2, true, true, false},
    {"lrp", 18, 3, true, false, true},       {"frc", 19, 1, true, true, false},
    {"m4x4", 20, 2, true, true, false},      {"m4x3", 21, 2, true, true, false},
    {"m3x4", 22, 2, true, true, false},      {"m3x3", 23, 2, true, true, false},
    {"m3x2", 24, 2, true, true, false},      {"texcoord", 64, 0, true, false, true},
    {"texcrd", 64, 1, true, false, true},    {"texkill", 65, 0, true, false, true},
    {"tex", 66, 0, true, false, true},       {"texld", 66, 1, true, false, true},
    {"texbem", 67, 1, true, false, true},    {"texbeml", 68, 1, true, false, true},
    {"texreg2ar", 69, 1, true, false, true}, {"texreg2gb", 70, 1, true, false, true},
    {"texm3x2pad", 71, 1, true, false, true}, {"texm3x2tex", 72, 1, true, false, true},
    {"texm3x3pad", 73, 1, true, false, true}, {"texm3x3tex", 74, 1, true, false, true},
    {"texm3x3spec", 76, 2, true, false, true}, {"texm3x3vspec", 77, 1, true, false, true},
    {"expp", 78, 1, true, true, false},      {"logp", 79, 1, true, true, false},
    {"cnd", 80, 3, true, false, true},       {"texreg2rgb", 82, 1, true, false, true},
    {"texdp3tex", 83, 1, true, false, true}, {"texm3x2depth", 84, 1, true, false, true},
    {"texdp3", 85, 1, true, false, true},    {"texm3x3", 86, 1, true, false, true},
    {"texdepth", 87, 0, true, false, true},  {"cmp", 88, 3, true, false, true},
    {"bem", 89, 2, true, false, true},       {"phase", 0xFFFD, 0, false, false, true},
};

struct Error {
  int line;
  std::string text;
};

// Holds the state of one assembly and is good for a single run, since run moves tokens_ out and
// nothing resets the other fields.
class Assembler {
 public:
  AssemblyResult run(const char* text, std::size_t length);

 private:
  // Records only the first message, with the current line. It returns false so that a parser can
  // report and leave in one statement.
  bool fail(const std::string& message) {
    if (!failed_) {
      failed_ = true;
      error_ = Error{line_, message};
    }
    return false;
  }
  bool parseVersion(const std::string& word);
  bool parseInstruction(std::string statement);
  bool parseRegister(std::string& text, u32& type, u32& number, bool& relative);
  bool parseConstantIndex(std::string& text, u32& number, bool& relative);
  bool parseSwizzle(const std::string& components, const std::string& operand, u32& swizzle);
  bool parseDest(std::string text, u32& token);
  bool parseSource(std::string text, u32& token);
  bool parseDef(const std::vector<std::string>& operands);

  bool vertex_ = false;
  // Set by parseVersion, and meaningful, like vertex_, only once haveVersion_ is true.
  u32 major_ = 0, minor_ = 0;
  bool haveVersion_ = false;
  // Counted from 1 and advanced by run only after a statement has been parsed, so an error names
  // the line on which its statement ends.
  int line_ = 1;
  bool failed_ = false;
  Error error_;
  std::vector<u32> tokens_;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Splits at commas outside square brackets and trims each piece.
std::vector<std::string> splitOperands(const std::string& s) {
  std::vector<std::string> out;
  std::string current;
  int depth = 0;
  for (char c : s) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // Blank input gives no operands, but a trailing comma gives an empty last one: "r0," becomes
  // "r0" and "", which a parser then rejects instead of the comma passing unnoticed.
  if (!trim(current).empty() || !out.empty()) out.push_back(trim(current));
  return out;
}

// The component a write-mask or swizzle letter names (x/r 0 .. w/a 3); -1 for any other.
int componentIndex(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// Instruction modifiers (_x2 _x4 _x8 _d2 _d4 _d8 _sat, in any order) taken off the end
// of the mnemonic. The count of those taken off, so that vertex shaders can refuse them.
int takeInstructionModifiers(std::string& word, u32& shift, u32& saturate) {
  int taken = 0;
  // Works from the right: "mul_x2_sat" loses _sat, then _x2, and leaves "mul". An unknown suffix
  // ends the loop and stays in the word, so the later mnemonic lookup fails on it. The shift is a
  // signed power of two in four bits: _x8 is 3, and _d2 is 0xF, meaning -1.
  for (std::size_t p; (p = word.rfind('_')) != std::string::npos && p > 0; ++taken) {
    const std::string m = word.substr(p);
    if (m == "_sat") saturate = SATURATE;
    else if (m == "_x2") shift = 1;
    else if (m == "_x4") shift = 2;
    else if (m == "_x8") shift = 3;
    else if (m == "_d2") shift = 0xF;
    else if (m == "_d4") shift = 0xE;
    else if (m == "_d8") shift = 0xD;
    else break;
    word.resize(p);
  }
  return taken;
}

// Accepts one to four decimal digits and nothing else. The length limit keeps the value at 9999 or
// below, so it cannot overflow. On failure, value may already have been changed.
bool parseUnsigned(const std::string& s, u32& value) {
  if (s.empty() || s.size() > 4) return false;
  value = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + static_cast<u32>(c - '0');
  }
  return true;
}

bool Assembler::parseVersion(const std::string& word) {
  const std::string w = lower(word);
  // The whole statement must be six characters, with a dot or an underscore as either separator,
  // so "vs.1.1" and "PS_1_4" both pass.
  if (w.size() != 6 || (w.compare(0, 2, "vs") != 0 && w.compare(0, 2, "ps") != 0) || (w[2] != '.' && w[2] != '_') ||
      (w[4] != '.' && w[4] != '_') || !std::isdigit(static_cast<unsigned char>(w[3])) ||
      !std::isdigit(static_cast<unsigned char>(w[5])))
    return fail("shader version expected (vs.1.1, ps.1.4 ...)");
  vertex_ = w[0] == 'v';
  major_ = static_cast<u32>(w[3] - '0');
  minor_ = static_cast<u32>(w[5] - '0');
  const bool supported = major_ == 1 && (vertex_ ? minor_ <= 1 : minor_ <= 4);
  if (!supported) return fail("unsupported shader version '" + word + "'");
  haveVersion_ = true;
  // The high half tells the shader kind, the low half holds major and minor: ps.1.4 gives
  // 0xFFFF0104 and vs.1.1 gives 0xFFFE0101.
  tokens_.push_back((vertex_ ? 0xFFFE0000u : 0xFFFF0000u) | (major_ << 8) | minor_);
  return true;
}

// Reads a vertex shader's c[a0.x + n], c[n + a0.x] or c[n] at the front of text (removing it).
bool Assembler::parseConstantIndex(std::string& text, u32& number, bool& relative) {
  const std::string t = lower(text);
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return fail("missing ']'");
  // parseRegister has already matched "c[", so the index starts at offset 2. Dropping the spaces
  // lets "a0.x + 5" and "a0.x+5" meet the same comparisons.
  std::string inner;
  for (char c : t.substr(2, close - 2))
    if (!std::isspace(static_cast<unsigned char>(c))) inner += c;
  // Exactly one of n, a0.x, a0.x + n and n + a0.x: an empty index, a dangling '+' or
  // a repeated a0.x is no register.
  static const std::string kAddress = "a0.x";
  std::string num = inner;
  relative = false;
  if (inner == kAddress) {
    relative = true;
    num = std::string("0");  // moved in: GCC 12 warns falsely (-Wrestrict) on assigning a literal
  } else if (inner.compare(0, kAddress.size() + 1, kAddress + "+") == 0) {
    relative = true;
    num = inner.substr(kAddress.size() + 1);
  } else if (inner.size() > kAddress.size() + 1 &&
             inner.compare(inner.size() - kAddress.size() - 1, std::string::npos, "+" + kAddress) == 0) {
    relative = true;
    // For c[5 + a0.x], inner is "5+a0.x"; cutting the five characters of "+a0.x" leaves "5".
    num = inner.substr(0, inner.size() - kAddress.size() - 1);
  }
  if (!parseUnsigned(num, number)) return fail("bad constant index '" + inner + "'");
  // The same bound as the plain form: a larger index would spill into the token's
  // relative-addressing bits, and an offset past the file reads no constant.
  if (number >= VS_CONSTANT_REGISTERS) return fail("register index out of range '" + text.substr(0, close + 1) + "'");
  // What follows the bracket, such as a swizzle, is left for the caller.
  text = text.substr(close + 1);
  return true;
}

// Reads a register name at the front of text (removing it) for the shader's kind.
bool Assembler::parseRegister(std::string& text, u32& type, u32& number, bool& relative) {
  relative = false;
  const std::string t = lower(text);
  // The bracket form has to be caught before the table, whose "c" row expects digits right after
  // the letter.
  if (vertex_ && t.compare(0, 2, "c[") == 0) {
    type = CONST;
    return parseConstantIndex(text, number, relative);
  }
  struct Prefix {
    const char* name;
    RegType type;
    bool vs, ps;
    u32 limit;  // for RASTOUT, the register's fixed number instead
  };
  // The "a" and "t" rows share one register type; the shader kind decides which of the two names
  // is recognised.
  static const Prefix prefixes[] = {
      {"opos", RASTOUT, true, false, 0}, {"ofog", RASTOUT, true, false, 1}, {"opts", RASTOUT, true, false, 2},
      {"od", ATTROUT, true, false, 2},   {"ot", TEXCRDOUT, true, false, 8}, {"a", ADDR_TEXTURE, true, false, 1},
      {"r", TEMP, true, true, 12},       {"v", INPUT, true, true, 16},      {"c", CONST, true, true, VS_CONSTANT_REGISTERS},
      {"t", ADDR_TEXTURE, false, true, 8},
  };
  for (const Prefix& p : prefixes) {
    const std::size_t n = std::strlen(p.name);
    if (t.compare(0, n, p.name) != 0 || !(vertex_ ? p.vs : p.ps)) continue;
    type = p.type;
    // These names carry no index: the fixed number is taken and the text after the name is left in
    // place.
    if (p.type == RASTOUT) {
      number = p.limit;
      text = text.substr(n);
      return true;
    }
    std::size_t end = n;
    while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
    // A name with no digits, or with more than four, does not match this row, so a bare "r" ends
    // as an unknown register.
    if (!parseUnsigned(t.substr(n, end - n), number)) continue;
    // The table holds the vertex shader limit for c; pixel shaders stop at c7.
    const u32 limit = !vertex_ && p.type == CONST ? 8 : p.limit;
    if (number >= limit) return fail("register index out of range '" + text.substr(0, end) + "'");
    text = text.substr(end);
    return true;
  }
  return fail("unknown register '" + text + "'");
}

bool Assembler::parseDest(std::string text, u32& token) {
  // Kept whole for error messages, because parseRegister eats the front of text.
  const std::string operand = text;
  u32 type = 0, number = 0;
  bool relative = false;
  if (!parseRegister(text, type, number, relative)) return false;
  if (relative) return fail("relative addressing not allowed on a destination");
  u32 mask = MASK_ALL;
  std::string t = lower(text);
  if (!t.empty() && t[0] == '.') {
    mask = 0;
    int last = -1;
    for (std::size_t i = 1; i < t.size(); ++i) {
      const int bit = componentIndex(t[i]);
      // Letters must come in rising order without repeats: ".xz" is accepted, ".zx" and ".xx" are
      // not.
      if (bit < 0 || bit <= last) return fail("bad write mask '" + operand + "'");
      last = bit;
      mask |= (1u << bit) << 16;
    }
  } else if (!t.empty()) {
    return fail("unexpected text after destination '" + operand + "'");
  }
  // For "r1.xz" the mask bits are 0 and 2, giving 0x80050001.
  token = PARAM | (type << 28) | number | mask;
  return true;
}

// Peels the operand from the front in a fixed order: minus sign, "1-", register, modifier suffix,
// swizzle. Whatever remains after that is an error.
bool Assembler::parseSource(std::string text, u32& token) {
  u32 mod = NONE;
  std::string t = trim(text);
  bool negate = false;
  if (!t.empty() && t[0] == '-') {
    negate = true;
    t = trim(t.substr(1));
  }
  bool complement = false;
  // The "1-" form is looked for after the minus sign, so "-1-r0" sets both flags and is refused
  // below.
  if (t.size() > 2 && t[0] == '1' && t[1] == '-') {
    complement = true;
    t = trim(t.substr(2));
  }
  u32 type = 0, number = 0;
  bool relative = false;
  if (!parseRegister(t, type, number, relative)) return false;
  std::string rest = lower(t);
  // Modifier suffixes (pixel shaders) come before the swizzle.
  struct Suffix {
    const char* name;
    u32 mod;
  };
  // _db and _da are second spellings of _dz and _dw and yield the same modifier.
  static const Suffix suffixes[] = {{"_bias", BIAS}, {"_bx2", SIGN}, {"_x2", X2}, {"_dz", DZ}, {"_db", DZ},
                                    {"_dw", DW},     {"_da", DW}};
  for (const Suffix& s : suffixes) {
    const std::size_t n = std::strlen(s.name);
    if (rest.compare(0, n, s.name) == 0) {
      mod = s.mod;
      rest = rest.substr(n);
      break;
    }
  }
  u32 swizzle = SWIZZLE_IDENTITY;
  if (!rest.empty() && rest[0] == '.') {
    if (!parseSwizzle(rest.substr(1), text, swizzle)) return false;
    rest.clear();
  }
  if (!rest.empty()) return fail("unexpected text in source '" + text + "'");
  if (complement) {
    if (mod != NONE || negate) return fail("bad source modifiers '" + text + "'");
    mod = COMP;
  } else if (negate) {
    // Negation has no bit of its own: it is folded into the modifier, and only these four have a
    // negated partner. A minus sign with _dz or _dw is therefore an error.
    switch (mod) {
      case NONE: mod = NEG; break;
      case BIAS: mod = BIASNEG; break;
      case SIGN: mod = SIGNNEG; break;
      case X2: mod = X2NEG; break;
      default: return fail("bad source modifiers '" + text + "'");
    }
  }
  // In a vertex shader, "-c[a0.x+5].x" combines the constant type, NEG, RELATIVE, index 5 and an
  // all-x swizzle into 0xA1002005.
  token = PARAM | (type << 28) | number | swizzle | (mod << 24) | (relative ? RELATIVE : 0);
  return true;
}

// One to four component letters into the swizzle bits of a source token.
bool Assembler::parseSwizzle(const std::string& components, const std::string& operand, u32& swizzle) {
  if (components.empty() || components.size() > 4) return fail("bad swizzle '" + operand + "'");
  u32 s = 0;
  u32 lastComp = 0;
  // Runs over all four slots whatever the length given: ".xy" selects x, y, y, y, which is 0x54
  // before the shift to bit 16.
  for (std::size_t i = 0; i < 4; ++i) {
    if (i < components.size()) {
      const int component = componentIndex(components[i]);
      if (component < 0) return fail("bad swizzle '" + operand + "'");
      lastComp = static_cast<u32>(component);
    }
    s |= lastComp << (2 * i);  // a short swizzle repeats its last component
  }
  swizzle = s << 16;
  return true;
}

// Handled apart from kOps because the four values are numbers, not registers. It emits six words:
// the opcode, the destination and the raw bits of the four floats.
bool Assembler::parseDef(const std::vector<std::string>& operands) {
  if (operands.size() != 5) return fail("def needs a register and four values");
  u32 dest = 0;
  if (!parseDest(operands[0], dest)) return false;
  // Reads back the register type that parseDest placed in bits 28-30.
  if (((dest >> 28) & 7) != CONST) return fail("def needs a constant register");
  tokens_.push_back(81);
  tokens_.push_back(dest);
  for (int i = 1; i < 5; ++i) {
    char* end = nullptr;
    const float value = crt::strtof(operands[i].c_str(), &end);
    // Fails both when no number was read and when text is left after it, as in "1.0x".
    if (end == operands[i].c_str() || *end != '\0') return fail("bad number '" + operands[i] + "'");
    u32 bits;
    // Copies the bit pattern rather than converting the value, so 1.0 is stored as 0x3F800000.
    std::memcpy(&bits, &value, 4);
    tokens_.push_back(bits);
  }
  return true;
}

bool Assembler::parseInstruction(std::string statement) {
  statement = trim(statement);
  // Blank lines and lines holding only a comment arrive here empty and count as success, even
  // before the version.
  if (statement.empty()) return true;
  if (!haveVersion_) return parseVersion(statement);
  u32 flags = 0;
  // A leading plus becomes a flag in the opcode token; it may be followed by spaces before the
  // mnemonic.
  if (statement[0] == '+') {
    if (vertex_) return fail("co-issue is for pixel shaders");
    flags |= COISSUE;
    statement = trim(statement.substr(1));
  }
  std::size_t split = 0;
  while (split < statement.size() && !std::isspace(static_cast<unsigned char>(statement[split]))) ++split;
  std::string word = lower(statement.substr(0, split));
  const std::vector<std::string> operands = splitOperands(trim(statement.substr(split)));

  u32 shift = 0, saturate = 0;
  // Suffixes come off before the lookup because the names in kOps are bare.
  if (takeInstructionModifiers(word, shift, saturate) > 0 && vertex_)
    return fail("instruction modifiers are for pixel shaders");
  if (word == "def") {
    if (vertex_) return fail("def is for pixel shaders");
    return parseDef(operands);
  }
  const bool ps14 = !vertex_ && minor_ == 4;
  const OpInfo* op = nullptr;
  // The shader kind is part of the match, so a mnemonic that exists only for the other kind is
  // reported as unknown.
  for (const OpInfo& o : kOps)
    if (word == o.name && (vertex_ ? o.vs : o.ps)) op = &o;
  if (op == nullptr) return fail("unknown instruction '" + word + "'");
  // kOps records the shader kind but not the version, so the names tied to ps.1.4 are sorted out
  // here. In that version texld and texcrd replace tex and texcoord under the same opcodes, with a
  // source operand added.
  if (!ps14 && (word == "texld" || word == "texcrd" || word == "phase" || word == "bem" || word == "texdepth"))
    return fail("'" + word + "' needs ps.1.4");
  if (ps14 && (word == "tex" || word == "texcoord")) return fail("'" + word + "' is not in ps.1.4");
  int sources = op->sources;
  const std::size_t wanted = (op->dest ? 1 : 0) + static_cast<std::size_t>(sources);
  if (operands.size() != wanted)
    return fail("'" + word + "' takes " + std::to_string(wanted) + " operands");
  // Parameters wait here until all of them have parsed, so tokens_ receives whole instructions
  // only.
  std::vector<u32> params;
  if (op->dest) {
    u32 d = 0;
    if (!parseDest(operands[0], d)) return false;
    // Saturation is bit 20 and the shift fills bits 24-27: "mul_x2_sat" writing to r0 has the
    // destination 0x811F0000.
    params.push_back(d | saturate | (shift << 24));
  }
  for (int i = 0; i < sources; ++i) {
    u32 s = 0;
    if (!parseSource(operands[static_cast<std::size_t>(i) + (op->dest ? 1 : 0)], s)) return false;
    params.push_back(s);
  }
  tokens_.push_back(op->opcode | flags);
  tokens_.insert(tokens_.end(), params.begin(), params.end());
  return true;
}

AssemblyResult Assembler::run(const char* text, std::size_t length) {
  std::string statement;
  // Ends the current statement. After a failure it only clears the text.
  auto flush = [&]() {
    if (!failed_) parseInstruction(statement);
    statement.clear();
  };
  for (std::size_t i = 0; i < length && !failed_; ++i) {
    const char c = text[i];
    // A zero byte ends the source early, so a length that counts the terminator does no harm.
    if (c == '\0') break;
    if (c == ';' || (c == '/' && i + 1 < length && text[i + 1] == '/')) {
      while (i < length && text[i] != '\n') ++i;
      // The skip stops on the newline and the loop's own step passes it, so the newline branch
      // below never sees it. That is why the statement is ended and the line counted here as well.
      flush();
      ++line_;
      continue;
    }
    if (c == '/' && i + 1 < length && text[i + 1] == '*') {
      i += 2;
      while (i + 1 < length && !(text[i] == '*' && text[i + 1] == '/')) {
        if (text[i] == '\n') ++line_;
        ++i;
      }
      ++i;
      continue;
    }
    if (c == '\n') {
      flush();
      ++line_;
      continue;
    }
    statement += c;
  }
  // The last line may lack a newline, so its statement is still pending here.
  flush();
  AssemblyResult result;
  // Reached by text with nothing but blanks and comments, for which no parser has reported an
  // error.
  if (!failed_ && !haveVersion_) fail("shader version expected (vs.1.1, ps.1.4 ...)");
  if (failed_) {
    // Formatted into a buffer: GCC 12 warns falsely (-Wrestrict) on short string literals
    // assigned or prepended to a std::string here.
    char head[48];
    std::snprintf(head, sizeof head, "(%d): error: ", static_cast<int>(error_.line));
    result.errors.append(head).append(error_.text).push_back('\n');
    return result;
  }
  // The end token closes the stream.
  tokens_.push_back(0x0000FFFF);
  result.ok = true;
  result.tokens = std::move(tokens_);
  return result;
}

}  // namespace

// Each call gets a fresh Assembler, so no version, line count or error carries over.
AssemblyResult assembleShader(const char* text, std::size_t length) { return Assembler().run(text, length); }

}  // namespace d3dx8
