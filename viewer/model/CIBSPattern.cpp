#include "viewer/model/CIBSPattern.h"

#include "platform/core/CString.h"
#include "viewer/model/ByteWords.h"
#include "viewer/model/CIBSIndexText.h"
#include "viewer/model/Wildcard.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace {

// Lower case as FoldLower gives it, for every UTF-16 unit, and what a search asks of it for every
// character it reads: which characters beyond ASCII lower-case to ASCII ones (such as the Kelvin
// sign to 'k'), which ASCII characters they become, and the bytes whose characters must be
// decoded to be lower-cased: the lead bytes of those characters, and every byte that does not
// begin a well-formed character of two or three bytes of its own range. Made once.
struct CaseTable {
  std::unique_ptr<char16_t[]> lower { new char16_t[0x10000] };
  std::array<bool, 128> asciiTargets {};
  std::array<bool, 256> decoded {};
};

const CaseTable& Cases() {
  static const CaseTable table = [] {
    CaseTable made;
    for (char32_t ch = 0; ch <= 0xFFFF; ++ch) {
      const char16_t lower = FoldLower(static_cast<char16_t>(ch));
      made.lower[ch] = lower;
      if (ch < 0x80 || lower >= 0x80) continue;
      made.asciiTargets[lower] = true;
      made.decoded[ch < 0x800 ? 0xC0 | (ch >> 6) : 0xE0 | (ch >> 12)] = true;
    }
    // Continuation bytes, and leads whose forms can be overlong or beyond the 16 bits of a unit.
    for (int byte = 0x80; byte <= 0xC1; ++byte) made.decoded[byte] = true;
    made.decoded[0xE0] = true;
    for (int byte = 0xF0; byte <= 0xFF; ++byte) made.decoded[byte] = true;
    return made;
  }();
  return table;
}

// Whether text holds `literal` (lower-case ASCII) without regard to the case of ASCII letters.
bool ContainsNoCase(std::string_view text, const std::string& literal) {
  const size_t m = literal.size();
  if (m > text.size()) return false;
  const auto first = static_cast<unsigned char>(literal[0]);
  // A letter's two cases differ only in 0x20: with that bit set both read as the lower one.
  const uint64_t fold = first >= 'a' && first <= 'z' ? 0x2020202020202020ull : 0;
  const uint64_t pattern = 0x0101010101010101ull * first;
  const auto matchesAt = [&](size_t at) {
    for (size_t k = 1; k < m; ++k) {
      auto ch = static_cast<unsigned char>(text[at + k]);
      if (ch >= 'A' && ch <= 'Z') ch += 32;
      if (ch != static_cast<unsigned char>(literal[k])) return false;
    }
    return true;
  };
  const size_t last = text.size() - m;  // the last place the literal can start
  size_t i = 0;
  for (; i + 8 <= last + 1; i += 8) {
    for (uint64_t mask = ZeroBytes((Load8(text.data() + i) | fold) ^ pattern); mask; mask &= mask - 1) {
      if (matchesAt(i + static_cast<size_t>(std::countr_zero(mask)) / 8)) return true;
    }
  }
  for (; i <= last; ++i) {
    if ((static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(fold)) == first && matchesAt(i)) return true;
  }
  return false;
}

}  // namespace

CIBSPattern::CIBSPattern(LPCWSTR pattern) {
  CString lower(pattern);
  lower.MakeLower();
  m_wide = lower.Str();
  m_narrow = lower.ToUtf8();
  m_bAll = !m_wide.empty() && IsAllWildcards(lower);
  m_bAscii = std::all_of(m_wide.begin(), m_wide.end(), [](char16_t ch) { return ch < 0x80; });
  for (size_t i = 0; i < m_wide.size();) {
    size_t end = i;
    while (end < m_wide.size() && m_wide[end] < 0x80 && m_wide[end] != u'*' && m_wide[end] != u'?') ++end;
    if (end - i > m_literal.size()) m_literal.assign(m_wide.begin() + i, m_wide.begin() + end);
    i = end + 1;
  }
  const CaseTable& cases = Cases();
  m_bLiteralOnlyFromAscii = std::none_of(m_literal.begin(), m_literal.end(),
                                         [&cases](char ch) { return cases.asciiTargets[static_cast<unsigned char>(ch)]; });
}

bool CIBSPattern::Matches(std::u16string_view text) {
  if (m_bAll) return true;
  const char16_t* lower = Cases().lower.get();
  m_scratchWide.assign(text);
  for (char16_t& ch : m_scratchWide) ch = lower[ch];
  return WildcardMatchSpan<char16_t>(m_wide, m_scratchWide);
}

bool CIBSPattern::Matches(std::string_view text) {
  if (m_bAll) return true;
  if (!m_literal.empty() && !MayHoldLiteral(text)) return false;
  if (m_bAscii) return MatchesAsUnits(text);
  // Plain ASCII text is matched byte by byte against the pattern's UTF-8 form, which gives the
  // same answer as matching code units.
  m_scratch.resize(text.size());
  unsigned char high = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    high |= ch;
    m_scratch[i] = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  }
  return high < 0x80 ? WildcardMatchSpan<char>(m_narrow, m_scratch) : MatchesWide(text);
}

// A match holds the literal among its lower-cased units. Only ASCII bytes can make it up, unless
// the literal has a character that one beyond ASCII lower-cases to and the text has such a one.
bool CIBSPattern::MayHoldLiteral(std::string_view text) const {
  if (ContainsNoCase(text, m_literal)) return true;
  if (m_bLiteralOnlyFromAscii) return false;
  const CaseTable& cases = Cases();
  return std::any_of(text.begin(), text.end(), [&cases](char ch) { return cases.decoded[static_cast<unsigned char>(ch)]; });
}

// A character whose lower case is beyond ASCII can only stand where the pattern has '?' or '*':
// it becomes the byte 0x80, which equals no ASCII character; a surrogate pair becomes two. Only
// characters that may lower-case to ASCII, or that are not well-formed, are decoded, the way
// MatchesWide decodes them.
bool CIBSPattern::MatchesAsUnits(std::string_view text) {
  const CaseTable& cases = Cases();
  m_scratch.resize(text.size());
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      m_scratch[units++] = static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead);
      ++i;
      continue;
    }
    const size_t length = lead < 0xE0 ? 2 : 3;
    if (!cases.decoded[lead] && i + length <= text.size()) {
      m_scratch[units++] = static_cast<char>(0x80);
      i += length;
      continue;
    }
    char32_t code = 0;
    i += CIBSIndexText::DecodeChar(text, i, code);
    if (code >= 0x10000 && code <= 0x10FFFF) {
      m_scratch[units++] = static_cast<char>(0x80);
      m_scratch[units++] = static_cast<char>(0x80);
    } else {
      const char16_t lower = code > 0xFFFF ? u'\uFFFD' : cases.lower[code];
      m_scratch[units++] = static_cast<char>(lower < 0x80 ? lower : 0x80);
    }
  }
  return WildcardMatchSpan<char>(m_narrow, std::string_view(m_scratch).substr(0, units));
}

bool CIBSPattern::MatchesWide(std::string_view text) {
  const char16_t* lower = Cases().lower.get();
  m_scratchWide.resize(text.size());
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    i += CIBSIndexText::DecodeChar(text, i, code);
    if (code >= 0x10000 && code <= 0x10FFFF) {
      code -= 0x10000;
      m_scratchWide[units++] = static_cast<char16_t>(0xD800 + (code >> 10));
      m_scratchWide[units++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      m_scratchWide[units++] = lower[code > 0xFFFF ? 0xFFFD : code];
    }
  }
  return WildcardMatchSpan<char16_t>(m_wide, std::u16string_view(m_scratchWide).substr(0, units));
}
