/*
 * Creates vertex buffers in groups and recreates them around a device reset. CreateGroup appends
 * one record per entry, holding the creation parameters and the address of the entry in the
 * group's array. The two static callbacks find the live manager through pTheVBManager and walk
 * those records, so the arrays must stay in place while records point into them.
 */
#include "Effects/CVBManager.h"

#include "utility/Assert.h"

#include <new>

CVBManager* pTheVBManager = nullptr;

CVBManager::CVBManager() {
  D3DCore.AddCallback(&lostCallback, D3DCORE_RELEASE, OnDeviceLost);
  D3DCore.AddCallback(&resetCallback, D3DCORE_RESTORE, OnDeviceReset);
  ASSERT(pTheVBManager==NULL);
  pTheVBManager = this;
}

CVBManager::~CVBManager() {
  // The callbacks go first, so that no device event walks the records while they are being freed.
  D3DCore.RemoveCallback(lostCallback);
  D3DCore.RemoveCallback(resetCallback);
  if (pTheVBManager == this) pTheVBManager = nullptr;
  // Only the payloads are freed inside the loop; the list nodes stay until removeAllListElements,
  // so e->next remains readable.
  for (LListElement* e = groups.pHead; e; e = e->next) {
    auto* group = static_cast<VBGroup*>(e->pData);
    for (std::int32_t i = 0; i < group->count; ++i) {
      SafeRelease(&group->buffers[i]);
      RemoveRecord(&group->buffers[i]);
    }
    delete[] group->buffers;
    delete group;
  }
  groups.removeAllListElements();
  for (LListElement* e = buffers.pHead; e; e = e->next) delete static_cast<VBRecord*>(e->pData);
  buffers.removeAllListElements();
}

IDirect3DVertexBuffer8** CVBManager::CreateGroup(std::int32_t count, std::uint32_t length, std::uint32_t usage,
                                                 std::uint32_t fvf, std::uint32_t pool) {
  if (count < 1) return nullptr;
  auto* group = new (std::nothrow) VBGroup;
  if (!group) return nullptr;
  group->buffers = new (std::nothrow) IDirect3DVertexBuffer8*[static_cast<std::size_t>(count)]();
  if (!group->buffers) {
    delete group;
    return nullptr;
  }
  group->count = count;
  // Moving the cursor to the tail makes the insertion an append, which keeps the list in creation
  // order.
  groups.pCurrent = groups.pTail;
  groups.insertAfterCurrent(group);
  for (std::int32_t i = 0; i < count; ++i) {
    auto* record = new (std::nothrow) VBRecord{length, usage, fvf, pool, &group->buffers[i]};
    if (!record) continue;
    buffers.pCurrent = buffers.pTail;
    buffers.insertAfterCurrent(record);
    const HRESULT hr =
        D3DCore.CreateVertexBuffer(length, usage, fvf, static_cast<D3DPOOL>(pool), &group->buffers[i]);
    if (FAILED(hr)) group->buffers[i] = nullptr;
  }
  return group->buffers;
}

// Matches on the address of the group entry, not on the buffer it holds, since that buffer can be
// null or replaced by a reset.
void CVBManager::RemoveRecord(IDirect3DVertexBuffer8** entry) {
  if (!buffers.Empty()) {
    buffers.gotoHead();
    do {
      auto* record = static_cast<VBRecord*>(buffers.getCurrentItem());
      if (record->buffer == entry) {
        buffers.removeCurrent();
        delete record;
        return;
      }
    } while (buffers.gotoNextItem());
  }
  ASSERT(false);
}

const VBRecord* CVBManager::GetRecord(std::uint32_t index) const {
  LListElement* e = buffers.pHead;
  for (std::uint32_t i = 0; e && i < index; ++i) e = e->next;
  return e ? static_cast<const VBRecord*>(e->pData) : nullptr;
}

void CVBManager::OnDeviceLost() {
  if (!pTheVBManager) return;
  for (LListElement* e = pTheVBManager->buffers.pHead; e; e = e->next)
    SafeRelease(static_cast<VBRecord*>(e->pData)->buffer);
}

void CVBManager::OnDeviceReset() {
  if (!pTheVBManager) return;
  for (LListElement* e = pTheVBManager->buffers.pHead; e; e = e->next) {
    const auto* record = static_cast<VBRecord*>(e->pData);
    // A buffer still held (made while the device was away) is not made twice.
    SafeRelease(record->buffer);
    // The new buffer goes into the same array entry, so code that indexes the group finds it
    // without asking again.
    const HRESULT hr = D3DCore.CreateVertexBuffer(record->length, record->usage, record->fvf,
                                                  static_cast<D3DPOOL>(record->pool), record->buffer);
    ASSERT(SUCCEEDED(hr));
    if (FAILED(hr)) *record->buffer = nullptr;
  }
}
