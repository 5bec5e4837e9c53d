/*
 * Checks the header's rules in one pass: the place and count of '@' first, then each byte against
 * controls and the refused characters; bytes above 0x7F pass, so UTF-8 letters stay.
 */
#include "platform/mapi/MailAddressCheck.h"

bool IsMailAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos || address.front() == '-') return false;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
    if (std::string_view("<>()[]\\\",;:?").find(c) != std::string_view::npos) return false;
  }
  return true;
}
