/*
 * Turns a password into a salted PBKDF2-HMAC-SHA-256 record, and checks a password against either
 * such a record or a 32-digit hexadecimal MD5 digest of the user's name followed by the password.
 * Hashing draws a random salt, derives 32 bytes, and writes the prefix, iteration count, hex salt
 * and hex hash joined by '$'. Checking splits the record apart, refuses malformed fields or
 * out-of-range counts, derives again with the stored salt and count, and compares in constant
 * time. Each crypto call goes through a function table looked up once from a dynamically loaded
 * library; when any lookup fails, hashing and checking answer FALSE.
 */
#include "batchstore/users/QVPassword.h"

#include "foundation/util/CDPXMD5Code.h"
#include "platform/core/codepage.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

// OWASP's recommendation for PBKDF2-HMAC-SHA-256 at the time of writing.
constexpr int kIterations = 600000;
// A stored count above this is refused, so that a crafted profile cannot stall a logon.
constexpr long kMaxIterations = 10000000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const char kPrefix[] = "$pbkdf2-sha256$";

// Writes two lowercase digits per byte, high nibble first, so 0xA3 becomes "a3".
std::string Hex(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 15]);
  }
  return text;
}

// Accepts either letter case. An odd length or any non-hex character answers FALSE, and `bytes`
// may then hold only part of the input.
BOOL FromHex(const std::string& text, std::vector<unsigned char>& bytes) {
  auto nibble = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  if (text.size() % 2) return FALSE;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]), low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return FALSE;
    bytes.push_back(static_cast<unsigned char>(high << 4 | low));
  }
  return TRUE;
}

// The crypto library is loaded the first time a password is hashed or checked, so that programs
// that never log a user on start without it.
struct Crypto {
  decltype(&PKCS5_PBKDF2_HMAC) deriveKey {};
  decltype(&EVP_sha256) sha256 {};
  decltype(&CRYPTO_memcmp) compare {};
  decltype(&RAND_bytes) randomBytes {};
};

const Crypto* LoadCrypto() {
  // The lambda runs once, at first use. A failed dlopen or dlsym leaves null pointers, so every
  // later call again answers nullptr without retrying.
  static const Crypto crypto = [] {
    Crypto c;
    void* library = dlopen(QV_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return c;
    c.deriveKey = reinterpret_cast<decltype(c.deriveKey)>(dlsym(library, "PKCS5_PBKDF2_HMAC"));
    c.sha256 = reinterpret_cast<decltype(c.sha256)>(dlsym(library, "EVP_sha256"));
    c.compare = reinterpret_cast<decltype(c.compare)>(dlsym(library, "CRYPTO_memcmp"));
    c.randomBytes = reinterpret_cast<decltype(c.randomBytes)>(dlsym(library, "RAND_bytes"));
    return c;
  }();
  return crypto.deriveKey && crypto.sha256 && crypto.compare && crypto.randomBytes ? &crypto : nullptr;
}

// `hash` must hold kHashBytes. PKCS5_PBKDF2_HMAC answers 1 on success, and a missing library
// counts as failure.
BOOL Derive(const std::string& password, const unsigned char* salt, int saltBytes, int iterations,
            unsigned char* hash) {
  const Crypto* crypto = LoadCrypto();
  return crypto && crypto->deriveKey(password.data(), static_cast<int>(password.size()), salt, saltBytes, iterations,
                                     crypto->sha256(), kHashBytes, hash) == 1;
}

// CRYPTO_memcmp answers 0 for equal bytes, taking time that does not depend on where they differ.
BOOL Same(const void* a, const void* b, size_t count) {
  const Crypto* crypto = LoadCrypto();
  return crypto && crypto->compare(a, b, count) == 0;
}

BOOL CheckHash(const std::string& stored, const std::string& password) {
  // "$pbkdf2-sha256$" iterations "$" salt "$" hash
  const size_t countEnd = stored.find('$', sizeof(kPrefix) - 1);
  if (countEnd == std::string::npos) return FALSE;
  const size_t saltEnd = stored.find('$', countEnd + 1);
  if (saltEnd == std::string::npos) return FALSE;
  const std::string count = stored.substr(sizeof(kPrefix) - 1, countEnd - (sizeof(kPrefix) - 1));
  // A limit of eight digits keeps std::stol far from overflow. Its largest value, 99,999,999, is
  // still above kMaxIterations, which the next check refuses.
  if (count.empty() || count.size() > 8 || count.find_first_not_of("0123456789") != std::string::npos) return FALSE;
  const long iterations = std::stol(count);
  std::vector<unsigned char> salt, expected;
  // An empty salt is refused, and the stored hash must decode to exactly 32 bytes, which means 64
  // hex digits.
  if (iterations < 1 || iterations > kMaxIterations || !FromHex(stored.substr(countEnd + 1, saltEnd - countEnd - 1), salt) ||
      salt.empty() || !FromHex(stored.substr(saltEnd + 1), expected) || expected.size() != kHashBytes)
    return FALSE;
  unsigned char hash[kHashBytes];
  return Derive(password, salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations), hash) &&
         Same(hash, expected.data(), kHashBytes);
}

}  // namespace

BOOL QVHashPassword(LPCWSTR password, CString& stored) {
  unsigned char salt[kSaltBytes], hash[kHashBytes];
  const Crypto* crypto = LoadCrypto();
  // RAND_bytes answers 1 on success; without a salt no record is written.
  if (!crypto || crypto->randomBytes(salt, kSaltBytes) != 1) return FALSE;
  // A null password is hashed as the empty string.
  if (!Derive(CString(password ? password : u"").ToUtf8(), salt, kSaltBytes, kIterations, hash)) return FALSE;
  stored = CString::FromUtf8(kPrefix + std::to_string(kIterations) + "$" + Hex(salt, kSaltBytes) + "$" +
                             Hex(hash, kHashBytes));
  return TRUE;
}

BOOL QVCheckPassword(LPCWSTR name, LPCWSTR password, const CString& stored) {
  const std::string form = stored.ToUtf8();
  const CString secret(password ? password : u"");
  // rfind at position 0 tests for the prefix; any other record falls through to the MD5 form.
  if (form.rfind(kPrefix, 0) == 0) return CheckHash(form, secret.ToUtf8());
  std::vector<unsigned char> digest;
  // The older form must be exactly 32 hex digits, which decode to 16 bytes.
  if (form.size() != 32 || !FromHex(form, digest)) return FALSE;
  CDPXMD5Code md5;
  if (!md5.ComputeText(CString(name ? name : u"") + secret, CP_UTF8)) return FALSE;
  CString hex;
  md5.GetHexString(hex);
  std::vector<unsigned char> computed;
  // Hexadecimal in either case is the same digest.
  return FromHex(hex.ToUtf8(), computed) && Same(computed.data(), digest.data(), digest.size());
}
