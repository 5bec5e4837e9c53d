#pragma once
// A pattern of a search's query ('*' any run of characters, '?' any one character, every other
// character itself; see Wildcard.h), lower-cased once for all the values it is matched against.
// A value matches exactly where WildcardMatchNoCase would match the same text as UTF-16: '?'
// stands for one UTF-16 code unit, and letters beyond ASCII are lower-cased as FoldLower does.
//
// Internal to the viewer's model. Not shared between threads: matching uses scratch memory of the
// pattern's own.

#include "platform/core/wintypes.h"

#include <string>
#include <string_view>

class CIBSPattern {
public:
  explicit CIBSPattern(LPCWSTR pattern);

  // Whether every text matches: the pattern is one or more stars (the empty pattern matches only
  // the empty text).
  bool MatchesAll() const { return m_bAll; }
  // The longest run of plain ASCII characters the pattern's matches hold, lower-case; empty when
  // it has none.
  const std::string& Literal() const { return m_literal; }

  bool Matches(std::u16string_view text);
  // Text of the index: UTF-8.
  bool Matches(std::string_view text);

private:
  // Where a match decides from the literal's place alone, when the literal stands as ASCII bytes:
  // a pattern of the literal between stars, after them or before them.
  enum Shape { shapeOther, shapeHolds, shapeEnds, shapeStarts };

  // Whether `text`, whose ASCII bytes do not hold the literal, may hold it through characters
  // beyond ASCII.
  bool MayHoldLiteralBeyondAscii(std::string_view text) const;
  // A pattern of ASCII characters against UTF-8 text: each character of the text becomes one
  // byte per UTF-16 unit, which keeps what a pattern character can equal.
  bool MatchesAsUnits(std::string_view text);
  // Any other pattern against text beyond ASCII, decoded to lower-cased UTF-16.
  bool MatchesWide(std::string_view text);

  std::u16string m_wide;
  std::string m_narrow;
  std::string m_literal;
  bool m_bAscii { false };
  bool m_bLiteralOnlyFromAscii { false };
  bool m_bAll { false };
  Shape m_shape { shapeOther };
  std::string m_scratch;
  std::u16string m_scratchWide;
};
