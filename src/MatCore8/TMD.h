#pragma once
// Mesh data as records: one block of mesh data (TMD) and one material block of a tool
// object (TMB) holding its primitive blocks. The hardware meshes load into them, and the
// landscape tree and the stripifier pass meshes in TMD records.
// The two data blocks of a TMD come from std::malloc; the record never frees them by itself.
#include <cstdint>
#include <cstdlib>

struct TMD {
  std::uint32_t Type = 0;  // 0 triangle list, 1 triangle strip, 2 triangle fan, 3 line list
  std::uint32_t Vertices = 0;
  std::uint32_t VertexSize = 0;
  std::uint32_t Indices = 0;
  std::uint32_t FVF = 0;  // Direct3D vertex-format flags; 0 = generic vertices
  void* VertexData = nullptr;  // Vertices x VertexSize bytes
  std::uint32_t IndexSize = 2;  // 2 or 4
  void* IndexData = nullptr;  // Indices x IndexSize bytes
  std::uint32_t numDegen = 0;  // degenerate triangles of a strip list; 0 for other types
  TMD* Prev = nullptr;
  TMD* Next = nullptr;

  // Frees both data blocks and clears their pointers.
  void FreeData() {
    std::free(VertexData);
    std::free(IndexData);
    VertexData = nullptr;
    IndexData = nullptr;
  }
};

// A chain of heap records (new) linked through their Prev and Next, oldest first, owned by
// whoever holds it. DeleteAll gives each record to DeleteRecord, found for the record type.
template <typename Record>
struct TRecordChain {
  std::uint32_t Count = 0;
  Record* First = nullptr;
  Record* Last = nullptr;

  void Append(Record* record) {
    record->Prev = Last;
    record->Next = nullptr;
    (Last ? Last->Next : First) = record;
    Last = record;
    ++Count;
  }
  // Deletes every record and empties the chain.
  void DeleteAll() {
    for (Record* p = First; p;) {
      Record* next = p->Next;
      DeleteRecord(p);
      p = next;
    }
    Count = 0;
    First = Last = nullptr;
  }
};

// A TMD goes with its data.
inline void DeleteRecord(TMD* record) {
  record->FreeData();
  delete record;
}
using TMDList = TRecordChain<TMD>;

// One material block of a tool object: the material header as stored in the model file
// and its primitive blocks. The header words have no meaning to the loader; they are
// kept unchanged for the code that reads the records.
struct TMB {
  TMB() = default;
  ~TMB();  // frees the names and every TMD with its data
  TMB(const TMB&) = delete;
  TMB& operator=(const TMB&) = delete;

  char* Name = nullptr;  // the material file name as stored (new[])
  std::uint32_t HeaderWord = 0;
  float Ambient[3] = {};
  float Diffuse[3] = {};
  std::uint32_t HeaderWords[3] = {};
  float ExtraValues[3] = {};  // read from version 106 blocks; older ones hold none
  std::uint32_t LastHeaderWord = 0;
  std::uint32_t Textures = 0;  // at most 8
  char** TexNames = nullptr;   // Textures names as stored (new[] each, and the array)
  std::uint32_t TexSets = 0;   // UV sets before version 106, else the last TMD format's sets
  TMDList Primitives;
  TMB* Prev = nullptr;
  TMB* Next = nullptr;
};

inline TMB::~TMB() {
  delete[] Name;
  if (TexNames)
    for (std::uint32_t i = 0; i < Textures; ++i) delete[] TexNames[i];
  delete[] TexNames;
  Primitives.DeleteAll();
}

inline void DeleteRecord(TMB* record) { delete record; }
// The material blocks of a tool object, oldest first.
using TMBList = TRecordChain<TMB>;
