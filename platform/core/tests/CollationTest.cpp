// Texts in the order of the user's language: the comparison calls, the sort keys that must agree
// with them, and which environment variable names the language.

#include "platform/core/collation.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

std::string Joined(const Texts& texts) {
  std::string joined;
  for (const std::u16string& text : texts) {
    if (!joined.empty()) joined += " | ";
    for (const char16_t c : text) {
      if (c < 0x80) joined += static_cast<char>(c);
      else if (c < 0x800) joined += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
      else joined += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return joined;
}

// Names of customers and towns as a German batch holds them, none equal to another but for case.
const Texts kWords = {u"Zoë", u"Übersee", u"Straßenbau", u"Ärztehaus", u"Öztürk", u"Saarbrücken", u"Österreich/Graz",
                      u"Strasse", u"Zoe", u"Ober", u"apfel", u"Arzt"};

// What memcmp of two keys says, as the comparison's answer.
int KeyOrder(const std::string& a, const std::string& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  const int sign = order ? order : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  return sign < 0 ? CSTR_LESS_THAN : sign > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

}  // namespace

TEST(Collation, WordsSortAsTheUsersLanguageSortsThem) {
  const Texts common = {u"apfel", u"Arzt", u"Ärztehaus", u"Ober", u"Österreich/Graz", u"Öztürk", u"Saarbrücken",
                        u"Strasse", u"Straßenbau", u"Übersee", u"Zoe", u"Zoë"};
  struct Case {
    const char* lcAll;
    const char* lcCollate;
    const char* lang;
    Texts sorted;
  } cases[] = {
      // German: umlauts with their vowels, ß as ss, an accent only between words otherwise equal.
      {nullptr, nullptr, "de_DE.UTF-8", common},
      {nullptr, nullptr, "en_US.UTF-8", common},
      // No language, or one without data of its own: the common order, never the code points'.
      {nullptr, nullptr, "C", common},
      {nullptr, nullptr, nullptr, common},
      {nullptr, nullptr, "xx_YY.UTF-8", common},
      // Swedish puts Ä and Ö after Z, and Ü with Y.
      {nullptr, nullptr, "sv_SE.UTF-8",
       {u"apfel", u"Arzt", u"Ober", u"Saarbrücken", u"Strasse", u"Straßenbau", u"Übersee", u"Zoe", u"Zoë", u"Ärztehaus",
        u"Österreich/Graz", u"Öztürk"}},
      // LC_COLLATE decides over LANG, LC_ALL over both.
      {nullptr, "sv_SE.UTF-8", "de_DE.UTF-8", {}},
      {"de_DE.UTF-8", "sv_SE.UTF-8", "sv_SE.UTF-8", common},
  };
  cases[6].sorted = cases[5].sorted;
  for (const Case& c : cases) {
    ScopedEnvironment all("LC_ALL", c.lcAll);
    ScopedEnvironment collate("LC_COLLATE", c.lcCollate);
    ScopedEnvironment lang("LANG", c.lang);
    const std::string what = std::string(c.lcAll ? c.lcAll : "-") + "/" + (c.lcCollate ? c.lcCollate : "-") + "/" +
                             (c.lang ? c.lang : "-");
    Texts byCompare = kWords;
    std::sort(byCompare.begin(), byCompare.end(), [](const auto& a, const auto& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(Joined(byCompare), Joined(c.sorted)) << what;

    // Keys made once put the texts in the same order.
    const collation::SortKeys keys;
    std::vector<std::pair<std::string, std::u16string>> keyed;
    for (const std::u16string& word : kWords) {
      std::string key;
      const size_t length = keys.Append(word, key);
      EXPECT_EQ(length, key.size());
      keyed.emplace_back(key, word);
    }
    std::sort(keyed.begin(), keyed.end());
    Texts byKey;
    for (const auto& pair : keyed) byKey.push_back(pair.second);
    EXPECT_EQ(Joined(byKey), Joined(c.sorted)) << what << ", by sort keys";
  }
}

TEST(Collation, CaseAndAccentsCountAsTheFlagsSay) {
  ScopedEnvironment all("LC_ALL", "de_DE.UTF-8");
  struct Case {
    const char* what;
    DWORD flags;
    const char16_t* first;
    int firstLength;
    const char16_t* second;
    int expected;
  } cases[] = {
      // ß sorts as ss, right after it where the texts are otherwise equal.
      {"ß as ss, without regard to case", NORM_IGNORECASE, u"straße", -1, u"STRASSEN", CSTR_LESS_THAN},
      {"ß as ss, and after it", NORM_IGNORECASE, u"Straße", -1, u"strasse", CSTR_GREATER_THAN},
      {"an umlaut in either case", NORM_IGNORECASE, u"Ärger", -1, u"äRGER", CSTR_EQUAL},
      {"an accent still counts", NORM_IGNORECASE, u"Zoë", -1, u"zoe", CSTR_GREATER_THAN},
      {"unless ignored", NORM_IGNORECASE | NORM_IGNORENONSPACE, u"Zoë", -1, u"zoe", CSTR_EQUAL},
      {"ignoring accents, case still counts", NORM_IGNORENONSPACE, u"Zoë", -1, u"zoe", CSTR_GREATER_THAN},
      {"with case, small letters first", 0, u"apfel", -1, u"Apfel", CSTR_LESS_THAN},
      {"case only decides between texts otherwise equal", 0, u"Apfel", -1, u"apfelbaum", CSTR_LESS_THAN},
      {"a length cuts the text", NORM_IGNORECASE, u"abcdef", 3, u"ABC", CSTR_EQUAL},
      {"a shorter text that starts a longer one", NORM_IGNORECASE, u"Fall", -1, u"fallarchiv", CSTR_LESS_THAN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.first, c.firstLength, c.second, -1), c.expected) << c.what;
    // The keys of the same locale and flags agree.
    const collation::SortKeys keys(LOCALE_USER_DEFAULT, c.flags);
    std::string first, second;
    keys.Append(c.firstLength < 0 ? std::u16string_view(c.first) : std::u16string_view(c.first, c.firstLength), first);
    keys.Append(c.second, second);
    EXPECT_EQ(KeyOrder(first, second), c.expected) << c.what << ", by sort keys";
  }
  // A locale named by its identifier, whatever the user's: Swedish.
  EXPECT_EQ(CompareStringW(0x041D, 0, u"Ärztehaus", -1, u"Zoe", -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareStringW(LOCALE_INVARIANT, 0, u"Ärztehaus", -1, u"Zoe", -1), CSTR_LESS_THAN);

  EXPECT_LT(lstrcmpW(u"apfel", u"Apfel"), 0);
  EXPECT_EQ(lstrcmpiW(u"apfel", u"Apfel"), 0);
  EXPECT_LT(lstrcmpiW(nullptr, u""), 0) << "a null text comes first";
  EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);

  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x10000000, u"a", -1, u"b", -1), 0) << "an unknown flag";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"b", -1), 0) << "a null text";
}
