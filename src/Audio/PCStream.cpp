#include "Audio/PCStream.h"

#include "utility/Assert.h"

#include <cstdio>

CPCStream::CPCStream(std::int32_t id, const char* fileName, bool loop) : m_id(id), m_loop(loop) {
  ASSERTMSG(fileName, "pFilename");
  if (fileName) std::snprintf(m_pFilename, sizeof m_pFilename, "%s", fileName);
}
