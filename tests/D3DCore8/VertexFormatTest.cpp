// Vertex formats and their merging, vertex-list buffer refills, multi-material blocks
// and the appending text file.
#include "CoreFixture.h"
#include "MaterialFixture.h"
#include "D3DCore8/FVFFormat.h"
#include "D3DCore8/MultiBlock.h"
#include "D3DCore8/TextFile.h"
#include "D3DCore8/VertexList.h"

#include <algorithm>
#include <cstring>

namespace vertex_format_test {

using testing_support::AssertCapture;

namespace {

// Analyse works from D3DFlags, so the flags must be stored before the call.
FVFFormat analysed(std::uint32_t flags) {
  FVFFormat f;
  f.D3DFlags = flags;
  f.Analyse();
  return f;
}

// One expected analysis result. Offsets are in bytes from the start of the vertex. Those of absent
// parts are filled in for completeness but not compared.
struct FormatCase {
  std::uint32_t flags;
  std::uint32_t size;
  std::uint8_t rhw;
  std::uint32_t weights;
  std::uint32_t normalOffset, diffuseOffset, specularOffset;
  std::uint32_t texSets;
  std::uint32_t tex0, tex1;
};

}  // namespace

TEST(FVFFormatTest, AnalysisGivesStrideAndOffsets) {
  // Parts follow each other without padding: position 12 bytes, RHW 4, each weight 4, normal 12,
  // each colour 4, each texture set 8. For 0x152 the normal starts at 12, diffuse at 12 + 12 = 24
  // and the texture set at 28, which gives a size of 36.
  const FormatCase cases[] = {
      // flags  size rhw w  normal diffuse specular sets tex0 tex1
      {0x002, 12, 0, 0, 12, 12, 12, 0, 0, 0},    // XYZ
      {0x152, 36, 0, 0, 12, 24, 28, 1, 28, 0},   // XYZ|NORMAL|DIFFUSE|TEX1
      {0x144, 28, 1, 0, 16, 16, 20, 1, 20, 0},   // XYZRHW|DIFFUSE|TEX1
      {0x01A, 36, 0, 3, 24, 36, 36, 0, 0, 0},    // XYZB3|NORMAL
      {0x0C4, 24, 1, 0, 16, 16, 20, 0, 0, 0},    // XYZRHW|DIFFUSE|SPECULAR
      {0x212, 40, 0, 0, 12, 24, 24, 2, 24, 32},  // XYZ|NORMAL|TEX2
      {0x10E, 40, 0, 5, 32, 32, 32, 1, 32, 0},   // XYZB5|TEX1
      {0x1122, 20, 0, 0, 12, 12, 12, 1, 12, 0},  // point size and UBYTE4 bits are not counted
      {0x30102, 20, 0, 0, 12, 12, 12, 1, 12, 0}, // coordinate-size bits are not counted either
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags);
    const FVFFormat f = analysed(c.flags);
    EXPECT_EQ(f.FormatValid, 1);
    EXPECT_EQ(f.XYZ, 1);
    EXPECT_EQ(f.XYZOffset, 0u);
    EXPECT_EQ(f.Size, c.size);
    EXPECT_EQ(f.RHW, c.rhw);
    if (c.rhw) {
      EXPECT_EQ(f.RHWOffset, 12u);
    }
    EXPECT_EQ(f.Weights, c.weights);
    if (c.weights) {
      EXPECT_EQ(f.WeightsOffset, 12u);
    }
    // The offset is compared only when the analysis found the part. A part it overlooks is caught
    // by the size check above instead.
    if (f.Normal) {
      EXPECT_EQ(f.NormalOffset, c.normalOffset);
    }
    if (f.Diffuse) {
      EXPECT_EQ(f.DiffuseOffset, c.diffuseOffset);
    }
    if (f.Specular) {
      EXPECT_EQ(f.SpecularOffset, c.specularOffset);
    }
    EXPECT_EQ(f.TexSets, c.texSets);
    if (c.texSets > 0) {
      EXPECT_EQ(f.TexOffset[0], c.tex0);
    }
    // The second set follows the first by 8 bytes, as in 0x212 with offsets 24 and 32 and a size
    // of 40.
    if (c.texSets > 1) {
      EXPECT_EQ(f.TexOffset[1], c.tex1);
    }
  }
}

TEST(FVFFormatTest, NoPositionIsInvalidAndZeroIsReported) {
  testing_support::ScratchDir dir;  // the report goes to its log
  AssertCapture asserts;
  // Four bytes of diffuse and eight of texture coordinates make the size of 12, although the
  // format as a whole is invalid.
  const FVFFormat none = analysed(0x140);  // diffuse and a texture set, no position
  EXPECT_EQ(none.FormatValid, 0);
  EXPECT_EQ(none.Size, 12u);  // the parts that are there still count
  EXPECT_EQ(asserts.count(), 0u);

  // Zero flags are a caller error and get reported, whereas flags that merely lack a position are
  // marked invalid without a report.
  analysed(0);
  EXPECT_TRUE(asserts.sawExpression("D3DFlags != 0"));
  EXPECT_TRUE(asserts.sawMessage("Error analysing FVF"));
}

TEST(FVFFormatTest, MoreThanEightTextureSetsStayInsideTheOffsetTable) {
  testing_support::ScratchDir dir;  // the report goes to its log
  AssertCapture asserts;
  // The texture count sits in bits 8 to 11, so 0xF02 asks for 15. The count is cut to 8 before the
  // size is summed, giving 12 + 64 = 76 bytes.
  const FVFFormat f = analysed(0xF02);  // fifteen sets asked for
  EXPECT_TRUE(asserts.sawExpression("TexSets <= 8"));
  EXPECT_EQ(f.TexSets, 8u);
  EXPECT_EQ(f.Size, 12u + 8 * 8);
}

TEST(FVFFormatTest, MergingMakesTheUnion) {
  // In the first case the union has position 12, normal 12, diffuse 4 and two texture sets 16,
  // together 44 bytes. In the last, bit 0x1000 disappears and position 12, one weight 4 and one
  // texture set 8 remain, 24 bytes.
  struct Case {
    std::uint32_t a, b, merged, size;
  } cases[] = {
      {0x142, 0x212, 0x252, 44},  // XYZ|DIFFUSE|TEX1 + XYZ|NORMAL|TEX2
      {0x002, 0x0C2, 0x0C2, 20},  // colours come from either
      {0x008, 0x00C, 0x00C, 28},  // XYZB2 + XYZB4: the larger weight count
      {0x144, 0x284, 0x2C4, 40},  // XYZRHW stays XYZRHW
      {0x1006, 0x102, 0x106, 24},  // bits outside the rebuilt code are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.a << " + 0x" << c.b);
    testing_support::ScratchDir dir;
    AssertCapture asserts;
    FVFFormat f = analysed(c.a);
    // Both sides must be analysed before merging. The test does not call Analyse again, so Merge
    // has to leave the size up to date along with the flags.
    f.Merge(analysed(c.b));
    EXPECT_EQ(f.D3DFlags, c.merged);
    EXPECT_EQ(f.Size, c.size);
    EXPECT_EQ(asserts.count(), 0u);
  }
}

TEST(FVFFormatTest, MergingScreenAndWorldPositionsIsReported) {
  testing_support::ScratchDir dir;  // the report goes to its log
  AssertCapture asserts;
  // One format has XYZRHW and the other plain XYZ. No single vertex can hold both kinds of
  // position, so the merge reports the mismatch.
  FVFFormat f = analysed(0x144);
  f.Merge(analysed(0x142));
  EXPECT_TRUE(asserts.sawExpression("this->RHW == FVF2.RHW"));
}

// ---- vertex-list buffers ----

class VertexListTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, true));
  }

  // A list with 4 vertices of 12 bytes and 6 indices, both with system copies filled
  // with a byte pattern and hardware buffers in the default pool.
  void build(VertexList& v) {
    // The counts and strides have to agree with the allocations below: 4 * 12 = 48 vertex bytes
    // and 6 * 2 = 12 index bytes. The range checks are computed from these fields.
    v.Vertices = 4;
    v.FVF = D3DFVF_XYZ;
    v.FVFSize = 12;
    v.Indices = 6;
    v.IndexSize = 2;
    // VertexBuffer is a table of pointers, with one entry here that stays null until the device
    // fills it.
    v.VertexBuffer = new IDirect3DVertexBuffer8*[1]{};
    ASSERT_EQ(DXInterface.ID3DDevice->CreateVertexBuffer(48, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ,
                                                         D3DPOOL_DEFAULT, &v.VertexBuffer[0]),
              D3D_OK);
    // Created without the write-only flag, because indexBytes locks this buffer for reading.
    ASSERT_EQ(DXInterface.ID3DDevice->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                        &v.IndexBuffer),
              D3D_OK);
    v.SysVertexBuffer = new std::uint8_t[48];
    v.SysIndexBuffer = new std::uint8_t[12];
    // The bytes run from 0x40 to 0x6F for vertices and from 0x80 to 0x8B for indices. None is
    // zero, so a cleared byte is never mistaken for a restored one, and each value reveals the
    // offset it came from.
    for (int i = 0; i < 48; ++i) v.SysVertexBuffer[i] = static_cast<std::uint8_t>(0x40 + i);
    for (int i = 0; i < 12; ++i) v.SysIndexBuffer[i] = static_cast<std::uint8_t>(0x80 + i);
  }

  // The bytes are copied while the lock is held, since the pointer is good only until Unlock.
  // Unlocking before returning lets the next restore lock the buffer again.
  std::vector<std::uint8_t> indexBytes(VertexList& v) {
    BYTE* data = nullptr;
    EXPECT_EQ(v.IndexBuffer->Lock(0, 12, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint8_t> bytes(data, data + 12);
    v.IndexBuffer->Unlock();
    return bytes;
  }
};

TEST_F(VertexListTest, RestoreCopiesTheRangeAtTheSameOffset) {
  VertexList v;
  build(v);
  // Clearing first makes untouched bytes read as zero. Restoring 4 bytes from offset 8 must then
  // give 0x88 to 0x8B at offsets 8 to 11 and leave offsets 0 to 7 at zero.
  v.ClearIB();
  v.RestoreIB(8, 4);
  const std::vector<std::uint8_t> bytes = indexBytes(v);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], i >= 8 ? 0x80 + i : 0) << "byte " << i;

  v.RestoreIB(0, 0);  // all of it
  EXPECT_EQ(indexBytes(v)[0], 0x80);

  v.ClearVB();
  v.RestoreVB(0, 0);
  void* data = nullptr;
  ASSERT_TRUE(v.LockVB(&data, 0, 0, 48));
  EXPECT_EQ(std::memcmp(data, v.SysVertexBuffer, 48), 0);
  EXPECT_TRUE(v.UnlockVB());
}

TEST_F(VertexListTest, RangesOutsideTheCopyAreReportedAndNotCopied) {
  VertexList v;
  build(v);
  v.ClearIB();
  AssertCapture asserts;
  // The copy holds 12 bytes. This range starts inside it but ends at 8 + 8 = 16, while the next
  // one starts at 12, just past the last byte, so each trips a different check.
  v.RestoreIB(8, 8);
  EXPECT_TRUE(asserts.sawExpression("Start + Size <= Indices * IndexSize"));
  v.RestoreIB(12, 2);
  EXPECT_TRUE(asserts.sawExpression("Start < Indices * IndexSize"));
  const std::vector<std::uint8_t> bytes = indexBytes(v);
  // Neither call may copy even the part that would fit, so the buffer still holds the zeros from
  // ClearIB.
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(VertexListTest, LocksFollowTheOptionRulesAndTheLockedFlags) {
  VertexList v;
  build(v);
  // Set by hand because build creates the buffer directly on the device. The read-only check
  // further down depends on this flag.
  v.VBCreatedWOnly = 1;
  AssertCapture asserts;
  void* data = nullptr;
  EXPECT_TRUE(v.LockVB(&data, D3DLOCK_NOOVERWRITE, 0, 12));  // reported, still locked
  EXPECT_TRUE(asserts.sawExpression("(Options == 0) || (Options == D3DLOCK_READONLY) || (Options == D3DLOCK_DISCARD)"));
  EXPECT_TRUE(v.VBLocked);
  EXPECT_FALSE(v.LockVB(&data, 0, 0, 12));  // already locked: the device refuses
  EXPECT_TRUE(asserts.sawExpression("!VBLocked"));
  // The refused second lock must leave the first one in force, so a single unlock is enough to
  // clear the flag.
  EXPECT_TRUE(v.UnlockVB());
  EXPECT_FALSE(v.VBLocked);

  // Earlier reports are dropped so that the next check sees only what the read-only lock causes.
  asserts.clear();
  EXPECT_TRUE(v.LockVB(&data, D3DLOCK_READONLY, 0, 0));
  EXPECT_TRUE(asserts.sawExpression("!((Options == D3DLOCK_READONLY) && VBCreatedWOnly)"));
  EXPECT_TRUE(v.UnlockVB());

  EXPECT_TRUE(v.LockIB(&data, 0, 0, 0));  // size 0: the whole buffer
  EXPECT_TRUE(v.IBLocked);
  EXPECT_TRUE(v.UnlockIB());

  // Without any buffers both locks return false instead of reaching for a null pointer.
  VertexList empty;
  EXPECT_FALSE(empty.LockVB(&data, 0, 0, 0));
  EXPECT_FALSE(empty.LockIB(&data, 0, 0, 0));
}

// ---- multi-material blocks ----

TEST(MultiBlockTest, ReferencesGoToEveryValidChoiceButTheTransparentOne) {
  testing_support::AssertCapture asserts;  // releases without a device are reported
  // Every material starts with one reference of its own, so a count of 2 below means that the
  // block added one.
  const std::uint32_t a = materials::acquire("a"), b = materials::acquire("b"), c = materials::acquire("c"),
                      t = materials::acquire("t");
  MultiBlock block;
  block.Blocks = 3;
  block.StateBlock[0] = a;
  // The gap lies in the middle, so AddRef and Release have to skip it and carry on: b, behind it,
  // must still be counted.
  block.StateBlock[1] = NO_STATEBLOCK;
  block.StateBlock[2] = b;
  block.StateBlock[3] = c;  // beyond Blocks
  block.TransparentBlock = t;
  block.SetName("ship.mm");
  block.AddRef();
  EXPECT_EQ(GetSB(a)->RefCount, 2u);
  EXPECT_EQ(GetSB(b)->RefCount, 2u);
  EXPECT_EQ(GetSB(c)->RefCount, 1u);
  EXPECT_EQ(GetSB(t)->RefCount, 1u);
  // Release undoes exactly what AddRef did and also drops the name. The materials keep their first
  // reference until releaseAll.
  block.Release();
  EXPECT_EQ(GetSB(a)->RefCount, 1u);
  EXPECT_EQ(GetSB(b)->RefCount, 1u);
  EXPECT_EQ(GetSB(c)->RefCount, 1u);
  EXPECT_EQ(block.Name, nullptr);
  materials::releaseAll();
  EXPECT_EQ(D3DCore.GenericMaterials, 0u);
}

TEST(MultiBlockTest, CopiesOwnTheirNames) {
  MultiBlock a;
  a.Blocks = 2;
  a.StateBlock[0] = 1;
  a.StateBlock[1] = 2;
  a.MainFVF = analysed(0x152);
  a.SetName("rock.mm");
  // The pointer itself is remembered, because comparing the text could not show whether the name
  // had been allocated anew.
  const char* kept = a.Name;
  a.SetName("rock.mm");  // the same text keeps its copy
  EXPECT_EQ(a.Name, kept);

  MultiBlock b;
  b.SetName("old");
  // The target already has a name, which the assignment must replace with its own copy. Sharing
  // the pointer would leave two blocks owning one string.
  b = a;
  EXPECT_EQ(b.Blocks, 2u);
  EXPECT_EQ(b.StateBlock[1], 2u);
  EXPECT_EQ(b.MainFVF.Size, 36u);
  ASSERT_NE(b.Name, nullptr);
  EXPECT_NE(b.Name, a.Name);
  EXPECT_STREQ(b.Name, "rock.mm");
  // Self-assignment must not free the name before copying from it.
  b = b;
  EXPECT_STREQ(b.Name, "rock.mm");

  MultiBlock unnamed;
  // Assigning an unnamed block also clears the name that was there, so no stale text is left
  // behind.
  b = unnamed;
  EXPECT_EQ(b.Name, nullptr);
}

// ---- text files ----

TEST(TextFileTest, LinesAreAppendedWithCarriageReturns) {
  testing_support::ScratchDir dir;
  dir.writeFile("stats.txt", "old\r\n");
  // With false the existing file is kept and later text goes after it. With true, as below, the
  // constructor already deletes it, before anything is written.
  TextFile kept("stats.txt", false);
  // The newline inside the text becomes CR LF, and WriteLine adds one more at the end.
  kept.WriteLine("a\nb", false);
  EXPECT_EQ(dir.readFile("stats.txt"), "old\r\na\r\nb\r\n");

  TextFile fresh("stats.txt", true);
  EXPECT_FALSE(dir.exists("stats.txt"));
  fresh.Write("x\ny", false);
  // Write adds no line end, so this lands directly behind the y of the previous call.
  fresh.Write("z", false);
  EXPECT_EQ(dir.readFile("stats.txt"), "x\r\nyz");
}

TEST(TextFileTest, ScrambledTextIsXoredAndOnlyTheLineVersionGetsLineEnds) {
  testing_support::ScratchDir dir;
  TextFile file("secret.txt", true);
  // 'b' ^ 0xB3 = 0xD1; 0xB9 ^ 0xB3 = '\n', which the line version writes as CR LF.
  file.Write("ab", true);
  file.WriteLine("\xB9", true);
  const std::string bytes = dir.readFile("secret.txt");
  // Two bytes come from the first call and the CR LF from the second. The scrambled line version
  // adds no line end beyond the one its text contains.
  ASSERT_EQ(bytes.size(), 4u);
  // The cast avoids a negative value where char is signed: 0x61 ^ 0xB3 is 0xD2, above 127.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 'a' ^ 0xB3);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 'b' ^ 0xB3);
  EXPECT_EQ(bytes.substr(2), "\r\n");
}

TEST(TextFileTest, ScrambledTextLongerThanTheBufferIsCutNotOverrun) {
  testing_support::ScratchDir dir;
  AssertCapture asserts;
  TextFile file("long.txt", true);
  // Of the 600 characters 511 reach the file. The other 89 are dropped with a single report.
  file.Write(std::string(600, 'q').c_str(), true);
  EXPECT_EQ(dir.readFile("long.txt").size(), 511u);
  EXPECT_EQ(asserts.count(), 1u);
}

}  // namespace vertex_format_test
