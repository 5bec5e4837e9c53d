#include "viewer/model/CIBSPattern.h"

#include "platform/core/CString.h"
#include "viewer/model/CIBSIndexText.h"
#include "viewer/model/LineScan.h"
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

// Whether `text` ends with `literal` (lower-case ASCII), ASCII letters of either case taken as the same.
bool EndsWithNoCase(std::string_view text, std::string_view literal) {
  if (literal.size() > text.size()) return false;
  return std::equal(literal.begin(), literal.end(), text.end() - static_cast<ptrdiff_t>(literal.size()), [](char want, char ch) {
    return want == (ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch);
  });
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
  // Stars, the literal, stars; or the literal with stars on one side only.
  if (!m_literal.empty()) {
    const size_t head = m_wide.find_first_not_of(u'*');
    const size_t tail = m_wide.find_last_not_of(u'*');
    const std::u16string_view inner = std::u16string_view(m_wide).substr(head, tail + 1 - head);
    if (inner.size() == m_literal.size() && inner.find_first_of(u"*?") == std::u16string_view::npos) {
      const bool starFirst = head > 0;
      const bool starLast = tail + 1 < m_wide.size();
      m_shape = starFirst && starLast ? shapeHolds : starLast ? shapeStarts : starFirst ? shapeEnds : shapeOther;
    }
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
  if (!m_literal.empty()) {
    // The literal as ASCII bytes of the text stands among its units as it is: a pattern that asks
    // only for the literal somewhere, at the start or at the end matches then. Without them a match
    // needs a character beyond ASCII that lower-cases to one of the literal's.
    const size_t at = LineScan::FindNoCase(text, m_literal);
    if (at != std::string_view::npos) {
      if (m_shape == shapeHolds || (m_shape == shapeStarts && at == 0) || (m_shape == shapeEnds && EndsWithNoCase(text, m_literal)))
        return true;
    } else if (!MayHoldLiteralBeyondAscii(text)) {
      return false;
    }
  }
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
bool CIBSPattern::MayHoldLiteralBeyondAscii(std::string_view text) const {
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
