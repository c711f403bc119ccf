#pragma once
// The one way the program opens a file on the host: without blocking, and kept only when it
// is a regular file. A named pipe in a file's place would otherwise hold the open (a read
// open waits for a writer, a write open for a reader) for good, deaf to SIGTERM; a device
// would hand over endless or no data.
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace platform {

// open(2) flags and mode; the descriptor is blocking again once kept. -1 with errno set
// otherwise: EISDIR for a folder, ENXIO for anything else that is no regular file.
int openRegularFile(const std::string& hostPath, int flags, mode_t mode = 0644);

// fopen's modes "r", "w", "a" (with "b" and "+"), through openRegularFile; null with errno set.
std::FILE* openRegularStream(const std::string& hostPath, const char* mode);

}  // namespace platform
