#pragma once
// Index-data helpers for mesh records: width changes, vertex renumbering and the radix
// sort the edge matching uses.
#include <cstddef>
#include <cstdint>

struct TMD;

// 16-bit index data becomes 32-bit; 32-bit data is left alone.
void indicesTo32(TMD& mesh);
// 32-bit index data becomes 16-bit when every index fits in 16 bits (true); otherwise
// the record is left unchanged (false). 16-bit data is left alone (true).
bool indicesTo16(TMD& mesh);
// Renumbers the vertices in order of first use in the index data and rebuilds the vertex
// data in that order. Unused vertices are dropped; the slots after the last used vertex
// are zeroed (Vertices keeps its value). Indices must be below Vertices.
void reorderVertices(TMD& mesh);

// Stable least-significant-byte-first radix sort of count records of recordSize bytes on
// the keyBytes bytes at keyOffset (a little-endian unsigned key). records and the result
// are std::malloc blocks: the block holding the result is returned and the other freed.
void* radixSortRecords(void* records, std::size_t recordSize, std::size_t count, std::size_t keyOffset,
                       std::size_t keyBytes);
