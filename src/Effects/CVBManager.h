#pragma once
// Keeps how each vertex buffer of the effect system was made, so that the buffers can be
// released when the device is lost and made again, into the same pointers, after the
// reset. Buffers live in groups: arrays of buffer pointers, each entry with one record.
//
//   IDirect3DVertexBuffer8** group = pTheVBManager->CreateGroup(4, 24 * 600, usage, 0x142, D3DPOOL_DEFAULT);
#include "D3DCore8/D3DCore.h"
#include "utility/LList.h"

#include <cstdint>

struct VBRecord {
  std::uint32_t length = 0;  // bytes
  std::uint32_t usage = 0;
  std::uint32_t fvf = 0;
  std::uint32_t pool = 0;
  IDirect3DVertexBuffer8** buffer = nullptr;  // the group entry that holds the buffer
};

struct VBGroup {
  IDirect3DVertexBuffer8** buffers = nullptr;  // owned
  std::int32_t count = 0;
};

class CVBManager {
 public:
  CVBManager();
  ~CVBManager();
  CVBManager(const CVBManager&) = delete;
  CVBManager& operator=(const CVBManager&) = delete;

  // A group of `count` buffers made alike, each recorded; an entry whose buffer cannot be
  // made is null and still recorded (the next reset tries again). Null for a count below 1.
  IDirect3DVertexBuffer8** CreateGroup(std::int32_t count, std::uint32_t length, std::uint32_t usage,
                                       std::uint32_t fvf, std::uint32_t pool);
  // Unlinks and frees the record of that entry; reported when there is none.
  void RemoveRecord(IDirect3DVertexBuffer8** entry);

  // Device lost (before the reset): every recorded buffer released, its pointer null.
  static void OnDeviceLost();
  // After a successful reset: every recorded buffer made again into its pointer.
  static void OnDeviceReset();

  std::uint32_t RecordCount() const { return buffers.getNumItems(); }
  std::uint32_t GroupCount() const { return groups.getNumItems(); }
  const VBRecord* GetRecord(std::uint32_t index) const;

 private:
  D3DCoreHandle lostCallback;
  D3DCoreHandle resetCallback;
  LList buffers;  // VBRecord*
  LList groups;   // VBGroup*
};

extern CVBManager* pTheVBManager;
