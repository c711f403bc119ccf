/*
 * Builds the escaped copy byte by byte; going through unsigned char keeps the digit indexes in 0
 * to 15, so 0xA4 gives \xA4.
 */
#include "platform/crt/PrintableText.h"

std::string printableText(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\r' || byte == '\t') {
      out += c;
    } else {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    }
  }
  return out;
}
