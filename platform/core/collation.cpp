// Ordering by the user's language, on ICU's collators.
//
// ICU rather than the C library's locales: its collation data ship with the library, so the order
// does not depend on which locales the machine has generated (a Debian system often has none but
// C); its strength setting gives a comparison without regard to case directly, where the C library
// knows none; and its sort keys are short (about a byte a letter for Latin texts, against sixteen
// or more from strxfrm) and quick to make, which is what sorting a million rows needs.

#include "platform/core/collation.h"

#include "platform/core/coreinternal.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

struct CloseCollator {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// ICU's name of a POSIX locale: no code set, a script modifier as a script ("sr_RS@latin" is
// "sr_Latn_RS"); empty, the common order, for C and POSIX.
std::string IcuLocaleOf(std::string_view posix) {
  const size_t at = posix.find('@');
  const std::string_view modifier = at == std::string_view::npos ? std::string_view() : posix.substr(at + 1);
  std::string_view base = posix.substr(0, std::min(posix.find('.'), at));
  if (base == "C" || base == "POSIX") return {};
  const char* script = modifier == "latin" ? "Latn" : modifier == "cyrillic" ? "Cyrl" : nullptr;
  if (!script) return std::string(base);
  const size_t country = base.find('_');
  return std::string(base.substr(0, country)) + "_" + script + (country == std::string_view::npos ? "" : std::string(base.substr(country)));
}

// The flags as a collator's strength: the levels that count. Letters first, then accents, then
// case; ignoring accents but not case is the first level with case as a level of its own.
void SetStrength(UCollator* collator, DWORD flags) {
  UErrorCode status = U_ZERO_ERROR;
  const bool noCase = flags & NORM_IGNORECASE, noAccents = flags & NORM_IGNORENONSPACE;
  ucol_setStrength(collator, noAccents ? UCOL_PRIMARY : noCase ? UCOL_SECONDARY : UCOL_TERTIARY);
  if (noAccents && !noCase) ucol_setAttribute(collator, UCOL_CASE_LEVEL, UCOL_ON, &status);
}

// One collator per locale and flags, made once: a collator is set up before it is shared, and ICU's
// comparisons and keys only read it, so threads may use it at once.
const UCollator* CollatorFor(const std::string& locale, DWORD flags) {
  static std::mutex lock;
  static std::map<std::pair<std::string, DWORD>, std::unique_ptr<UCollator, CloseCollator>> collators;
  std::lock_guard guard(lock);
  auto& slot = collators[{locale, flags}];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    // A language ICU lacks gives the common order (a warning, not a failure).
    UCollator* collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      collator = ucol_open("", &status);
    }
    if (U_FAILURE(status) || !collator) throw std::bad_alloc();
    SetStrength(collator, flags);
    slot.reset(collator);
  }
  return slot.get();
}

std::string LocaleOf(LCID locale) {
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0) return collation::UserCollationLocale();
  if (locale == LOCALE_INVARIANT) return {};
  return IcuLocaleOf(qvcore::LocaleNameOfLcid(locale));
}

constexpr DWORD kKnownFlags = NORM_IGNORECASE | NORM_IGNORENONSPACE;

int Compare(DWORD flags, LPCWSTR first, LPCWSTR second) {
  if (!first || !second) return first ? 1 : second ? -1 : 0;
  try {
    return ucol_strcoll(CollatorFor(collation::UserCollationLocale(), flags), first, -1, second, -1);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

std::string collation::UserCollationLocale() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const std::optional<std::string> value = qvcore::ReadEnvironment(variable);
    if (value && !value->empty()) return IcuLocaleOf(*value);
  }
  return {};
}

int CompareStringW(LCID locale, DWORD flags, LPCWSTR first, int firstLength, LPCWSTR second, int secondLength) {
  if (!first || !second || (flags & ~kKnownFlags) || firstLength < -1 || secondLength < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    const UCollationResult order = ucol_strcoll(CollatorFor(LocaleOf(locale), flags), first, firstLength, second, secondLength);
    return order == UCOL_LESS ? CSTR_LESS_THAN : order == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

int lstrcmpW(LPCWSTR first, LPCWSTR second) { return Compare(0, first, second); }

int lstrcmpiW(LPCWSTR first, LPCWSTR second) { return Compare(NORM_IGNORECASE, first, second); }

collation::SortKeys::SortKeys(LCID locale, DWORD flags) : m_collator(CollatorFor(LocaleOf(locale), flags & kKnownFlags)) {}

size_t collation::SortKeys::Append(std::u16string_view text, std::string& keys) const {
  const auto* collator = static_cast<const UCollator*>(m_collator);
  const size_t start = keys.size();
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  // Most keys are shorter than their text's bytes; the rare longer one is made again in room enough.
  size_t room = text.size() * 2 + 16;
  for (;;) {
    keys.resize(start + room);
    const int32_t made = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<uint8_t*>(keys.data() + start),
                                         static_cast<int32_t>(std::min<size_t>(room, INT32_MAX)));
    // The length counts the key's closing 0, which is left off.
    if (made > 0 && static_cast<size_t>(made) <= room) {
      keys.resize(start + static_cast<size_t>(made) - 1);
      return static_cast<size_t>(made) - 1;
    }
    if (made <= 0) {
      keys.resize(start);
      return 0;
    }
    room = static_cast<size_t>(made);
  }
}
