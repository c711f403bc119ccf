// Building display lists: the entry per multi-material block, the vertex list with its
// buffers in the pool its use asks for, the system copies that refill them after a lost
// device, and the deletion that gives every reference back.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "utility/ListMngr.h"

#include "utility/Assert.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds retained geometry and keeps it alive across a device reset. AddTris makes a vertex list,
// attaches it to the entry whose material block matches and hands out write pointers; EndAddTris
// must follow to compute the centre, unlock and upload. Between the two calls the AddTri members
// hold the list in progress, so only one can be open at a time. Around a reset,
// ReleaseVertexListBuffers drops the dynamic buffers and RestoreVertexListBuffers makes them again
// from system copies or as zeros.
std::uint32_t choices(const MultiBlock& block) { return std::min(block.Blocks, MAXSTATEBLOCKCHOICES); }

// Blocks are the same material set when everything but the name agrees.
bool sameBlock(const MultiBlock& a, const MultiBlock& b) {
  if (a.Blocks != b.Blocks || a.TransparentBlock != b.TransparentBlock) return false;
  // Compares the full array, slots past Blocks included, so unused slots must hold equal values
  // for two blocks to match.
  for (std::uint32_t i = 0; i < MAXSTATEBLOCKCHOICES; ++i)
    if (a.StateBlock[i] != b.StateBlock[i]) return false;
  return std::memcmp(&a.MainFVF, &b.MainFVF, sizeof a.MainFVF) == 0;
}

DWORD usageFor(bool clip, bool dynamic, bool writeOnly) {
  // Clipping is on by default in Direct3D, so the flag is added when the caller does not ask for
  // it.
  DWORD usage = clip ? 0 : D3DUSAGE_DONOTCLIP;
  if (dynamic) usage |= D3DUSAGE_DYNAMIC;
  if (writeOnly) usage |= D3DUSAGE_WRITEONLY;
  return usage;
}

// Shader-drawn buffers on a mixed device are processed in software: system memory.
D3DPOOL poolFor(bool dynamic, bool shaderOnMixed) {
  if (shaderOnMixed) return D3DPOOL_SYSTEMMEM;
  // Direct3D 8 does not allow dynamic buffers in the managed pool. The default pool has to be
  // emptied before a Reset, while managed buffers come through it.
  return dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
}

void reportFailure(HRESULT Err) {
  D3DCore.ReportDXError(Err);
  ASSERT_TEXT(false, "Err == D3D_OK");
}

// Streams of 0 means a single buffer in the flexible vertex format, so there is still one buffer
// to visit.
std::uint32_t streamCount(const VertexList& v) { return v.Streams == 0 ? 1 : v.Streams; }

// Bytes per vertex of stream s of a list.
std::uint32_t streamStride(const VertexList& v, std::uint32_t s) {
  // Without custom streams, or before the list has joined an entry, the size of the flexible
  // format applies. Otherwise the material of the entry's first choice gives the stride.
  if (v.Streams == 0 || v.MatBlock == nullptr) return v.FVFSize;
  const StateBlock* sb = GetSB(v.MatBlock->MultiBlock.StateBlock[0]);
  const GMaterial* GM = sb ? sb->GMaterial : nullptr;
  return GM && GM->StreamVertexSize && s < GM->Streams ? GM->StreamVertexSize[s] : v.FVFSize;
}

}  // namespace

bool PrimitiveCount(std::uint32_t ListType, std::uint32_t Vertices, std::uint32_t Indices, std::uint32_t* Prims) {
  // An indexed list is counted by its indices: 12 of them make 4 triangles as a list but 10 as a
  // strip or fan.
  const std::uint32_t n = Indices != 0 ? Indices : Vertices;
  std::uint32_t prims = 0;
  bool known = true;
  switch (ListType) {
    case D3DPT_LINELIST:
      known = Indices != 0;
      prims = n / 2;
      break;
    case D3DPT_LINESTRIP:
      known = Indices != 0;
      // The guard keeps an unsigned count of 0 from wrapping to a huge number.
      prims = n >= 1 ? n - 1 : 0;
      break;
    case D3DPT_TRIANGLELIST: prims = n / 3; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: prims = n >= 2 ? n - 2 : 0; break;
    default: known = false;
  }
  *Prims = known ? prims : 0;
  return known;
}

// ---- entries and lists ----

DisplayListEntry::~DisplayListEntry() {
  // The active choice holds a reference of its own, on top of the one released for each choice
  // below; AddTris takes both kinds when it makes the entry.
  D3DCore.StateBlocks.Release(StateBlock);
  ASSERT(MultiBlock.StateBlock[0] != 0xffffffff);
  for (std::uint32_t i = 0; i < choices(MultiBlock); ++i)
    if (MultiBlock.StateBlock[i] != NO_STATEBLOCK) D3DCore.StateBlocks.Release(MultiBlock.StateBlock[i]);
  for (VertexList* v = FirstList; v != nullptr;) {
    // Read before the delete, since the link goes away with the list.
    VertexList* next = v->Next;
    delete v;
    v = next;
  }
  FirstList = LastList = nullptr;
  Lists = 0;
}

void DisplayListEntry::Append(VertexList* list) { linkAtTail(FirstList, LastList, Lists, list); }

void DisplayListEntry::SelectMaterial(std::int32_t Choice) {
  const bool inRange = Choice >= 0 && static_cast<std::uint32_t>(Choice) < choices(MultiBlock);
  ASSERT_TEXT(inRange, "Mat < MultiBlock.Blocks && Mat >= 0");
  if (!inRange) return;
  const std::uint32_t handle = MultiBlock.StateBlock[Choice];
  if (handle == NO_STATEBLOCK) return;
  // Recorded even when the handle is already active, as two choices may share one state block.
  Mat = Choice;
  if (handle == StateBlock) return;
  // The active reference moves; it is only counted down, never released here.
  if (::StateBlock* active = GetSB(StateBlock)) --active->RefCount;
  // The destructor releases whatever handle is active at the end, so the count has to move along
  // with StateBlock.
  D3DCore.StateBlocks.AddRef(handle);
  StateBlock = handle;
}

void DisplayListEntry::SetStartTime(float time) {
  for (std::uint32_t i = 0; i < choices(MultiBlock); ++i) {
    ::StateBlock* sb = GetSB(MultiBlock.StateBlock[i]);
    // The time is written into the material itself, so other entries that use the same material
    // see it too.
    if (sb && sb->GMaterial) sb->GMaterial->StartTime = time;
  }
}

void DisplayList::SelectMaterial(std::int32_t Mat) {
  ASSERT(Mat >= 0);
  if (Mat < 0) return;
  // Entries with too few choices are passed over and keep their material: choice 2 reaches only
  // blocks with 3 or more.
  for (DisplayListEntry* p = First; p != nullptr; p = p->Next)
    if (p->MultiBlock.Blocks > static_cast<std::uint32_t>(Mat)) p->SelectMaterial(Mat);
}

void DisplayList::SetStartTime(float time) {
  for (DisplayListEntry* p = First; p != nullptr; p = p->Next) p->SetStartTime(time);
}

void VertexList::Optimise() {
  ASSERT(!Optimised);
  const ::StateBlock* sb = MatBlock ? GetSB(MatBlock->StateBlock) : nullptr;
  ASSERT_TEXT(sb == nullptr || sb->GMaterial == nullptr || sb->GMaterial->DelayedSort != SORT_POLY,
              "D3DCore.StateBlocks.GetSB(this->MatBlock->StateBlock)->GMaterial->DelayedSort != SORT_POLY");
  Optimised = 1;
}

// ---- the chain ----

DisplayList* D3DCore::CreateDisplayList() {
  auto* list = new DisplayList;
  list->Prev = DisplayLists.Tail;
  if (DisplayLists.Tail)
    DisplayLists.Tail->Next = list;
  else
    DisplayLists.Head = list;
  DisplayLists.Tail = list;
  ++DisplayLists.Objects;
  return list;
}

void D3DCore::DeleteDisplayList(DisplayList* List) {
  if (List == nullptr) return;
  for (DisplayListEntry* p = List->First; p != nullptr;) {
    DisplayListEntry* next = p->Next;
    delete p;
    p = next;
  }
  List->Entries = 0;
  List->First = List->Last = nullptr;
  DisplayList* found = DisplayLists.Head;
  // The step count bounds the walk to the number of live lists, so it ends even if the links form
  // a loop.
  for (std::uint32_t step = 0; found != nullptr && found != List && step < DisplayLists.Objects; ++step)
    found = found->Next;
  // The entries are freed by now in either case; only the list object itself is spared.
  if (found != List) return;  // not in the chain: left to its owner
  ASSERT(DisplayLists.Objects >= 1);
  if (List->Prev)
    List->Prev->Next = List->Next;
  else
    DisplayLists.Head = List->Next;
  if (List->Next)
    List->Next->Prev = List->Prev;
  else
    DisplayLists.Tail = List->Prev;
  --DisplayLists.Objects;
  delete List;
}

void D3DCore::DeleteAllDisplayLists() {
  while (DisplayLists.Head) DeleteDisplayList(DisplayLists.Head);
  // A list being filled has just been deleted, so the pointers to it must go as well.
  AddingTris = false;
  AddTri = nullptr;
  AddTriSB = nullptr;
  AddTriMM = nullptr;
  AddTriBuffer = nullptr;
}

// ---- building ----

VertexList* D3DCore::AddTris(DisplayList* List, const MultiBlock& Block, AddTrisConfig& Config, void** Vertices,
                             std::uint16_t** IndexData, VertexStreams* VBStreams) {
  if (Config.Vertices == 0) {
    assertFailedMsg("AddTris requested for zero vertices!!", "Config.Vertices != 0", __FILE__, __LINE__);
    return nullptr;
  }
  ASSERT(List != NULL);
  if (List == nullptr) return nullptr;
  VertexStreams local;
  // Gives the stream loop somewhere to write when the caller passes nothing; a single stream can
  // still be reached through Vertices.
  VertexStreams* streams = VBStreams ? VBStreams : &local;
  *streams = VertexStreams{};

  const std::uint32_t i = Block.StateBlock[0];
  ASSERT(i != 0xffffffff);
  StateBlock* SB = GetSB(i);
  if (SB == nullptr || SB->GMaterial == nullptr) {
    // The caller would write through what is handed out: nothing is built.
    ASSERT_TEXT(false, "D3DCore.StateBlocks.GetSB(MultiBlock.StateBlock[0]) != NULL");
    return nullptr;
  }
  GMaterial* GM = SB->GMaterial;
  const bool PolySort = GM->DelayedSort == SORT_POLY;
  // Poly-sorted lists live in system memory and own no device buffers, so there is nothing to
  // restore. Config is the caller's object, and these changes stay visible after the call.
  if (PolySort) Config.VBRestore = Config.IBRestore = 0;
  if (Config.Indices == 0) Config.IBRestore = 0;

  ASSERTMSG(!Config.Use32BitIndices, "32-bit indices not supported yet");
  ASSERTMSG(Config.VBDynamic || !Config.VBRestore, "Can't have restore buffer on managed VB");
  ASSERTMSG(Config.IBDynamic || !Config.IBRestore, "Can't have restore buffer on managed IB");

  const bool hasVertexShader = GM->VertexShader != 0;
  const std::uint32_t Streams = GM->StreamVertexSize ? GM->Streams : 0;
  // Data and Stride in VertexStreams have this many slots; a larger count would write past them.
  if (Streams > MAXVERTEXSTREAMS) {
    ASSERT_TEXT(false, "Streams <= 16");
    return nullptr;
  }
  if (Streams > 1) ASSERTMSG(VBStreams != NULL, "Final parameter required in AddTris call!!!");
  if (Streams > 0) {
    ASSERTMSG(!Config.IBRestore, "Can't have a restore buffer for non-FVF VBs");
    ASSERTMSG(!Config.VBRestore, "Can't have a restore buffer for non-FVF VBs");
    Config.IBRestore = Config.VBRestore = 0;
  }
  if (PolySort && Config.Indices == 0) {
    // The sort reads its triangles through the indices.
    ASSERT_TEXT(false, "!PolySort");
    return nullptr;
  }
  ASSERT(!AddingTris);
  if (!Config.Use32BitIndices) ASSERT(Config.Indices <= 65535);

  // The list is made whole before it joins an entry: a failure leaves nothing behind.
  auto* v = new VertexList;
  v->Vertices = Config.Vertices;
  v->Indices = Config.Indices;
  v->ListType = Config.ListType;
  v->FVF = Block.MainFVF.D3DFlags;
  v->FVFSize = Block.MainFVF.Size;
  v->PolySort = PolySort;
  v->IBRestore = Config.IBRestore;
  v->VBRestore = Config.VBRestore;
  v->Indexed = Config.Indices != 0;
  v->Streams = Streams;
  const bool shaderOnMixed = MixedVertexProcessing && hasVertexShader;
  // Drops the unfinished list. D3D_OK means the problem has already been asserted, so no device
  // error is reported.
  auto fail = [&](HRESULT Err) -> VertexList* {
    if (Err != D3D_OK) reportFailure(Err);
    delete v;
    return nullptr;
  };

  // The trailing parentheses null every pointer. Later code takes a null slot to mean a buffer
  // that is yet to be made.
  if (!PolySort) v->VertexBuffer = new IDirect3DVertexBuffer8*[Streams == 0 ? 1 : Streams]();

  // Index side.
  bool ibPending = false;
  if (Config.Indices != 0) {
    v->IndexSize = Config.Use32BitIndices ? 4 : 2;
    const D3DFORMAT format = Config.Use32BitIndices ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
    // A restore copy holds the data for refilling after a reset, while for a poly-sorted list the
    // system copy is the only storage.
    if (Config.IBRestore || PolySort) v->SysIndexBuffer = new std::uint8_t[Config.Indices * v->IndexSize]();
    if (!PolySort) {
      v->IBUsage = usageFor(Config.IBClip, Config.IBDynamic, Config.IBWriteOnly);
      v->IBDynamic = Config.IBDynamic;
      v->IBCreatedWOnly = Config.IBWriteOnly;
      v->IBPool = poolFor(Config.IBDynamic, shaderOnMixed);
      if (v->IBPool == D3DPOOL_DEFAULT && DefaultPoolUnavailable()) {
        // Made by the restore after the Reset, from what the caller writes now.
        ibPending = true;
        if (!v->SysIndexBuffer) v->SysIndexBuffer = new std::uint8_t[Config.Indices * v->IndexSize]();
      } else {
        const HRESULT Err = CreateIndexBuffer(Config.Indices * v->IndexSize, v->IBUsage, format,
                                              static_cast<D3DPOOL>(v->IBPool), &v->IndexBuffer);
        if (Err != D3D_OK) return fail(Err);
      }
    }
  }

  // Vertex side.
  bool vbPending = false;
  if (Config.VBRestore || PolySort) v->SysVertexBuffer = new std::uint8_t[Config.Vertices * v->FVFSize]();
  if (PolySort) {
    // Poly-sorted lists take a dynamic buffer chosen by vertex format instead of creating their
    // own.
    v->SortVB = GetDynamicVB(v->FVF);
  } else {
    v->VBUsage = usageFor(Config.VBClip, Config.VBDynamic, Config.VBWriteOnly);
    v->VBDynamic = Config.VBDynamic;
    v->VBCreatedWOnly = Config.VBWriteOnly;
    v->VBPool = poolFor(Config.VBDynamic, shaderOnMixed);
    if (v->VBPool == D3DPOOL_DEFAULT && DefaultPoolUnavailable()) {
      if (Streams > 0) {
        // Custom streams have no copy to wait in: the request cannot be kept.
        ASSERT_TEXT(false, "!DefaultPoolUnavailable()");
        return fail(D3D_OK);
      }
      vbPending = true;
      // Holds what the caller writes until the buffer can be made. VBRestore stays off, so the
      // copy is freed after that one refill.
      if (!v->SysVertexBuffer) v->SysVertexBuffer = new std::uint8_t[Config.Vertices * v->FVFSize]();
    } else if (Streams == 0) {
      const HRESULT Err = CreateVertexBuffer(Config.Vertices * v->FVFSize, v->VBUsage, v->FVF,
                                             static_cast<D3DPOOL>(v->VBPool), &v->VertexBuffer[0]);
      if (Err != D3D_OK) return fail(Err);
    } else {
      for (std::uint32_t s = 0; s < Streams; ++s) {
        // The format code is 0 because a vertex shader declaration, not the flexible format,
        // describes these streams.
        const HRESULT Err = CreateVertexBuffer(GM->StreamVertexSize[s] * Config.Vertices, v->VBUsage, 0,
                                               static_cast<D3DPOOL>(v->VBPool), &v->VertexBuffer[s]);
        if (Err != D3D_OK) return fail(Err);
      }
    }
  }

  // Write pointers.
  void* vertexPointer = nullptr;
  // In these cases the caller writes to system memory and no device buffer is locked, which the
  // unlocking in EndAddTris has to mirror.
  if (Config.VBRestore || PolySort || vbPending) {
    vertexPointer = v->SysVertexBuffer;
  } else if (Streams == 0) {
    BYTE* bytes = nullptr;
    // Offset and size 0 lock the whole buffer.
    const HRESULT Err = v->VertexBuffer[0]->Lock(0, 0, &bytes, 0);
    if (Err != D3D_OK) return fail(Err);
    vertexPointer = bytes;
  } else {
    for (std::uint32_t s = 0; s < Streams; ++s) {
      BYTE* bytes = nullptr;
      const HRESULT Err = v->VertexBuffer[s]->Lock(0, 0, &bytes, 0);
      if (Err != D3D_OK) {
        // Streams locked before the failing one must be unlocked before the list is dropped.
        for (std::uint32_t t = 0; t < s; ++t) v->VertexBuffer[t]->Unlock();
        return fail(Err);
      }
      streams->Data[s] = bytes;
      streams->Stride[s] = GM->StreamVertexSize[s];
    }
    streams->Streams = Streams;
    vertexPointer = streams->Data[0];
  }
  v->VBLocked = 1;
  std::uint16_t* indexPointer = nullptr;
  if (Config.Indices != 0) {
    if (Config.IBRestore || PolySort || ibPending) {
      indexPointer = reinterpret_cast<std::uint16_t*>(v->SysIndexBuffer);
    } else {
      BYTE* bytes = nullptr;
      const HRESULT Err = v->IndexBuffer->Lock(0, 0, &bytes, 0);
      if (Err != D3D_OK) {
        // Undoes only real locks: with a restore copy or a pending buffer the vertices went to
        // system memory. Poly-sorted lists never come here, as their indices are in the system
        // copy.
        if (!Config.VBRestore && !vbPending)
          for (std::uint32_t s = 0; s < streamCount(*v); ++s) v->VertexBuffer[s]->Unlock();
        return fail(Err);
      }
      indexPointer = reinterpret_cast<std::uint16_t*>(bytes);
    }
    v->IBLocked = 1;
  }

  // An undrawable combination leaves Prims at 0; the list is still built.
  if (!PrimitiveCount(Config.ListType, Config.Vertices, Config.Indices, &v->Prims)) ASSERT(false);

  // Now that nothing can fail, the list joins its entry.
  DisplayListEntry* entry = List->First;
  while (entry != nullptr && !sameBlock(entry->MultiBlock, Block)) entry = entry->Next;
  if (entry == nullptr) {
    entry = new DisplayListEntry;
    entry->Prev = List->Last;
    if (List->Last)
      List->Last->Next = entry;
    else
      List->First = entry;
    List->Last = entry;
    ++List->Entries;
    // The entry keeps its own copy, so later choices of material do not change the caller's block.
    entry->MultiBlock = Block;
    entry->StateBlock = Block.StateBlock[0];
    StateBlocks.AddRef(Block.StateBlock[0]);  // the active choice's reference
    entry->MultiBlock.AddRef();
  }
  v->MatBlock = entry;
  entry->Append(v);
  if (PolySort) {
    entry->MultiBlock.MainFVF.SortVB = v->SortVB;
    // Every choice's material must name the same sort buffer, whichever one is active later.
    for (std::uint32_t c = 0; c < choices(entry->MultiBlock); ++c) {
      StateBlock* choice = GetSB(entry->MultiBlock.StateBlock[c]);
      if (choice && choice->GMaterial) choice->GMaterial->FVFFormat.SortVB = v->SortVB;
    }
  }

  if (Vertices) *Vertices = vertexPointer;
  if (IndexData) *IndexData = indexPointer;
  AddingTris = true;
  AddTri = v;
  AddTriSB = SB;
  AddTriBuffer = vertexPointer;
  // Only the address is kept, so the caller's block must stay alive and in place until EndAddTris
  // has run.
  AddTriMM = &Block;
  return v;
}

void D3DCore::EndAddTris() {
  ASSERT(AddingTris);
  ASSERT(AddTri != NULL);
  ASSERT(AddTriSB != NULL);
  ASSERT(AddTriMM != NULL);
  ASSERT(AddTriBuffer != NULL);
  // Cleared before the early return so that an incomplete call does not block the next AddTris.
  AddingTris = false;
  VertexList* v = AddTri;
  if (v == nullptr || AddTriMM == nullptr) return;
  ASSERT(AddTri->VBLocked);
  ASSERT((AddTri->Indices == 0 && !AddTri->IBLocked) || (AddTri->Indices != 0 && AddTri->IBLocked));

  // The centre is worked out only if at least one choice sorts by material.
  bool centred = false;
  for (std::uint32_t c = 0; c < choices(*AddTriMM); ++c) {
    const StateBlock* sb = GetSB(AddTriMM->StateBlock[c]);
    ASSERT(sb != NULL);
    if (sb && sb->GMaterial && sb->GMaterial->DelayedSort == SORT_MATERIAL) centred = true;
  }
  // Positions are the first three floats of each vertex (of stream 0 for custom streams).
  const std::uint32_t stride = streamStride(*v, 0);
  // Must run before the unlock below, since a locked pointer is valid only until then. The stride
  // test makes sure each vertex has room for a 12-byte position.
  if (centred && AddTriBuffer && stride >= 3 * sizeof(float)) {
    float lo[3] = {1e10f, 1e10f, 1e10f}, hi[3] = {-1e10f, -1e10f, -1e10f};
    const auto* bytes = static_cast<const std::uint8_t*>(AddTriBuffer);
    for (std::uint32_t n = 0; n < v->Vertices; ++n) {
      float p[3];
      std::memcpy(p, bytes + static_cast<std::size_t>(n) * stride, sizeof p);
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
    // This is the middle of the bounding box, not the average of the vertices: x values of -2, 5
    // and 6 give 2.
    for (int k = 0; k < 3; ++k) v->Centre[k] = (lo[k] + hi[k]) * 0.5f;
  }

  // Buffers that were locked are the ones that exist and were written directly.
  if (!v->VBRestore && !v->PolySort && v->VertexBuffer) {
    for (std::uint32_t s = 0; s < streamCount(*v); ++s) {
      if (v->VertexBuffer[s] == nullptr) continue;  // waits for the restore
      const HRESULT err = v->VertexBuffer[s]->Unlock();
      ASSERT(err == D3D_OK);
    }
  }
  v->VBLocked = 0;
  if (v->Indices != 0) {
    if (!v->IBRestore && !v->PolySort && v->IndexBuffer) {
      const HRESULT err = v->IndexBuffer->Unlock();
      ASSERT(err == D3D_OK);
    }
    v->IBLocked = 0;
  }
  // Uploads the system copy after the lock flag is cleared. If the buffer does not exist yet,
  // RestoreVertexListBuffers does this later.
  if (v->VBRestore && v->VertexBuffer && v->VertexBuffer[0]) v->RestoreVB(0, 0);
  if (v->IBRestore && v->IndexBuffer) v->RestoreIB(0, 0);
  AddTri = nullptr;
  AddTriSB = nullptr;
  AddTriMM = nullptr;
}

// ---- device loss ----

void D3DCore::ReleaseVertexListBuffers() {
  // Default-pool buffers must all be released before Reset can succeed, the shared dynamic ones
  // included.
  for (std::uint32_t i = 0; i < TotalDynamicVertexBuffers8; ++i) {
    DynamicVB& vb = DynamicVertexBuffer8[i];
    if (vb.VB) vb.VB->Release();
    vb.VB = nullptr;
  }
  if (DynamicIndexBuffer8.IB) DynamicIndexBuffer8.IB->Release();
  DynamicIndexBuffer8.IB = nullptr;
  // The bindings named buffers that are gone.
  for (auto& stream : CurrentStreams) stream = nullptr;
  for (DisplayList* dl = DisplayLists.Head; dl != nullptr; dl = dl->Next)
    for (DisplayListEntry* p = dl->First; p != nullptr; p = p->Next)
      for (VertexList* v = p->FirstList; v != nullptr; v = v->Next) {
        if (v->PolySort) continue;
        if (v->Indexed && v->IBDynamic) SafeRelease(&v->IndexBuffer);
        // The pointer array itself stays, with null slots telling the restore which buffers to
        // make again.
        if (v->VBDynamic && v->VertexBuffer)
          for (std::uint32_t s = 0; s < streamCount(*v); ++s) SafeRelease(&v->VertexBuffer[s]);
      }
}

namespace {

// Fills a re-made buffer: from the copy when there is one (a restore copy, or what the
// caller wrote while the device was lost), else with zero bytes.
void refillIndices(VertexList* v) {
  if (v->SysIndexBuffer) {
    v->RestoreIB(0, 0);
    // A copy made only to bridge the lost device has served its purpose once uploaded; a restore
    // copy is kept for the next loss.
    if (!v->IBRestore) {
      delete[] v->SysIndexBuffer;
      v->SysIndexBuffer = nullptr;
    }
  } else {
    v->ClearIB();
  }
}

void zeroBuffer(IDirect3DVertexBuffer8* buffer, std::uint32_t size) {
  BYTE* bytes = nullptr;
  HRESULT Err = buffer->Lock(0, size, &bytes, 0);
  ASSERT(Err == D3D_OK);
  if (Err != D3D_OK) return;
  // A new buffer has undefined contents, and zeros keep stray geometry from being drawn until it
  // is written again.
  std::memset(bytes, 0, size);
  Err = buffer->Unlock();
  ASSERT(Err == D3D_OK);
}

}  // namespace

void D3DCore::RestoreVertexListBuffers() {
  for (DisplayList* dl = DisplayLists.Head; dl != nullptr; dl = dl->Next)
    for (DisplayListEntry* p = dl->First; p != nullptr; p = p->Next)
      for (VertexList* v = p->FirstList; v != nullptr; v = v->Next) {
        if (v->PolySort) continue;
        // The null test skips buffers that still exist, so a repeated call does not make them
        // twice.
        if (v->Indexed && v->IBDynamic && v->IndexBuffer == nullptr) {
          const HRESULT Err =
              CreateIndexBuffer(v->Indices * v->IndexSize, v->IBUsage, v->IndexSize == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                static_cast<D3DPOOL>(v->IBPool), &v->IndexBuffer);
          ASSERT(Err == D3D_OK);
          if (Err == D3D_OK) refillIndices(v);
        }
        if (!v->VBDynamic || v->VertexBuffer == nullptr) continue;
        if (v->Streams == 0) {
          if (v->VertexBuffer[0] != nullptr) continue;
          const HRESULT Err = CreateVertexBuffer(v->Vertices * v->FVFSize, v->VBUsage, v->FVF,
                                                 static_cast<D3DPOOL>(v->VBPool), &v->VertexBuffer[0]);
          ASSERT(Err == D3D_OK);
          // The slot stays empty after a failure, and the walk goes on to the next list.
          if (Err != D3D_OK) continue;
          if (v->SysVertexBuffer) {
            v->RestoreVB(0, 0);
            if (!v->VBRestore) {
              delete[] v->SysVertexBuffer;
              v->SysVertexBuffer = nullptr;
            }
          } else {
            v->ClearVB();
          }
        } else {
          // Every custom stream was given up with the default pool; each comes back zeroed.
          for (std::uint32_t s = 0; s < v->Streams; ++s) {
            if (v->VertexBuffer[s] != nullptr) continue;
            // The size is derived again from the material: a 12-byte stream with 100 vertices
            // needs 1200 bytes.
            const std::uint32_t size = streamStride(*v, s) * v->Vertices;
            const HRESULT Err = CreateVertexBuffer(size, v->VBUsage, 0, static_cast<D3DPOOL>(v->VBPool),
                                                   &v->VertexBuffer[s]);
            ASSERT(Err == D3D_OK);
            if (Err == D3D_OK) zeroBuffer(v->VertexBuffer[s], size);
          }
        }
      }
  for (std::uint32_t i = 0; i < TotalDynamicVertexBuffers8; ++i) {
    const HRESULT Err = CreateDynamicVBObject(i);
    // A failure is reported but does not keep the remaining dynamic buffers from being made.
    if (Err != D3D_OK) ReportDXError(Err);
  }
  CreateDynamicIBObject();
}
