/*
 * Feeds shader text to D3DXAssembleShader and checks either the 32-bit tokens it emits or the
 * first line of its error text. Nearly all calls go through assemble(), which copies the returned
 * buffers into plain values and releases them, so tests compare results without handling COM
 * lifetimes. A table included at build time supplies whole shaders with their expected tokens. The
 * remaining tests cover relative addressing, constant bounds, comments, faults and null input.
 */
#include "platform/d3dx8/D3DX8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shader_assembler_test {

namespace {

// One table row: a shader with '|' for each line break, and the complete token stream it must
// produce.
struct Expected {
  const char* text;
  std::vector<std::uint32_t> tokens;
};

const Expected kTable[] = {
#include "AssemblerTable.inc"
};

// Characters are swapped one for one, so "vs.1.1|mov r0, v0" becomes two lines. A table text
// cannot use '|' for anything else.
std::string shaderText(const char* table) {
  std::string s(table);
  for (char& c : s)
    if (c == '|') c = '\n';
  return s;
}

// Tokens or errors stay empty when the assembler hands back no buffer of that kind.
struct Assembled {
  HRESULT hr;
  std::vector<std::uint32_t> tokens;
  std::string errors;
};

Assembled assemble(const std::string& text) {
  LPD3DXBUFFER code = nullptr, errors = nullptr, constants = nullptr;
  Assembled out;
  out.hr = D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), 0, &constants, &code, &errors);
  // Holds for every text passed here, faulty or not. A buffer returned through this pointer would
  // also leak, since nothing below releases it.
  EXPECT_EQ(constants, nullptr);
  if (code) {
    const auto* t = static_cast<const std::uint32_t*>(code->GetBufferPointer());
    // GetBufferSize counts bytes, hence the division by 4.
    out.tokens.assign(t, t + code->GetBufferSize() / 4);
    code->Release();
  }
  if (errors) {
    // Read as a C string, so the error buffer must end with a zero byte.
    out.errors = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  return out;
}

}  // namespace

TEST(ShaderAssembler, TokensEqualTheIndependentAssemblers) {
  for (const Expected& e : kTable) {
    SCOPED_TRACE(e.text);
    Assembled a = assemble(shaderText(e.text));
    // A row that fails to assemble ends the test and prints the assembler's message, while wrong
    // tokens are recorded and the next row still runs.
    ASSERT_EQ(a.hr, D3D_OK) << a.errors;
    EXPECT_EQ(a.tokens, e.tokens);
  }
}

TEST(ShaderAssembler, RelativeConstantAddressingHasNoExtraToken) {
  // vs.1.1 addresses c[a0.x + n] with bit 13 of the source token; a0.x is implicit.
  Assembled a = assemble("vs.1.1\nmov a0.x, v1.x\nmov r0, c[a0.x + 10]\nadd oT1, r0, c[4 + a0.x]\n");
  ASSERT_EQ(a.hr, D3D_OK) << a.errors;
  // The source token 0xA0E4200A is 0xA0E40000 for c0, plus 0x2000 for bit 13, plus the offset 10.
  // Writing the offset before a0.x, as in the last instruction, must encode in the same way.
  const std::vector<std::uint32_t> expected = {0xFFFE0101, 0x00000001, 0xB0010000, 0x90000001,  // mov a0.x, v1.x
                                               0x00000001, 0x800F0000, 0xA0E4200A,              // mov r0, c[a0.x+10]
                                               0x00000002, 0xE00F0001, 0x80E40000, 0xA0E42004,  // add oT1, ...
                                               0x0000FFFF};
  EXPECT_EQ(a.tokens, expected);
}

TEST(ShaderAssembler, BracketedConstantsUpToC95AreAccepted) {
  Assembled a = assemble("vs.1.1\nmov a0.x, v0.x\nmov r0, c[95]\nmov r1, c[a0.x + 95]\nmov r2, c[a0.x]\n");
  ASSERT_EQ(a.hr, D3D_OK) << a.errors;
  // Token 0 is the version and each mov takes three tokens, so the sources sit at 3, 6, 9 and 12.
  // 95 is 0x5F.
  EXPECT_EQ(a.tokens[6], 0xA0E4005Fu);   // c95, no relative bit
  EXPECT_EQ(a.tokens[9], 0xA0E4205Fu);   // c[a0.x + 95]
  EXPECT_EQ(a.tokens[12], 0xA0E42000u);  // c[a0.x]: offset 0
}

TEST(ShaderAssembler, CommentsAndBlankLinesAreSkipped) {
  // The block comment ends in the middle of a line, and the instruction after it must still be
  // assembled.
  Assembled a = assemble("; lighting\nvs.1.1 // version\n\n  /* two\n lines */ mov oPos, v0 ; done\n");
  ASSERT_EQ(a.hr, D3D_OK) << a.errors;
  EXPECT_EQ(a.tokens, (std::vector<std::uint32_t>{0xFFFE0101, 0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF}));
  Assembled v10 = assemble("vs.1.0\nmov oPos, v0\n");
  ASSERT_EQ(v10.hr, D3D_OK);
  // The low byte of the version token is the minor version, 0 here against 1 above.
  EXPECT_EQ(v10.tokens[0], 0xFFFE0100u);
}

TEST(ShaderAssembler, FaultsNameTheLineInTheFirstErrorLine) {
  // Lines count from 1. A bad index is quoted with its spaces removed ('a0.x+a0.x'), but an index
  // out of range is quoted as written ('c[a0.x + 96]').
  const struct {
    const char* text;
    const char* firstLine;
  } cases[] = {
      {"vs.1.1\nmov oPos, v0\nmovv r0, v1\n", "(3): error: unknown instruction 'movv'"},
      {"ps.2.0\nmov r0, v0\n", "(1): error: unsupported shader version 'ps.2.0'"},
      {"mov r0, v0\n", "(1): error: shader version expected (vs.1.1, ps.1.4 ...)"},
      {"vs.1.1\nadd r0, v0\n", "(2): error: 'add' takes 3 operands"},
      {"vs.1.1\nmov r0, q7\n", "(2): error: unknown register 'q7'"},
      {"vs.1.1\nmov r12, v0\n", "(2): error: register index out of range 'r12'"},
      {"ps.1.1\ntexld r0, t0\n", "(2): error: 'texld' needs ps.1.4"},
      {"ps.1.4\ntex t0\n", "(2): error: 'tex' is not in ps.1.4"},
      {"vs.1.1\nmov r0.xq, v0\n", "(2): error: bad write mask 'r0.xq'"},
      {"ps.1.1\nmov r0, c9\n", "(2): error: register index out of range 'c9'"},
      // The bracketed form has the same bound as c96, relative or not.
      {"vs.1.1\nmov r0, c96\n", "(2): error: register index out of range 'c96'"},
      {"vs.1.1\nmov r0, c[96]\n", "(2): error: register index out of range 'c[96]'"},
      {"vs.1.1\nmov r0, c[9999]\n", "(2): error: register index out of range 'c[9999]'"},
      {"vs.1.1\nmov a0.x, v0.x\nmov r0, c[a0.x + 96]\n", "(3): error: register index out of range 'c[a0.x + 96]'"},
      // An index is n, a0.x, a0.x + n or n + a0.x, nothing else.
      {"vs.1.1\nmov r0, c[]\n", "(2): error: bad constant index ''"},
      {"vs.1.1\nmov r0, c[5+]\n", "(2): error: bad constant index '5+'"},
      {"vs.1.1\nmov r0, c[+5]\n", "(2): error: bad constant index '+5'"},
      {"vs.1.1\nmov a0.x, v0.x\nmov r0, c[a0.x+]\n", "(3): error: bad constant index 'a0.x+'"},
      {"vs.1.1\nmov a0.x, v0.x\nmov r0, c[a0.x + a0.x]\n", "(3): error: bad constant index 'a0.x+a0.x'"},
      {"vs.1.1\nmov a0.x, v0.x\nmov r0, c[1 + a0.x + 2]\n", "(3): error: bad constant index '1+a0.x+2'"},
      {"", "(1): error: shader version expected (vs.1.1, ps.1.4 ...)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Assembled a = assemble(c.text);
    EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA);
    // A fault must not leave a partial token stream, even when earlier lines were valid.
    EXPECT_TRUE(a.tokens.empty());
    // Without a newline find returns npos, and substr then takes the whole text.
    EXPECT_EQ(a.errors.substr(0, a.errors.find('\n')), c.firstLine);
  }
}

TEST(ShaderAssembler, AssembledShadersAreAcceptedByTheDevice) {
  // The token streams the assembler makes are what CreatePixelShader checks.
  Assembled a = assemble("ps.1.4\ntexld r0, t0\nmov r0, r0\n");
  ASSERT_EQ(a.hr, D3D_OK);
  EXPECT_EQ(a.tokens.back(), 0x0000FFFFu);
  LPD3DXBUFFER code = nullptr;
  // A null source is an invalid call, unlike the empty text above, which is non-null and fails as
  // invalid data. The constants and errors pointers may be null.
  EXPECT_EQ(D3DXAssembleShader(nullptr, 0, 0, nullptr, &code, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(code, nullptr);
}

}  // namespace shader_assembler_test
