#pragma once
// Retained geometry grouped by material: a display list holds one entry per distinct
// multi-material block, and each entry the vertex lists built for that block. The caller
// fills a list between AddTris and EndAddTris, writing straight into what AddTris hands
// out; the device wrapper keeps every live list in a chain so that a lost device can
// visit every vertex list.
//
//   DisplayList* dl = D3DCore.CreateDisplayList();
//   AddTrisConfig config; config.Vertices = 3; config.ListType = D3DPT_TRIANGLELIST;
//   void* vertices; std::uint16_t* indices;
//   if (D3DCore.AddTris(dl, block, config, &vertices, &indices, nullptr)) { ...; D3DCore.EndAddTris(); }
//   D3DCore.DrawDisplayList(dl, 0);
//   D3DCore.DeleteDisplayList(dl);
#include "D3DCore8/MultiBlock.h"
#include "D3DCore8/VertexList.h"

#include <cstdint>

constexpr std::uint32_t MAXVERTEXSTREAMS = 16;

struct DisplayListEntry {
  DisplayListEntry() = default;
  // Gives back the references the entry holds and frees its vertex lists.
  ~DisplayListEntry();
  DisplayListEntry(const DisplayListEntry&) = delete;
  DisplayListEntry& operator=(const DisplayListEntry&) = delete;

  ::MultiBlock MultiBlock;  // a private copy of the caller's block
  std::int32_t Mat = 0;
  std::uint32_t Lists = 0;
  VertexList* FirstList = nullptr;
  VertexList* LastList = nullptr;
  DisplayListEntry* Prev = nullptr;
  DisplayListEntry* Next = nullptr;
  // Beside the links: a frame's walk reads the handle, the first list and the next entry of
  // every entry, on one cache line.
  std::uint32_t StateBlock = NO_STATEBLOCK;  // the active choice's handle

  // Makes choice Mat active when it names a live block; an unused choice changes nothing.
  void SelectMaterial(std::int32_t Mat);
  void SetStartTime(float time);
  void Append(VertexList* list);
};

struct DisplayList {
  std::uint32_t Entries = 0;
  DisplayListEntry* First = nullptr;
  DisplayListEntry* Last = nullptr;
  DisplayList* Prev = nullptr;
  DisplayList* Next = nullptr;

  // Choice Mat on every entry that has that many choices.
  void SelectMaterial(std::int32_t Mat);
  // The time origin (ms) of the material animations of every choice.
  void SetStartTime(float time);
};

// D3DCore's chain of live display lists, oldest first.
struct DisplayListChain {
  std::uint32_t Objects = 0;
  DisplayList* Head = nullptr;
  DisplayList* Tail = nullptr;
};

// What a caller of AddTris asks for.
struct AddTrisConfig {
  std::uint32_t Vertices = 0;
  std::uint32_t Indices = 0;  // 0: not indexed
  std::uint8_t VBDynamic = 0, VBWriteOnly = 0, VBClip = 0;
  std::uint8_t IBDynamic = 0, IBWriteOnly = 0, IBClip = 0;
  std::uint8_t Use32BitIndices = 0;
  std::uint8_t VBRestore = 0, IBRestore = 0;
  std::uint32_t ListType = D3DPT_TRIANGLELIST;
};

// Where each custom stream of a shader material is to be written.
struct VertexStreams {
  std::uint32_t Streams = 0;  // 0: one buffer in the flexible vertex format
  void* Data[MAXVERTEXSTREAMS] = {};
  std::uint32_t Stride[MAXVERTEXSTREAMS] = {};
};

// The state block an entry is drawn with under global alpha: its transparent choice, or
// its active one when it has none.
std::uint32_t TransparentChoice(const DisplayListEntry* p);

// Primitives drawn from a list of this type and these counts; false (and 0) for
// combinations that are not drawn (line lists without indices among them).
bool PrimitiveCount(std::uint32_t ListType, std::uint32_t Vertices, std::uint32_t Indices, std::uint32_t* Prims);
