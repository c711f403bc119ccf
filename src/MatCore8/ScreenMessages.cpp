#include "MatCore8/ScreenMessages.h"

#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

#include <cstring>

namespace {

char g_lines[SCREEN_MESSAGE_LINES][SCREEN_MESSAGE_LENGTH + 1];
std::uint32_t g_next = 0;   // slot the next line goes to
std::uint32_t g_count = 0;  // lines held, at most SCREEN_MESSAGE_LINES

}  // namespace

void MatCore::AddScreenMessage(const char* text) {
  ASSERT(text);
  if (!text) return;
  const std::size_t length = std::strlen(text);
  ASSERT(length >= 1 && length <= SCREEN_MESSAGE_LENGTH);
  if (length == 0) return;
  // A longer line is kept cut to the line's room rather than lost.
  const std::size_t kept = length > SCREEN_MESSAGE_LENGTH ? SCREEN_MESSAGE_LENGTH : length;
  std::memcpy(g_lines[g_next], text, kept);
  g_lines[g_next][kept] = '\0';
  g_next = (g_next + 1) % SCREEN_MESSAGE_LINES;
  if (g_count < SCREEN_MESSAGE_LINES) ++g_count;
}

namespace ScreenMessages {

std::uint32_t Count() { return g_count; }

const char* Line(std::uint32_t i) {
  if (i >= g_count) return nullptr;
  const std::uint32_t oldest = (g_next + SCREEN_MESSAGE_LINES - g_count) % SCREEN_MESSAGE_LINES;
  return g_lines[(oldest + i) % SCREEN_MESSAGE_LINES];
}

void Clear() {
  g_next = 0;
  g_count = 0;
}

}  // namespace ScreenMessages
