#pragma once
// A read-only view of an open file in memory, for a large file read again and again in small
// pieces (the pack file): a copy out of the view needs no system call, where each read of the
// handle is one. The view holds the file's first `size` bytes as they are on the disk.
#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <cstdint>

namespace platform {

struct FileView {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

// Maps the first `size` bytes of a file opened for reading; false (and an empty view) when
// the handle is no open file, the size is zero or the system refuses.
bool mapFileView(HANDLE file, std::size_t size, FileView* view);
void unmapFileView(FileView* view);

// Copies count bytes from offset on (inside the view). False when a page is gone: the file was
// cut shorter than the view since it was mapped. The bytes before the missing page may have
// been copied; the caller then reads the handle as it would have without the view. (Past a
// cut inside a page, up to the page's end, the system shows zeros rather than no page.)
bool copyFromFileView(const FileView& view, std::size_t offset, void* out, std::size_t count);

}  // namespace platform
