#pragma once
// First-in first-out queue of records of 1 to 255 bytes in one fixed ring buffer:
// nothing is allocated after create. Each record is stored as a length byte and its data.
#include <cstdint>

class CSimpleFifo {
 public:
  CSimpleFifo();
  ~CSimpleFifo();
  CSimpleFifo(const CSimpleFifo&) = delete;
  CSimpleFifo& operator=(const CSimpleFifo&) = delete;

  bool create(std::uint32_t bufferSize);
  bool reset();
  // Appends a record of size bytes (1..255); false when it does not fit.
  bool push(const void* pData, std::uint32_t size);
  // Removes the oldest record into pData. *size is the room on entry and the record's
  // length on return; with too little room the record stays and false is returned.
  bool pop(void* pData, std::uint32_t* size);
  void release();

  std::uint32_t getNumItems() const { return d_numItems; }

 private:
  std::uint32_t freeBytes() const;

  std::uint8_t* d_pBuffer;
  std::uint32_t bufferSize;
  std::uint32_t d_numItems;
  std::uint32_t writeIndex;
  std::uint32_t readIndex;
};
