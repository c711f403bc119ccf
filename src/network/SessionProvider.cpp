/*
 * Ties the message bus to the lifetime of the provider base, so the bus outlasts a derived
 * provider's destructor, and copies names into fixed fields.
 */
#include "network/SessionProvider.h"

#include <cstring>

namespace net {

void copyName(char* field, std::size_t fieldSize, const char* text) {
  if (fieldSize == 0) return;
  std::strncpy(field, text ? text : "", fieldSize - 1);
  // strncpy writes no terminator when the text fills the space.
  field[fieldSize - 1] = '\0';
}

void SessionDescription::setName(const char* name) { copyName(m_name, sizeof(m_name), name); }

SessionProvider::SessionProvider() { MessageBus::busInit(BUS_ROWS, BUS_COLUMNS); }

SessionProvider::~SessionProvider() {
  if (m_log) std::fclose(m_log);
  MessageBus::busShutdown();
}

std::uint32_t SessionProvider::selectConnection(const ConnectionEntry&) { return 0; }

}  // namespace net
