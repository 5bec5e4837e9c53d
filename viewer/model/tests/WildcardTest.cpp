#include "viewer/model/CIBSPattern.h"
#include "viewer/model/Wildcard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

TEST(Wildcard, MatchesWithoutRegardToCase) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    bool match;
  };
  const Case cases[] = {
      {u"a*c", u"ABC", true},
      {u"a*c", u"ac", true},
      {u"a*c", u"abd", false},
      {u"?", u"", false},
      {u"?", u"x", true},
      {u"??", u"x", false},
      {u"abc*", u"abc", true},
      {u"*", u"", true},
      {u"*", u"00012345", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"***", u"", true},
      {u"*abc", u"xxABC", true},
      {u"*abc", u"abcx", false},
      {u"*a?c*", u"zzaBcQQ", true},
      {u"0001234?", u"00012345", true},
      {u"0001234?", u"0001234", false},
      {u"*34*", u"00012345", true},
      {u"*b*b*", u"abcb", true},
      {u"*b*b*", u"abc", false},
      // Backtracking past a partial match of the text after a star.
      {u"*aab", u"aaab", true},
      {u"a*b*c", u"axbxbxc", true},
      {u"a*b*c", u"axbxbx", false},
      {u"m\u00fcller*", u"M\u00dcLLER GmbH", true},
      {u"\u00e5lesund", u"\u00c5LESUND", true},
      {u"?\u00f8", u"\u00d8\u00d8", true},
      {u"\u6771\u4eac*", u"\u6771\u4eac\u5546\u4e8b", true},
      {u"ab", u"abc", false},
      {u"abc", u"ab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatchNoCase(c.pattern, c.text) != FALSE, c.match)
        << "pattern \"" << CString(c.pattern) << "\" text \"" << CString(c.text) << "\"";
  }
}

TEST(Wildcard, PlainMatchKeepsCase) {
  EXPECT_FALSE(WildcardMatch(u"a*c", u"ABC"));
  EXPECT_TRUE(WildcardMatch(u"A*C", u"ABC"));
  EXPECT_TRUE(WildcardMatch(nullptr, nullptr));
}

TEST(Wildcard, AllWildcards) {
  EXPECT_TRUE(IsAllWildcards(u""));
  EXPECT_TRUE(IsAllWildcards(nullptr));
  EXPECT_TRUE(IsAllWildcards(u"*"));
  EXPECT_TRUE(IsAllWildcards(u"***"));
  EXPECT_FALSE(IsAllWildcards(u"*?"));
  EXPECT_FALSE(IsAllWildcards(u" *"));
}

// A query's pattern matched against index text (UTF-8) must answer as WildcardMatchNoCase does
// for the same text as UTF-16: random patterns and texts over characters that are hard on a
// faster way, among them letters beyond ASCII in both cases, characters that lower-case to ASCII
// letters (the Kelvin sign, the capital I with a dot), two- and three-byte forms, a pair of
// surrogates, and the wildcards themselves standing in the text.
TEST(Wildcard, QueryPatternAgreesOverIndexText) {
  const char16_t* const kPieces[] = {u"a",      u"k",      u"K",  u"i",      u"I",      u"s",       u"ung", u"GmbH",
                                     u"\u00fc", u"\u00dc", u"\u212a", u"\u0130", u"\u0131", u"\u017f", u"\u00e9", u"\u0105",
                                     u"\u6771", u"\U0001F600", u" ", u"*",  u"?",      u"\u03a3",  u"\u03c3"};
  std::mt19937 random(3);
  const auto make = [&](size_t most) {
    std::u16string text;
    for (size_t n = random() % (most + 1); n > 0; --n) text += kPieces[random() % std::size(kPieces)];
    return text;
  };
  int failures = 0;
  for (int round = 0; round < 4000 && failures < 10; ++round) {
    std::u16string patternText = make(4);
    if (random() % 3 == 0) patternText = u"*" + patternText + u"*";
    CIBSPattern pattern(patternText.c_str());
    for (int t = 0; t < 10; ++t) {
      const std::u16string text = make(12);
      const bool expected = WildcardMatchNoCase(patternText.c_str(), text.c_str()) != FALSE;
      const bool wide = pattern.Matches(std::u16string_view(text));
      const bool narrow = pattern.Matches(std::string_view(CString(text.c_str()).ToUtf8()));
      if (wide == expected && narrow == expected) continue;
      ++failures;
      ADD_FAILURE() << "pattern \"" << CString(patternText.c_str()) << "\" text \"" << CString(text.c_str()) << "\": "
                    << expected << " expected, " << wide << " as UTF-16, " << narrow << " as UTF-8";
    }
  }
}
