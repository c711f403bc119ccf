// Building display lists on the headless device: pools and usages, restore copies,
// primitive counts, centres, entries and their references, material choices, requests
// that cannot be built, and a device loss survived with the lists' data.
#include "DisplayListFixture.h"
#include "support/VertexListBytes.h"

#include <cstring>
#include <vector>

namespace display_list_test {

using testing_support::AssertCapture;

namespace {

// Exercises AddTris and EndAddTris through the lists they build, reading results back from the
// vertex and index buffers, the device's descriptions of them and the material reference counts. A
// test fills a MultiBlock with material handles, opens a build with AddTris, writes through the
// pointers it hands out and closes it with EndAddTris, which unlocks or fills the buffers. Where
// addTriangles is used, no separate close is needed. The tests share the global D3DCore and its
// materials, so those that alter a material's stream layout or the device pointer put it back
// themselves.
std::uint32_t refs(std::uint32_t h) { return GetSB(h) ? GetSB(h)->RefCount : 0; }

// Asks the device, not the list's own record, what stream s was created with. The list must have a
// vertex buffer: a polygon-sorted list has a null VertexBuffer and would be dereferenced here. A
// failed GetDesc is noted but does not stop the test, and the description stays zeroed.
D3DVERTEXBUFFER_DESC vbDesc(const VertexList* v, std::uint32_t s = 0) {
  D3DVERTEXBUFFER_DESC d{};
  EXPECT_EQ(v->VertexBuffer[s]->GetDesc(&d), D3D_OK);
  return d;
}

D3DINDEXBUFFER_DESC ibDesc(const VertexList* v) {
  D3DINDEXBUFFER_DESC d{};
  EXPECT_EQ(v->IndexBuffer->GetDesc(&d), D3D_OK);
  return d;
}

using testing_support::indexBytes;
using testing_support::vertexBytes;

}  // namespace

// Builds one list per row and compares the pool and usage in the device's descriptions with the
// copies in the list. Clipping shows as the absence of D3DUSAGE_DONOTCLIP, so the clipped row
// expects a usage of 0. The vertex and index settings are switched together, which lets one
// expected pool and usage serve both buffers.
TEST_F(ListTest, BuffersTakeThePoolAndUsageTheirUseAsksFor) {
  struct Row {
    const char* what;
    bool dynamic, writeOnly, clip, shaderOnMixed;
    D3DPOOL pool;
    DWORD usage;
  } rows[] = {
      {"static", false, false, false, false, D3DPOOL_MANAGED, D3DUSAGE_DONOTCLIP},
      {"dynamic write-only", true, true, false, false, D3DPOOL_DEFAULT,
       D3DUSAGE_DONOTCLIP | D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
      {"clipped", false, false, true, false, D3DPOOL_MANAGED, 0},
      {"shader on a mixed device", true, false, false, true, D3DPOOL_SYSTEMMEM, D3DUSAGE_DONOTCLIP | D3DUSAGE_DYNAMIC},
  };
  const std::uint32_t plain = material("plain");
  const std::uint32_t shader = material("shader");
  materials::material(shader)->VertexShader = 1;  // only its presence matters to the pool
  AssertCapture asserts;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Set for all rows, not just the shader one, so the dynamic write-only row and the last row
    // differ in material on the same kind of device: the plain material gets the default pool, the
    // shader one system memory.
    D3DCore.NoteVertexProcessing(1, D3DCore.HardwareVertexProcessing);
    MultiBlock b;
    block(b, {row.shaderOnMixed ? shader : plain});
    AddTrisConfig c;
    c.Vertices = 6;
    c.Indices = 9;
    c.VBDynamic = c.IBDynamic = row.dynamic;
    c.VBWriteOnly = c.IBWriteOnly = row.writeOnly;
    c.VBClip = c.IBClip = row.clip;
    void* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    VertexList* v = D3DCore.AddTris(newList(), b, c, &vertices, &indices, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(vertices, nullptr);
    EXPECT_NE(indices, nullptr);
    // Both buffers stay locked from AddTris until EndAddTris; the pointers handed out are for
    // writing within that span.
    EXPECT_TRUE(v->VBLocked && v->IBLocked);
    D3DCore.EndAddTris();
    EXPECT_FALSE(v->VBLocked || v->IBLocked);
    const D3DVERTEXBUFFER_DESC vd = vbDesc(v);
    EXPECT_EQ(vd.Pool, row.pool);
    EXPECT_EQ(vd.Usage, row.usage);
    // Six vertices of 16 bytes, three floats and a 32-bit colour, make 96 bytes; below, nine
    // 16-bit indices make 18.
    EXPECT_EQ(vd.Size, 6u * 16u);
    EXPECT_EQ(vd.FVF, kFVF);
    const D3DINDEXBUFFER_DESC id = ibDesc(v);
    EXPECT_EQ(id.Pool, row.pool);
    EXPECT_EQ(id.Usage, row.usage);
    EXPECT_EQ(id.Size, 9u * 2u);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    EXPECT_EQ(v->VBPool, static_cast<std::uint32_t>(row.pool));
    EXPECT_EQ(v->IBUsage, row.usage);
  }
  EXPECT_EQ(asserts.count(), 0u);
}

// With restore copies the caller writes into SysVertexBuffer and SysIndexBuffer, and EndAddTris
// carries the data to the device buffers. The last two rows raise an assertion, yet the list must
// still come back with working copies, so the checks after the report are the same for all rows.
TEST_F(ListTest, RestoreCopiesReceiveTheDataAndFillTheBuffersAtTheEnd) {
  const std::uint32_t h = material("m");
  MultiBlock b;
  block(b, {h});
  struct Row {
    const char* what;
    bool dynamic, restore, use32;
    const char* message;  // reported, the list still built
  } rows[] = {
      {"dynamic with copies", true, true, false, nullptr},
      {"managed with copies", false, true, false, "Can't have restore buffer on managed VB"},
      {"32-bit indices with copies", true, true, true, "32-bit indices not supported yet"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    AssertCapture asserts;
    AddTrisConfig c;
    c.Vertices = 4;
    c.Indices = 6;
    c.VBDynamic = c.IBDynamic = row.dynamic;
    c.VBRestore = c.IBRestore = row.restore;
    c.Use32BitIndices = row.use32;
    void* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    VertexList* v = D3DCore.AddTris(newList(), b, c, &vertices, &indices, nullptr);
    ASSERT_NE(v, nullptr);
    if (row.message)
      EXPECT_TRUE(asserts.sawMessage(row.message));
    else
      EXPECT_EQ(asserts.count(), 0u);
    // The pointers handed out are the system copies themselves, so whatever is written stays
    // available after the device buffers are filled.
    EXPECT_EQ(vertices, static_cast<void*>(v->SysVertexBuffer));
    EXPECT_EQ(indices, reinterpret_cast<std::uint16_t*>(v->SysIndexBuffer));
    auto* out = static_cast<ColouredVertex*>(vertices);
    for (std::uint32_t n = 0; n < 4; ++n) out[n] = ColouredVertex{float(n), 2.0f * n, 3.0f, 0xAB000000u + n};
    // As many indices of the requested size as asked for: the copy must hold them all.
    const std::uint32_t size = row.use32 ? 4 : 2;
    EXPECT_EQ(v->IndexSize, size);
    for (std::uint32_t n = 0; n < 6; ++n) {
      // Gives 3, 2, 1, 0, 3, 2 for 16-bit indices. With 32-bit ones 0x01010000 is added, so n = 0
      // gives 0x01010003: the upper half is not zero, and a copy that kept just 16 bits of an
      // index would differ.
      const std::uint32_t value = 0x01010000u * row.use32 + 3 - n % 4;
      // The handed-out pointer is typed for 16-bit indices whatever size was asked for, so the
      // position is worked out in bytes. Index 5 lands at byte 10 or, with 32-bit indices, at byte
      // 20, and the six then need 24 bytes instead of 12.
      std::memcpy(reinterpret_cast<std::uint8_t*>(indices) + n * size, &value, size);
    }
    D3DCore.EndAddTris();
    // Read back after EndAddTris, since before it the data is in the system copies. The sizes are
    // asserted first because memcmp below trusts them.
    const std::vector<std::uint8_t> vb = vertexBytes(v);
    ASSERT_EQ(vb.size(), 4u * 16u);
    EXPECT_EQ(std::memcmp(vb.data(), v->SysVertexBuffer, vb.size()), 0);
    const std::vector<std::uint8_t> ib = indexBytes(v);
    ASSERT_EQ(ib.size(), 6u * size);
    EXPECT_EQ(std::memcmp(ib.data(), v->SysIndexBuffer, ib.size()), 0);
    EXPECT_EQ(ibDesc(v).Format, row.use32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16);
  }
}

// When a row has indices, they decide the count: the strip has 8 vertices but 12 indices, giving
// 12 - 2 = 10. Without indices the vertices do: 30 / 3 = 10 for the triangle list and 7 - 2 = 5
// for the fan. The unindexed line list is reported and gets 0 primitives, but the list itself is
// still returned.
TEST_F(ListTest, PrimitiveCountsFollowTheListTypeAndCounts) {
  const std::uint32_t h = material("m");
  MultiBlock b;
  block(b, {h});
  struct Row {
    std::uint32_t type, vertices, indices, prims;
    bool reported;
  } rows[] = {
      {D3DPT_TRIANGLELIST, 30, 0, 10, false}, {D3DPT_TRIANGLESTRIP, 8, 12, 10, false},
      {D3DPT_LINELIST, 8, 8, 4, false},       {D3DPT_TRIANGLEFAN, 7, 0, 5, false},
      {D3DPT_LINESTRIP, 5, 5, 4, false},      {D3DPT_LINELIST, 8, 0, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " " << row.vertices << " " << row.indices);
    AssertCapture asserts;
    AddTrisConfig c;
    c.Vertices = row.vertices;
    c.Indices = row.indices;
    c.ListType = row.type;
    void* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    VertexList* v = D3DCore.AddTris(newList(), b, c, &vertices, &indices, nullptr);
    ASSERT_NE(v, nullptr);
    std::memset(vertices, 0, row.vertices * 16);
    D3DCore.EndAddTris();
    EXPECT_EQ(v->Prims, row.prims);
    // The report comes from an assertion whose expression is the literal false, so that is the
    // text to look for. The comparison works both ways: rows not marked as reported must not raise
    // it.
    EXPECT_EQ(asserts.sawExpression("false"), row.reported);
  }
}

// The centre is the middle of the extremes, not the mean of the vertices. Only x tells the two
// apart: -2, 4 and 0.5 have their middle at 1 but their mean at about 0.83. For y (10, 11, 12) and
// z (0, -5, -10) both give 11 and -5.
TEST_F(ListTest, CentreOfAMaterialSortedListIsTheMiddleOfItsBox) {
  const std::uint32_t sorted = material("glass", SORT_MATERIAL);
  MultiBlock b;
  block(b, {sorted});
  const float xs[] = {-2.0f, 4.0f, 0.5f};
  VertexList* v = addTriangles(newList(), b, 1, [&](std::uint32_t n) {
    return ColouredVertex{xs[n], 10.0f + n, -5.0f * n, 0};
  });
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v->Centre[0], 1.0f);
  EXPECT_FLOAT_EQ(v->Centre[1], 11.0f);
  EXPECT_FLOAT_EQ(v->Centre[2], -5.0f);
}

// An entry holds one reference for each of its choices and one more for the active choice. With a
// active, a new entry therefore adds 2 to a and 1 each to c and d. Lists whose blocks have the
// same choices and format join an existing entry; the block's name plays no part, and the entry
// keeps the first name.
TEST_F(ListTest, EntriesAreSharedBySameChoicesAndReferencesComeBackAtDeletion) {
  const std::uint32_t a = material("a"), c = material("c"), d = material("d");
  const std::uint32_t before[] = {refs(a), refs(c), refs(d)};
  MultiBlock first, renamed, otherFormat;
  block(first, {a, c, d});
  first.SetName("one.mm");
  block(renamed, {a, c, d});
  renamed.SetName("two.mm");
  block(otherFormat, {a, c, d}, D3DFVF_XYZ);
  DisplayList* dl = newList();
  ASSERT_NE(addTriangles(dl, first, 1, at(0)), nullptr);
  EXPECT_EQ(refs(a), before[0] + 2);
  EXPECT_EQ(refs(c), before[1] + 1);
  EXPECT_EQ(refs(d), before[2] + 1);
  ASSERT_NE(addTriangles(dl, renamed, 1, at(0)), nullptr);
  EXPECT_EQ(dl->Entries, 1u);
  EXPECT_EQ(dl->First->Lists, 2u);
  EXPECT_STREQ(dl->First->MultiBlock.Name, "one.mm");
  // The format differs, so this makes a second entry although the choices are equal. No output
  // pointers are asked for, and the build stays open until the EndAddTris below. The temporary
  // configuration lives until the whole statement ends, which covers the call.
  ASSERT_NE(D3DCore.AddTris(dl, otherFormat, *std::make_unique<AddTrisConfig>(AddTrisConfig{3}), nullptr, nullptr,
                            nullptr),
            nullptr);
  D3DCore.EndAddTris();
  EXPECT_EQ(dl->Entries, 2u);
  // Two entries at 2 references each. The renamed block added none, or this would be 6.
  EXPECT_EQ(refs(a), before[0] + 4);

  // Choosing moves the active reference; deletion gives every one back.
  dl->SelectMaterial(2);
  // Each of the two entries moves its active reference from a to d: a falls from 4 to 2 above its
  // start, d rises from 2 to 4.
  EXPECT_EQ(refs(a), before[0] + 2);
  EXPECT_EQ(refs(d), before[2] + 4);
  const std::uint32_t chain = D3DCore.DisplayLists.Objects;
  D3DCore.DeleteDisplayList(dl);
  // The fixture's record still names the list just deleted, so it is emptied before anything can
  // use that pointer.
  lists.clear();
  EXPECT_EQ(D3DCore.DisplayLists.Objects, chain - 1);
  EXPECT_EQ(refs(a), before[0]);
  EXPECT_EQ(refs(c), before[1]);
  EXPECT_EQ(refs(d), before[2]);
}

// Choice 2 is selected on entries with one, three and four choices. The first has no such choice
// and keeps choice 0 without an assertion; the others move to d and a, each taking the handle at
// index 2 of its own block.
TEST_F(ListTest, SelectingAChoiceChangesOnlyEntriesThatHaveIt) {
  const std::uint32_t a = material("a"), b2 = material("b"), c = material("c"), d = material("d");
  MultiBlock one, three, four;
  block(one, {a});
  block(three, {b2, c, d});
  block(four, {c, d, a, b2});
  DisplayList* dl = newList();
  for (const MultiBlock* b : {&one, &three, &four}) ASSERT_NE(addTriangles(dl, *b, 1, at(0)), nullptr);
  AssertCapture asserts;
  dl->SelectMaterial(2);
  // The different blocks gave three entries, linked in the order they were added, so First, its
  // Next and Last reach all of them.
  DisplayListEntry* e[3] = {dl->First, dl->First->Next, dl->Last};
  EXPECT_EQ(e[0]->Mat, 0);
  EXPECT_EQ(e[0]->StateBlock, a);
  EXPECT_EQ(e[1]->Mat, 2);
  EXPECT_EQ(e[1]->StateBlock, d);
  EXPECT_EQ(e[2]->Mat, 2);
  EXPECT_EQ(e[2]->StateBlock, a);
  EXPECT_EQ(asserts.count(), 0u);
  // An unused choice changes nothing.
  MultiBlock gap;
  block(gap, {b2, NO_STATEBLOCK});
  DisplayList* other = newList();
  ASSERT_NE(addTriangles(other, gap, 1, at(0)), nullptr);
  other->SelectMaterial(1);
  EXPECT_EQ(other->First->Mat, 0);
  EXPECT_EQ(other->First->StateBlock, b2);

  dl->SetStartTime(1500.0f);
  // After the selection the active handles are a, d and a. Finding the time on b2 and c as well
  // shows that it goes to the choices of an entry, not just to the active one.
  for (std::uint32_t h : {a, b2, c, d}) EXPECT_EQ(materials::material(h)->StartTime, 1500.0f);
}

// Each row must return null, raise an assertion and leave the list without entries, the output
// pointer untouched, no build open and the reference count of the good material as it was. As no
// build is left open, no EndAddTris follows.
TEST_F(ListTest, RequestsThatCannotBeBuiltReturnNoneAndLeaveNothingBehind) {
  const std::uint32_t h = material("m");
  const std::uint32_t poly = material("poly", SORT_POLY);
  const std::uint32_t streams = material("streams");
  GMaterial* sgm = materials::material(streams);
  sgm->Streams = 17;
  // The test allocates this array and frees it at the end, after which the material is set back to
  // no streams. Seventeen is one more than the limit of 16 that the assertion names.
  sgm->StreamVertexSize = new std::uint32_t[17];
  for (std::uint32_t s = 0; s < 17; ++s) sgm->StreamVertexSize[s] = 4;
  const std::uint32_t dead = material("dead");
  MultiBlock good, deadBlock, polyBlock, streamBlock;
  block(good, {h});
  block(deadBlock, {dead});
  block(polyBlock, {poly});
  block(streamBlock, {streams});
  D3DCore.StateBlocks.Release(dead);  // choice 0 names no live block any more
  // Works because the dead material was the last one made: its handle is the last in the record,
  // and it has already been released here.
  made.pop_back();
  const std::uint32_t before = refs(h);

  struct Row {
    const char* what;
    const MultiBlock* block;
    std::uint32_t vertices, indices;
    bool noDevice;
    const char* report;
  } rows[] = {
      {"zero vertices", &good, 0, 0, false, "AddTris requested for zero vertices!!"},
      {"dead choice 0", &deadBlock, 3, 0, false, nullptr},
      {"polygon-sorted without indices", &polyBlock, 3, 0, false, "!PolySort"},
      {"seventeen streams", &streamBlock, 3, 0, false, "Streams <= 16"},
      {"no buffer made", &good, 3, 3, true, "Err == D3D_OK"},
  };
  VertexStreams out;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    AssertCapture asserts;
    DisplayList* dl = newList();
    AddTrisConfig c;
    c.Vertices = row.vertices;
    c.Indices = row.indices;
    // A recognisable non-null value, so that a failed build which wrote null would be noticed too.
    // It is compared and never followed.
    void* vertices = reinterpret_cast<void*>(1);
    std::uint16_t* indices = nullptr;
    if (row.noDevice) DXInterface.ID3DDevice = nullptr;
    VertexList* v = D3DCore.AddTris(dl, *row.block, c, &vertices, &indices, &out);
    // Put back before the checks and for every row, so the next list is built with a device again.
    DXInterface.ID3DDevice = recorder.get();
    EXPECT_EQ(v, nullptr);
    EXPECT_GT(asserts.count(), 0u);
    // The row with the dead choice names no text: it is enough there that something was reported.
    if (row.report) {
      EXPECT_TRUE(asserts.sawMessage(row.report) || asserts.sawExpression(row.report));
    }
    EXPECT_EQ(dl->Entries, 0u);
    EXPECT_EQ(vertices, reinterpret_cast<void*>(1));  // nothing handed out
    EXPECT_FALSE(D3DCore.AddingTris);
    EXPECT_EQ(refs(h), before);
  }
  delete[] sgm->StreamVertexSize;
  sgm->StreamVertexSize = nullptr;
  sgm->Streams = 0;
}

// The stream sizes come from the material, so five vertices of 12 and 8 bytes need buffers of 60
// and 40 bytes. The plain vertex pointer is the same as that of stream 0, and a caller needs the
// VertexStreams record to reach stream 1.
TEST_F(ListTest, CustomStreamsHandOutOnePointerPerStream) {
  const std::uint32_t h = material("shader");
  GMaterial* gm = materials::material(h);
  gm->Streams = 2;
  gm->StreamVertexSize = new std::uint32_t[2]{12, 8};
  MultiBlock b;
  block(b, {h});
  VertexStreams streams;
  AddTrisConfig c;
  c.Vertices = 5;
  void* vertices = nullptr;
  VertexList* v = D3DCore.AddTris(newList(), b, c, &vertices, nullptr, &streams);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(streams.Streams, 2u);
  EXPECT_EQ(streams.Stride[0], 12u);
  EXPECT_EQ(streams.Stride[1], 8u);
  EXPECT_EQ(vertices, streams.Data[0]);
  EXPECT_NE(streams.Data[1], nullptr);
  std::memset(streams.Data[0], 1, 5 * 12);
  std::memset(streams.Data[1], 2, 5 * 8);
  D3DCore.EndAddTris();
  EXPECT_EQ(vbDesc(v, 0).Size, 60u);
  EXPECT_EQ(vbDesc(v, 1).Size, 40u);
  EXPECT_EQ(vbDesc(v, 1).FVF, 0u);
  // The list goes first, while the material still describes its streams. The size array belongs to
  // the test and is freed after that, with the pointer and count cleared so the material does not
  // refer to freed memory.
  D3DCore.DeleteDisplayList(lists.back());
  lists.clear();
  delete[] gm->StreamVertexSize;
  gm->StreamVertexSize = nullptr;
  gm->Streams = 0;
}

// Dynamic buffers with restore copies are asked for, but polygon sorting overrides both: the data
// stays in system memory, no device buffers are made and the restore flags end up clear. Drawing
// is tied to the shared dynamic buffer of the same format, whose handle is stored in the list and
// in the material.
TEST_F(ListTest, PolygonSortedListsKeepSystemCopiesOnly) {
  const std::uint32_t poly = material("poly", SORT_POLY);
  MultiBlock b;
  block(b, {poly});
  AddTrisConfig c;
  c.VBDynamic = c.IBDynamic = 1;
  c.VBRestore = c.IBRestore = 1;
  VertexList* v = addTriangles(newList(), b, 2, at(1), true, c);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->VertexBuffer, nullptr);
  EXPECT_EQ(v->IndexBuffer, nullptr);
  EXPECT_NE(v->SysVertexBuffer, nullptr);
  EXPECT_NE(v->SysIndexBuffer, nullptr);
  EXPECT_FALSE(v->VBRestore || v->IBRestore);
  EXPECT_EQ(v->SortVB, D3DCore.GetDynamicVB(kFVF));
  EXPECT_EQ(materials::material(poly)->FVFFormat.SortVB, v->SortVB);
  AssertCapture asserts;
  // Optimise does not accept such a list and reports it by the assertion below.
  v->Optimise();
  EXPECT_TRUE(asserts.sawExpression(
      "D3DCore.StateBlocks.GetSB(this->MatBlock->StateBlock)->GMaterial->DelayedSort != SORT_POLY"));
}

// Takes three kinds of list through one loss and reset. Restorable data returns from its system
// copies, dynamic data without copies returns as zeroes in new buffers of the same size, and
// managed buffers are not replaced at all. A fourth list is built between the loss and the reset.
TEST_F(ListTest, ALostDeviceKeepsRestorableDataZeroesTheRestAndResets) {
  const std::uint32_t h = material("m");
  MultiBlock b;
  block(b, {h});
  auto pattern = [](std::uint32_t n) { return ColouredVertex{1.0f + n, 2.0f, 3.0f, 0x11223344u}; };
  AddTrisConfig restorable;
  restorable.VBDynamic = restorable.IBDynamic = restorable.VBRestore = restorable.IBRestore = 1;
  AddTrisConfig dynamic;
  dynamic.VBDynamic = dynamic.IBDynamic = 1;
  DisplayList* dl = newList();
  VertexList* kept = addTriangles(dl, b, 2, pattern, true, restorable);
  VertexList* zeroed = addTriangles(dl, b, 2, pattern, true, dynamic);
  VertexList* managed = addTriangles(dl, b, 2, pattern, true);
  ASSERT_TRUE(kept && zeroed && managed);
  // Taken before the loss, because afterwards the buffers these bytes are read from are gone until
  // the reset.
  const std::vector<std::uint8_t> data = vertexBytes(kept), indices = indexBytes(kept);
  IDirect3DVertexBuffer8* managedBuffer = managed->VertexBuffer[0];
  ASSERT_EQ(vertexBytes(managed), data);

  AssertCapture asserts;
  device()->loseDevice(1);
  // The first check finds the device still lost and gives up the default-pool buffers; the second
  // one, further down, resets it. The managed buffer keeps its address through both.
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_EQ(kept->VertexBuffer[0], nullptr);
  EXPECT_EQ(zeroed->IndexBuffer, nullptr);
  EXPECT_EQ(managed->VertexBuffer[0], managedBuffer);

  // Built while lost: what the caller writes waits for the reset.
  VertexList* late = addTriangles(dl, b, 1, pattern, true, dynamic);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->VertexBuffer[0], nullptr);

  // The Reset goes through only when no default-pool buffer is left alive.
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(D3DCore.DeviceLost);
  EXPECT_EQ(vertexBytes(kept), data);
  EXPECT_EQ(indexBytes(kept), indices);
  EXPECT_EQ(vertexBytes(zeroed), std::vector<std::uint8_t>(data.size(), 0));
  EXPECT_EQ(indexBytes(zeroed), std::vector<std::uint8_t>(indices.size(), 0));
  EXPECT_EQ(managed->VertexBuffer[0], managedBuffer);
  EXPECT_EQ(vertexBytes(managed), data);
  const std::vector<std::uint8_t> lateData = vertexBytes(late);
  // The pattern depends on the vertex number alone, so the late list's single triangle equals the
  // first 3 * 16 = 48 bytes of the two-triangle lists.
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 48), lateData);
  EXPECT_EQ(late->SysVertexBuffer, nullptr);  // the waiting copy is not kept
  EXPECT_EQ(vbDesc(kept).Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(vbDesc(kept).Usage, D3DUSAGE_DONOTCLIP | D3DUSAGE_DYNAMIC);
  EXPECT_EQ(asserts.count(), 0u);
}

}  // namespace display_list_test
