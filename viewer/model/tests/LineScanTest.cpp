// The scans a search makes of every line against a byte-by-byte reading: random lines of
// delimiters, letters of both cases and bytes beyond ASCII, long enough to cross several blocks of
// the fast scans and to end inside one.

#include "viewer/model/LineScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Builds a text of 0 to most bytes, so empty texts occur too. The semicolon is listed twice,
// making about one byte in seven a delimiter, and both letter cases and bytes beyond ASCII are
// mixed in.
std::string RandomText(std::mt19937& random, size_t most) {
  static const char kBytes[] = {';', ';', 'u', 'U', 'n', 'N', 'g', 'G', 'x', ' ', '\xC3', '\xBC', '\x80', 'z'};
  std::string text(random() % (most + 1), ' ');
  for (char& ch : text) ch = kBytes[random() % sizeof kBytes];
  return text;
}

TEST(LineScan, DelimitersAsCountedOneByOne) {
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    const std::string line = RandomText(random, 160);
    std::vector<uint32_t> wanted;
    // The ordinals rise strictly from 1..4 and stay below 80. Odd rounds step by 1 or 2 and even
    // rounds by up to 12, so both dense and sparse requests are tried.
    for (uint32_t number = 1 + random() % 4; number < 80; number += 1 + random() % (round % 2 ? 2 : 12)) wanted.push_back(number);
    std::vector<uint32_t> at(wanted.size(), 0);
    const size_t found = LineScan::FindDelimiters(line, ';', wanted.data(), wanted.size(), at.data());

    size_t seen = 0;
    std::vector<uint32_t> expectedAt;
    // Counting stops at the last wanted ordinal, so the expected count is capped there. For
    // example, ";;;" with wanted {2,5} gives seen 3 and expectedAt {1}.
    for (size_t i = 0; i < line.size() && seen < wanted.back(); ++i) {
      if (line[i] != ';') continue;
      ++seen;
      if (seen == wanted[expectedAt.size()]) expectedAt.push_back(static_cast<uint32_t>(i));
    }
    ASSERT_EQ(found, seen) << "line \"" << line << "\"";
    // Only the positions of ordinals the line actually reaches are compared; the remaining slots
    // are dropped.
    at.resize(expectedAt.size());
    ASSERT_EQ(at, expectedAt) << "line \"" << line << "\"";
  }
}

TEST(LineScan, PlainTextFoundFirstWithoutRegardToAsciiCase) {
  std::mt19937 random(12);
  const char* const kLiterals[] = {"u", "ung", "n;g", "gx", "ung ung", "\xC3\xBC" "n", "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"};
  for (int round = 0; round < 20000; ++round) {
    const std::string text = RandomText(random, 120);
    const std::string literal = kLiterals[random() % std::size(kLiterals)];
    size_t expected = std::string::npos;
    // The reference lowers only A-Z in the text, so bytes beyond ASCII must match exactly. It
    // returns the first match, or npos when the literal is longer than the text.
    for (size_t at = 0; at + literal.size() <= text.size() && expected == std::string::npos; ++at) {
      bool same = true;
      for (size_t k = 0; k < literal.size() && same; ++k) {
        char ch = text[at + k];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        same = ch == literal[k];
      }
      if (same) expected = at;
    }
    ASSERT_EQ(LineScan::FindNoCase(text, literal), expected) << "text \"" << text << "\" literal \"" << literal << "\"";
  }
}

}  // namespace
