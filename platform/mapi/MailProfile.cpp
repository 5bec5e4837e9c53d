/*
 * Reads one mail program's delivery settings from the registry into a MailProfile. LoadMailProfile
 * opens the Clients key of the local machine and picks the wanted program's subkey, or the default
 * one's. It fills a local copy through the two value readers. The caller's profile is replaced
 * only when the transport is known and, for smtp, a server is given, so a failed load leaves it as
 * it was.
 */
#include "platform/mapi/MailProfile.h"

#include "platform/core/CString.h"
#include "platform/core/registry.h"

#include <vector>

namespace qvmapi {
namespace {

constexpr const char16_t* kClientsKey = u"Software\\Clients\\Mail";

// A REG_SZ value as UTF-8; false when it is missing or of another type.
bool ReadText(HKEY key, LPCWSTR name, std::string& out) {
  DWORD type = 0;
  DWORD size = 0;
  // The first query passes no buffer and only learns the value's type and its size in bytes.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  // The size counts bytes and may lack the closing zero, so one more zeroed WCHAR always ends the
  // text.
  std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS)
    return false;
  out = CString(buffer.data()).ToUtf8();
  return true;
}

bool ReadDword(HKEY key, LPCWSTR name, DWORD& out) {
  DWORD type = 0;
  DWORD size = sizeof(out);
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&out), &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

}  // namespace

bool LoadMailProfile(const std::string& wanted, MailProfile& profile) {
  HKEY clients = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClientsKey, 0, KEY_READ, &clients) != ERROR_SUCCESS) return false;
  std::string name = wanted;
  HKEY key = nullptr;
  // An empty `wanted` falls back to the key's default value (a null name); an empty default fails
  // the load too.
  const bool found = (!name.empty() || ReadText(clients, nullptr, name)) && !name.empty() &&
                     RegOpenKeyExW(clients, CString::FromUtf8(name), 0, KEY_READ, &key) == ERROR_SUCCESS;
  RegCloseKey(clients);
  if (!found) return false;

  MailProfile read;
  read.name = name;
  std::string transport;
  // A missing Transport leaves the text empty, which matches no kind and makes the load fail
  // below.
  ReadText(key, u"Transport", transport);
  const CString kind = CString::FromUtf8(transport);
  bool known = true;
  if (kind.CompareNoCase(u"smtp") == 0)
    read.transport = Transport::Smtp;
  else if (kind.CompareNoCase(u"sendmail") == 0)
    read.transport = Transport::Sendmail;
  else if (kind.CompareNoCase(u"desktop") == 0)
    read.transport = Transport::Desktop;
  else
    known = false;
  ReadText(key, u"Server", read.server);
  DWORD tls = 0;
  read.requireTls = ReadDword(key, u"RequireTLS", tls) && tls != 0;
  DWORD clearText = 0;
  read.allowClearTextPassword = ReadDword(key, u"AllowClearTextPassword", clearText) && clearText != 0;
  ReadText(key, u"User", read.user);
  ReadText(key, u"Password", read.password);
  ReadText(key, u"From", read.from);
  // An empty Sendmail value keeps the default program path of MailProfile.
  if (std::string program; ReadText(key, u"Sendmail", program) && !program.empty()) read.sendmail = program;
  RegCloseKey(key);
  if (!known || (read.transport == Transport::Smtp && read.server.empty())) return false;
  profile = std::move(read);
  return true;
}

}  // namespace qvmapi
