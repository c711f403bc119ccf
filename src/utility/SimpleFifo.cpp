/*
 * Queues length-prefixed records in a ring of bytes that create allocates and release frees. push
 * writes at writeIndex and pop reads at readIndex, both wrapping at bufferSize, while d_numItems
 * tells pop whether a record is waiting. There is no locking, so callers on several threads must
 * serialise their calls.
 */
#include "utility/SimpleFifo.h"

#include "utility/Assert.h"

#include <cstddef>
#include <new>

CSimpleFifo::CSimpleFifo() : d_pBuffer(nullptr), bufferSize(0), d_numItems(0), writeIndex(0), readIndex(0) {}

CSimpleFifo::~CSimpleFifo() { release(); }

bool CSimpleFifo::create(std::uint32_t bufferSize) {
  ASSERT(d_pBuffer == NULL);
  ASSERT(bufferSize > 0);
  // An existing buffer is never replaced: call release before creating again.
  if (d_pBuffer || bufferSize == 0) return false;
  d_pBuffer = new (std::nothrow) std::uint8_t[bufferSize];
  ASSERT(d_pBuffer);
  if (!d_pBuffer) return false;
  this->bufferSize = bufferSize;
  return reset();
}

bool CSimpleFifo::reset() {
  ASSERT(d_pBuffer);
  if (!d_pBuffer) return false;
  d_numItems = 0;
  writeIndex = 0;
  readIndex = 0;
  return true;
}

// Needs a buffer: with bufferSize 0 the unsigned result would wrap to a huge number, so push tests
// d_pBuffer first. Example: size 8, writeIndex 6, readIndex 2 leaves 8 - 6 + 2 - 1 = 3.
std::uint32_t CSimpleFifo::freeBytes() const {
  // One byte always stays free so that a full ring never looks empty.
  if (readIndex <= writeIndex) return bufferSize - writeIndex + readIndex - 1;
  return readIndex - writeIndex - 1;
}

bool CSimpleFifo::push(const void* pData, std::uint32_t size) {
  ASSERT(pData);
  ASSERT(size > 0);
  ASSERT(size < 256);
  if (!d_pBuffer || !pData || size == 0 || size >= 256) return false;
  // The extra byte holds the length. Testing before the first put means a refused record leaves
  // the ring untouched.
  if (size + 1 > freeBytes()) return false;
  auto put = [this](std::uint8_t byte) {
    d_pBuffer[writeIndex] = byte;
    if (++writeIndex == bufferSize) writeIndex = 0;
  };
  put(static_cast<std::uint8_t>(size));
  const auto* bytes = static_cast<const std::uint8_t*>(pData);
  for (std::uint32_t i = 0; i < size; ++i) put(bytes[i]);
  ++d_numItems;
  return true;
}

bool CSimpleFifo::pop(void* pData, std::uint32_t* pSize) {
  // The caller's room; a missing size counts as none.
  const std::uint32_t size = pSize ? *pSize : 0;
  ASSERT(pData);
  ASSERT(size > 0);
  if (!pData || !pSize) return false;
  ASSERT(d_numItems > 0);
  if (!d_pBuffer || d_numItems == 0) return false;
  std::uint32_t length = d_pBuffer[readIndex];
  *pSize = length;
  if (size < length) return false;
  // Reading goes through a copy; readIndex moves only once the whole record is out.
  std::uint32_t index = readIndex;
  auto take = [this, &index]() {
    std::uint8_t byte = d_pBuffer[index];
    if (++index == bufferSize) index = 0;
    return byte;
  };
  take();  // the length byte
  auto* out = static_cast<std::uint8_t*>(pData);
  for (std::uint32_t i = 0; i < length; ++i) out[i] = take();
  readIndex = index;
  --d_numItems;
  return true;
}

void CSimpleFifo::release() {
  if (!d_pBuffer) return;
  delete[] d_pBuffer;
  d_pBuffer = nullptr;
  bufferSize = d_numItems = writeIndex = readIndex = 0;
}
