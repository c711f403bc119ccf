// Shader tables on the headless device: sharing by file, declarations, refusals, loss and
// reset keeping slot numbers; the constant shadows and their dirty ranges.
#include "CoreFixture.h"
#include "MaterialFixture.h"
#include "D3DCore8/Shaders.h"

#include <cstring>
#include <string>
#include <vector>

namespace shader_test {

using testing_support::AssertCapture;

namespace {

// The text reads v0 and v4, the two registers that the declaration built for an XYZ and DIFFUSE
// format feeds, so water.vsh fits the fixture's material with no declaration of its own.
const char* const kVertexText = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v4\n";
const char* const kOtherVertexText = "vs.1.1\nmov oPos, v0\n";
const char* const kPixelText = "ps.1.1\ntex t0\nmov r0, t0\n";

}  // namespace

// Each test starts with empty shader tables, a running device and one material. The tests lean on
// that emptiness: the first file loaded is expected in slot 1, the second in slot 2.
class ShaderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Loads name files as materials\x.vsh, but they are looked up by file name in the
    // VertexShaders or PixelShaders folder under this path, so it and the files must exist before
    // the first Load.
    boundedCopy(D3DCore.GamePath, GAMEPATH_SIZE, "data\\game");
    dir.writeFile("data/game/VertexShaders/water.vsh", kVertexText);
    dir.writeFile("data/game/VertexShaders/plain.vsh", kOtherVertexText);
    // Only the middle line is bad, so the assembler's first error line has to mention "bogus".
    dir.writeFile("data/game/VertexShaders/broken.vsh", "vs.1.1\nbogus r0, v0\nmov oPos, v0\n");
    dir.writeFile("data/game/PixelShaders/water.psh", kPixelText);
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(800, 600, 32, false));
    gm = new GMaterial;
    gm->Name = heapCopy("water");
    // The format from which Load builds a declaration when it is passed none.
    gm->FVFFormat.D3DFlags = D3DFVF_XYZ | D3DFVF_DIFFUSE;
  }
  void TearDown() override {
    gm->Release();
    materials::releaseAll();
    // The tables belong to the global D3DCore and would outlive the test. They are emptied before
    // the base class tears down, and the next test can again count on slot 1.
    D3DCore.VertexShaderTable.Clear();
    D3DCore.PixelShaderTable.Clear();
    D3DCore.GamePath[0] = 0;
    CoreTest::TearDown();
  }
  static VertexShaderTable& vs() { return D3DCore.VertexShaderTable; }
  static PixelShaderTable& ps() { return D3DCore.PixelShaderTable; }
  // Whether the device knows a vertex-shader handle.
  static bool deviceHasVertexShader(DWORD handle) {
    // SetVertexShader takes a format code or a shader handle and fails for a handle the device
    // does not hold, which makes it a usable probe. The plain format is selected afterwards so the
    // probed shader is not left current.
    IDirect3DDevice8* d = DXInterface.ID3DDevice;
    const bool known = d->SetVertexShader(handle) == D3D_OK;
    d->SetVertexShader(D3DFVF_XYZ);
    return known;
  }
  static bool deviceHasPixelShader(DWORD handle) {
    IDirect3DDevice8* d = DXInterface.ID3DDevice;
    const bool known = d->SetPixelShader(handle) == D3D_OK;
    // Zero selects no pixel shader, so the probe leaves none bound.
    d->SetPixelShader(0);
    return known;
  }

  GMaterial* gm = nullptr;
};

TEST_F(ShaderTest, MaterialsNamingOneFileShareItsSlotUntilTheLastRelease) {
  // Slot numbers begin at 1 because Load returns 0 for "no shader".
  const std::uint32_t a = vs().Load("materials\\water.vsh", gm, nullptr);
  // The same file in other letter case must find the same slot, so the name lookup ignores case.
  const std::uint32_t b = vs().Load("MATERIALS\\WATER.VSH", gm, nullptr);
  const std::uint32_t c = vs().Load("materials\\plain.vsh", gm, nullptr);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, a);
  EXPECT_EQ(c, 2u);
  const ShaderSlot& slot = vs().Slots[a];
  EXPECT_EQ(slot.RefCount, 2);
  EXPECT_EQ(std::string(slot.Source, slot.SourceLength), kVertexText);
  // Copied, because slot is a reference into the table and its Handle becomes 0 with the last
  // release.
  const DWORD handle = slot.Handle;
  EXPECT_TRUE(deviceHasVertexShader(handle));

  // Release takes the device handle, not the slot number. The count goes from 2 to 1 here and the
  // shader stays; the second call takes it to 0, deletes the shader and empties the slot.
  vs().Release(handle);
  EXPECT_TRUE(deviceHasVertexShader(handle));
  vs().Release(handle);
  EXPECT_FALSE(deviceHasVertexShader(handle));
  EXPECT_EQ(vs().Slots[a].Handle, 0u);
  EXPECT_EQ(vs().Slots[a].Name, nullptr);

  // An unknown handle changes nothing.
  AssertCapture asserts;
  vs().Release(0x12345);
  EXPECT_TRUE(asserts.sawExpression("false"));
  // The one slot still counted is plain.vsh in slot 2.
  EXPECT_EQ(vs().SlotsInUse(), 1u);
}

TEST_F(ShaderTest, DeclarationsFromTheFormatAndGivenOnesToTheirEnd) {
  // Each row pairs a vertex format with its expected tokens: a stream token first, one register
  // token per component in the format's order, then the end token. Components keep fixed
  // registers, so a normal with a diffuse colour gives registers 2 and 4 even when no position is
  // present.
  struct Case {
    DWORD fvf;
    std::vector<DWORD> tokens;
  } cases[] = {
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
       {0x20000000, 0x40020000, 0x40020002, 0x40040004, 0x40040005, 0x40010006, 0x40010007, 0xFFFFFFFF}},
      {D3DFVF_XYZ | D3DFVF_TEX1, {0x20000000, 0x40020000, 0x40010006, 0xFFFFFFFF}},
      {D3DFVF_NORMAL | D3DFVF_DIFFUSE, {0x20000000, 0x40020002, 0x40040004, 0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fvf);
    FVFFormat f;
    f.D3DFlags = c.fvf;
    EXPECT_EQ(DeclarationFromFormat(f), c.tokens);
  }
  const std::uint32_t slot = vs().Load("materials\\water.vsh", gm, nullptr);
  ASSERT_NE(slot, 0u);
  EXPECT_EQ(vs().Slots[slot].Declaration, (std::vector<DWORD>{0x20000000, 0x40020000, 0x40040004, 0xFFFFFFFF}));
  // The headless device runs vertex shaders in hardware.
  EXPECT_EQ(vs().Slots[slot].Usage, 0u);

  // A given declaration is kept to its end token: constant data that looks like the end
  // token does not end it, and nothing after the end is read.
  const DWORD given[] = {0x20000000, 0x40020000, 0x80000000 | (1u << 25) | 4, 0xFFFFFFFF, 0, 0, 0, 0xFFFFFFFF,
                         0xDEADBEEF};
  // Counted by hand: stream, register and constant tokens are 3, the constant token's single
  // register brings 4 data words, and the end token makes 8. The word after it is not counted.
  EXPECT_EQ(DeclarationLength(given, 64), 8u);
  // With a limit of 7 the end token at index 7 is out of reach, and 0 reports that no end was
  // found.
  EXPECT_EQ(DeclarationLength(given, 7), 0u);
  const DWORD plain[] = {0x20000000, 0x40020000, 0xFFFFFFFF};
  // The given tokens win over the material's format: the stored copy has no diffuse token although
  // gm has D3DFVF_DIFFUSE.
  const std::uint32_t other = vs().Load("materials\\plain.vsh", gm, plain);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(vs().Slots[other].Declaration, std::vector<DWORD>(plain, plain + 3));
}

TEST_F(ShaderTest, LoadsThatCannotMakeAShaderGiveNoSlot) {
  AssertCapture asserts;
  // XYZRHW marks vertices that are already transformed, which Direct3D does not pass through a
  // vertex shader, so the format is refused even though the file is good.
  gm->FVFFormat.D3DFlags = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  EXPECT_EQ(vs().Load("materials\\water.vsh", gm, nullptr), 0u);
  EXPECT_TRUE(asserts.sawMessage("Error in water\nXYZRHW not allowed for vertex shaders"));
  EXPECT_TRUE(asserts.sawExpression("!(GM->FVFFormat.D3DFlags & D3DFVF_XYZRHW)"));
  // A usable format again, so that the refusals below come from the files and not from the format.
  gm->FVFFormat.D3DFlags = D3DFVF_XYZ;

  EXPECT_EQ(vs().Load("materials\\missing.vsh", gm, nullptr), 0u);
  EXPECT_TRUE(asserts.sawMessage("Failed to find Vertex Shader: materials\\missing.vsh on game path"));

  EXPECT_EQ(vs().Load("materials\\broken.vsh", gm, nullptr), 0u);
  // The path, then the first line of the assembler's errors.
  const std::string prefix = "Error in VertexShader\ndata\\game\\VertexShaders\\broken.vsh\n";
  // The placeholder stays if no failure matches, and then shows up in the message of the failed
  // check below.
  std::string firstLine = "(none)";
  for (const auto& f : asserts.failures())
    if (f.message.rfind(prefix, 0) == 0 && f.expression == "Err == D3D_OK") firstLine = f.message.substr(prefix.size());
  EXPECT_NE(firstLine.find("bogus"), std::string::npos) << firstLine;
  EXPECT_EQ(firstLine.find('\n'), std::string::npos);

  // A declaration without an end token within bounds is refused.
  std::vector<DWORD> longOne(MAXDECLARATIONTOKENS + 4, 0x40020000);
  // No token is an end token, and the vector is four longer than the bound, so a scan that stops
  // at MAXDECLARATIONTOKENS stays inside it.
  EXPECT_EQ(vs().Load("materials\\water.vsh", gm, longOne.data()), 0u);
  // None of the refused loads may leave a slot occupied, or the numbering in the loop below would
  // be off.
  EXPECT_EQ(vs().SlotsInUse(), 0u);

  // All 31 slots in use: the next new file gets none.
  for (int i = 1; i < 32; ++i) {
    const std::string name = std::string("s") + std::to_string(i) + ".vsh";
    dir.writeFile("data/game/VertexShaders/" + name, std::string(kOtherVertexText) + "mov oD0, c" +
                                                         std::to_string(i) + "\n");
    // File i lands in slot i, which shows that free slots are handed out from the lowest upwards.
    ASSERT_EQ(vs().Load(("materials\\" + name).c_str(), gm, nullptr), static_cast<std::uint32_t>(i));
  }
  EXPECT_EQ(vs().Load("materials\\water.vsh", gm, nullptr), 0u);
  EXPECT_TRUE(asserts.sawMessage("Max Number of vertex-shaders exceeded"));
  EXPECT_TRUE(asserts.sawExpression("FirstFree != -1"));
  // A file already loaded is still shared.
  EXPECT_EQ(vs().Load("materials\\s5.vsh", gm, nullptr), 5u);
}

TEST_F(ShaderTest, ALostDeviceRebuildsEveryUsedSlotInPlace) {
  const std::uint32_t keep = vs().Load("materials\\water.vsh", gm, nullptr);
  const std::uint32_t drop = vs().Load("materials\\plain.vsh", gm, nullptr);
  const std::uint32_t pixel = ps().Load("materials\\water.psh", gm);
  ASSERT_EQ(keep, 1u);
  ASSERT_EQ(drop, 2u);
  ASSERT_EQ(pixel, 1u);
  const DWORD oldVertex = vs().Slots[keep].Handle, oldPixel = ps().Slots[pixel].Handle;

  // The loss is set up so that the first state check reports the device as gone and the second one
  // brings it back. Both checks are needed to see the tables in each state.
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(vs().Slots[keep].Lost);
  EXPECT_TRUE(ps().Slots[pixel].Lost);
  EXPECT_FALSE(deviceHasVertexShader(oldVertex));
  EXPECT_FALSE(deviceHasPixelShader(oldPixel));
  // Released while lost: emptied without a device call, and not made again.
  vs().ReleaseSlot(drop);
  EXPECT_EQ(vs().Slots[drop].Handle, 0u);

  EXPECT_TRUE(D3DCore.CheckDeviceState());
  const ShaderSlot& v = vs().Slots[keep];
  EXPECT_FALSE(v.Lost);
  EXPECT_NE(v.Handle, 0u);
  // The slot number stays the same but the handle is a new one, so code that outlives a reset must
  // keep slot numbers and not handles.
  EXPECT_NE(v.Handle, oldVertex);
  EXPECT_TRUE(deviceHasVertexShader(v.Handle));
  EXPECT_EQ(v.Declaration, (std::vector<DWORD>{0x20000000, 0x40020000, 0x40040004, 0xFFFFFFFF}));
  EXPECT_FALSE(ps().Slots[pixel].Lost);
  EXPECT_NE(ps().Slots[pixel].Handle, oldPixel);
  EXPECT_TRUE(deviceHasPixelShader(ps().Slots[pixel].Handle));
  EXPECT_EQ(vs().Slots[drop].Handle, 0u);
  // Only the kept shader came back; the one dropped during the loss was not rebuilt.
  EXPECT_EQ(vs().SlotsInUse(), 1u);

  // A material's release frees its slots through the new handles.
  gm->VertexShader = keep;
  gm->PixelShader = pixel;
  // Taken before FreeContents, since v refers to the slot that is about to be emptied.
  const DWORD newVertex = v.Handle;
  gm->FreeContents();
  EXPECT_FALSE(deviceHasVertexShader(newVertex));
  EXPECT_EQ(vs().SlotsInUse(), 0u);
  EXPECT_EQ(ps().SlotsInUse(), 0u);
  // The material still goes through Release in TearDown, so it gets a name again.
  gm->Name = heapCopy("water");
}

TEST_F(ShaderTest, PixelShadersNeedADeviceThatRunsThem) {
  AssertCapture asserts;
  // The file itself is good, so the device's missing ability is the only reason for the refusal.
  D3DCore.CurrentDevice->PixelShaders = 0;
  EXPECT_EQ(ps().Load("materials\\water.psh", gm), 0u);
  EXPECT_TRUE(asserts.sawMessage("Can't load pixel shader\nPixel shaders not supported"));
  D3DCore.CurrentDevice->PixelShaders = 1;
}

TEST_F(ShaderTest, ConstantShadowsWidenTheirRangeAndRefuseWritesOutside) {
  D3DCore.SetVShaderConst(10, 1, 2, 3, 4);
  D3DCore.SetVShaderConst(3, 5, 6, 7, 8);
  // One span covers every write: registers 3 and 10 give 3 to 10, including the untouched ones
  // between.
  EXPECT_EQ(D3DCore.MinUpdatedVShaderConst, 3);
  EXPECT_EQ(D3DCore.MaxUpdatedVShaderConst, 10);
  EXPECT_EQ(D3DCore.VShaderConst[10][3], 4.0f);

  // The caller writes through the returned pointer, so the whole range counts as updated at once:
  // 90 + 6 - 1 = 95, the last register.
  float* range = D3DCore.GetVShaderConstRange(90, 6);
  ASSERT_EQ(range, D3DCore.VShaderConst[90]);
  EXPECT_EQ(D3DCore.MaxUpdatedVShaderConst, 95);

  // Writes and ranges outside the registers: reported, nothing changes, no pointer.
  float before[96][4], beforeP[8][4];
  std::memcpy(before, D3DCore.VShaderConst, sizeof before);
  std::memcpy(beforeP, D3DCore.PShaderConst, sizeof beforeP);
  // Emptied after the snapshots, so that a refused call that still widened a range would show
  // against the empty values 1000 and -1000. Those lie outside all registers, so a first write
  // sets both ends.
  D3DCore.EmptyShaderConstRanges();
  AssertCapture asserts;
  D3DCore.SetVShaderConst(96, 1, 1, 1, 1);
  D3DCore.SetVShaderConst(-1, 1, 1, 1, 1);
  D3DCore.SetVShaderConstComponent(5, 4, 1);
  D3DCore.SetVShaderConstComponent(5, -1, 1);
  D3DCore.SetPShaderConst(8, 1, 1, 1, 1);
  D3DCore.SetPShaderConstComponent(7, 4, 1);
  // 90 + 7 - 1 = 96 is one past the last register. The zero count, negative start and 6 to 8 of
  // the pixel registers below are refused in the same way.
  EXPECT_EQ(D3DCore.GetVShaderConstRange(90, 7), nullptr);
  EXPECT_EQ(D3DCore.GetVShaderConstRange(0, 0), nullptr);
  EXPECT_EQ(D3DCore.GetVShaderConstRange(-1, 2), nullptr);
  EXPECT_EQ(D3DCore.GetPShaderConstRange(6, 3), nullptr);
  // The sum of start and count does not fit in an int, so the check must not let it wrap into a
  // valid range.
  EXPECT_EQ(D3DCore.GetVShaderConstRange(0x7FFFFFFF, 0x7FFFFFFF), nullptr);
  EXPECT_EQ(std::memcmp(before, D3DCore.VShaderConst, sizeof before), 0);
  EXPECT_EQ(std::memcmp(beforeP, D3DCore.PShaderConst, sizeof beforeP), 0);
  EXPECT_EQ(D3DCore.MinUpdatedVShaderConst, 1000);
  EXPECT_EQ(D3DCore.MaxUpdatedVShaderConst, -1000);
  EXPECT_EQ(D3DCore.MinUpdatedPShaderConst, 1000);
  EXPECT_TRUE(asserts.sawExpression("EndRegister >= 0 && EndRegister <= 95"));
  EXPECT_TRUE(asserts.sawExpression("Register >= 0 && Register <= 7"));
}

}  // namespace shader_test
