#pragma once
// Pages for the benchmarks that read many pages: every one different, so that no reader gains from
// meeting the same page (or the same bytes in the page cache) again. A page is an A4 sheet at 300
// dpi, 1 bit, of typed text as a scanner sees it: lines of words made of letter-sized strokes, a
// heading, paragraphs of different lengths, a few specks of dust. What is on it follows from its
// number alone, so that every run sees the same pages.

#include "platform/imaging/Bitmap.h"

#include <algorithm>
#include <cstdint>

namespace benchpages {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr int kDpi = 300;

// A small generator of its own, so that the pages do not change with the standard library.
class Random {
public:
  explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return static_cast<uint32_t>(m_state >> 16);
  }
  // From `low` to `high`, both included.
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1)); }

private:
  uint64_t m_state;
};

// Writes ink into a white 1-bit page (index 0 black, rows top first, most significant bit first).
class Ink {
public:
  explicit Ink(imaging::Bitmap& page) : m_page(page) {}
  void Box(int left, int top, int width, int height) {
    const int right = std::min(left + width, m_page.width), bottom = std::min(top + height, m_page.height);
    for (int y = std::max(top, 0); y < bottom; ++y) {
      BYTE* row = m_page.bits + static_cast<size_t>(y) * static_cast<size_t>(m_page.bytesPerLine);
      for (int x = std::max(left, 0); x < right; ++x) row[x >> 3] &= static_cast<BYTE>(~(0x80 >> (x & 7)));
    }
  }

private:
  imaging::Bitmap& m_page;
};

// One letter of x-height h at (x, baseline): two to four strokes, some of them ascenders or
// descenders; answers its width.
inline int Letter(Ink& ink, Random& random, int x, int baseline, int h) {
  const int width = random.Between(h * 6 / 10, h);
  const int stroke = std::max(2, h / 7);
  const int strokes = random.Between(2, 4);
  for (int s = 0; s < strokes; ++s) {
    switch (random.Between(0, 5)) {
    case 0: ink.Box(x, baseline - h, stroke, h); break;                               // left stem
    case 1: ink.Box(x + width - stroke, baseline - h, stroke, h); break;             // right stem
    case 2: ink.Box(x, baseline - h, width, stroke); break;                          // top bar
    case 3: ink.Box(x, baseline - stroke, width, stroke); break;                     // bottom bar
    case 4: ink.Box(x + width / 2 - stroke / 2, baseline - h * 16 / 10, stroke, h * 16 / 10); break;  // ascender
    default: ink.Box(x, baseline - stroke, stroke, h * 5 / 10 + stroke); break;      // descender
    }
  }
  return width;
}

// Page `number` (from 0) into `page`; false when it cannot be made.
inline bool MakePage(imaging::Bitmap& page, int number) {
  if (!imaging::Create(page, kWidth, kHeight, 1)) return false;
  page.xResolution = page.yResolution = kDpi;
  std::fill(page.bits, page.bits + static_cast<size_t>(page.bytesPerLine) * static_cast<size_t>(kHeight), BYTE(0xFF));
  Random random(static_cast<uint64_t>(number) + 1);
  Ink ink(page);
  const int margin = random.Between(230, 320);
  int y = margin + random.Between(0, 120);
  // A heading in larger letters.
  for (int x = margin, words = random.Between(2, 5); words > 0; --words, x += 40)
    for (int letters = random.Between(3, 9); letters > 0; --letters) x += Letter(ink, random, x, y + 60, 54) + 10;
  y += 180;
  const int h = random.Between(22, 30), line = h * 2 + random.Between(8, 20);
  while (y < kHeight - margin) {
    // A paragraph: full lines, the last one short.
    for (int lines = random.Between(3, 12); lines > 0 && y < kHeight - margin; --lines, y += line) {
      const int end = lines == 1 ? margin + random.Between(300, kWidth - 2 * margin) : kWidth - margin;
      for (int x = margin + (lines % 7 == 0 ? 60 : 0); x < end - 4 * h;) {
        for (int letters = random.Between(1, 11); letters > 0 && x < end - h; --letters)
          x += Letter(ink, random, x, y, h) + std::max(3, h / 6);
        x += h;
      }
    }
    y += line / 2;
  }
  // Dust.
  for (int specks = random.Between(50, 400); specks > 0; --specks) {
    const int size = random.Between(1, 4);
    ink.Box(random.Between(0, kWidth - 1), random.Between(0, kHeight - 1), size, size);
  }
  return true;
}

}  // namespace benchpages
