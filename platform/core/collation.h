#pragma once
#pragma GCC visibility push(default)
// Texts compared the way the user's language orders them: German puts "Ärztehaus" among the A's
// and "Straße" right after "Strasse" (ß as ss), Swedish puts "Ä" after "Z". Both the comparison calls and the sort
// keys below follow one order.
//
// The user's locale for ordering is the POSIX one: LC_ALL, then LC_COLLATE, then LANG, the first
// that is set and not empty ("de_DE.UTF-8" orders as German). "C", "POSIX" or nothing set, and a
// language the collation data lacks, order by the common Unicode order, which is already the
// English and the German one. The program's own language (its language file) plays no part: a
// German user may run the program in English and still expect German order, as on the platform,
// where ordering follows the regional settings and not the language of the menus.
//
// Comparisons are thread-safe. A locale's collator is made the first time that locale is asked for
// and kept for the process.

#include "platform/core/wintypes.h"

#include <string>
#include <string_view>

#define LOCALE_INVARIANT 0x007F
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

// Case and accents (marks on letters) count unless these say otherwise; either way they only
// decide between texts whose letters are alike.
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Compares two texts in a locale's order (LOCALE_USER_DEFAULT: the user's; LOCALE_INVARIANT and
// LOCALE_SYSTEM_DEFAULT are served too). A length of -1 means the text ends with a 0. Answers
// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, or 0 (ERROR_INVALID_PARAMETER) for a null text
// or a flag other than the two above.
int CompareStringW(LCID locale, DWORD flags, LPCWSTR first, int firstLength, LPCWSTR second, int secondLength);
// The user's order, case counting only between texts otherwise equal; below 0, 0 or above 0. A null
// text comes before every other.
int lstrcmpW(LPCWSTR first, LPCWSTR second);
// The user's order without regard to case ("ÄRGER" equals "ärger").
int lstrcmpiW(LPCWSTR first, LPCWSTR second);

namespace collation {

// Sort keys: byte strings that compare (as memcmp, a shorter key that starts a longer one first)
// the way CompareStringW compares their texts with the same locale and flags. A caller that puts
// many texts in order makes each text's key once and compares keys, which is much faster than
// comparing texts again and again. Keys hold no 0 byte.
class SortKeys {
public:
  // Takes the locale's collator now; a later change of the environment does not change it.
  explicit SortKeys(LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0);

  // Appends the text's key to `keys`; answers the key's length. May throw std::bad_alloc.
  size_t Append(std::u16string_view text, std::string& keys) const;

private:
  const void* m_collator { nullptr };
};

// The locale whose order LOCALE_USER_DEFAULT stands for, as a POSIX name without code set ("de_DE");
// empty for the common order.
std::string UserCollationLocale();

}  // namespace collation
#pragma GCC visibility pop
