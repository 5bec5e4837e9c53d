/*
 * Turns a target row's per-source-pixel bit counts into greys eight target columns at a time with
 * SSSE3 byte shuffles. TableOf packs the narrow and wide grey tables into one 16-entry table. For
 * builds shuffle indices into a 16-byte window of counts for each group of eight columns that are
 * one or two pixels wide. Write sums each column's counts and looks up its grey. Off x86 no lanes
 * exist.
 */
#include "platform/imaging/GreyLanes.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_GREY_LANES 1
#else
#define QV_GREY_LANES 0
#endif

namespace imaging {

std::optional<GreyLanes::Table> GreyLanes::TableOf(const std::vector<BYTE>& narrowGreys, const std::vector<BYTE>* wideGreys) {
  const size_t wideSize = wideGreys ? wideGreys->size() : 0;
  // Both tables must fit the 16 entries one shuffle indexes: a narrow area of 3 (4 greys) and a
  // wide area of 6 (7 greys) fit, with wideStart 4.
  if (narrowGreys.empty() || narrowGreys.size() + wideSize > 16) return std::nullopt;
  Table table{};
  std::copy(narrowGreys.begin(), narrowGreys.end(), table.greys.begin());
  if (wideGreys) std::copy(wideGreys->begin(), wideGreys->end(), table.greys.begin() + narrowGreys.size());
  table.wideStart = static_cast<BYTE>(narrowGreys.size());
  return table;
}

#if QV_GREY_LANES

std::optional<GreyLanes> GreyLanes::For(const std::vector<Span>& columns, int narrow) {
  // Checked once per process.
  static const bool canShuffle = __builtin_cpu_supports("ssse3");
  if (!canShuffle) return std::nullopt;
  constexpr BYTE kNone = 0x80;  // a shuffle index that gives 0
  GreyLanes lanes;
  // Only whole groups are built: the last columns.size() % 8 columns are left to the caller
  // through Covered().
  lanes.m_groups.resize(columns.size() / 8);
  for (size_t g = 0; g < lanes.m_groups.size(); ++g) {
    Group& group = lanes.m_groups[g];
    group.first.fill(kNone);
    group.second.fill(kNone);
    group.wide.fill(0);
    group.base = columns[g * 8].first;
    for (size_t i = 0; i < 8; ++i) {
      const Span& column = columns[g * 8 + i];
      const int width = column.last - column.first;
      // Eight columns of at most two pixels lie within 16 pixels of the first.
      if (width < 1 || width > 2) return std::nullopt;
      const int offset = column.first - group.base;
      group.first[i] = static_cast<BYTE>(offset);
      if (width == 2) group.second[i] = static_cast<BYTE>(offset + 1);
      // 0xFF ANDed with the broadcast wideStart adds wideStart to a wide column's index and 0 to a
      // narrow one's.
      if (width > narrow) group.wide[i] = 0xFF;
    }
  }
  return lanes;
}

template <class Pixel>
[[gnu::target("ssse3")]] void GreyLanes::Write(const BYTE* counts, const Table& table, Pixel* out) const {
  const auto load = [](const BYTE* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); };
  const __m128i greys = load(table.greys.data());
  const __m128i wideStart = _mm_set1_epi8(static_cast<char>(table.wideStart));
  // Greys spread into blue, green and red of opaque pixels, four at a time.
  const __m128i low = _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1);
  const __m128i high = _mm_setr_epi8(4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (const Group& group : m_groups) {
    const __m128i window = load(counts + group.base);
    // Index 0x80 shuffles to 0, so a one-pixel column adds nothing for a second pixel.
    const __m128i ones = _mm_add_epi8(_mm_shuffle_epi8(window, load(group.first.data())),
                                      _mm_shuffle_epi8(window, load(group.second.data())));
    // Example: counts 1 and 2 under a wide column with wideStart 4 give index 3 + 4 = 7, the wide
    // table's entry for 3 set bits.
    const __m128i grey = _mm_shuffle_epi8(greys, _mm_add_epi8(ones, _mm_and_si128(load(group.wide.data()), wideStart)));
    if constexpr (sizeof(Pixel) == 1) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), grey);
    } else {
      // The -1 indices zero each alpha byte, which the OR then sets to 0xFF.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(grey, low), opaque));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_or_si128(_mm_shuffle_epi8(grey, high), opaque));
    }
    out += 8;
  }
}

template void GreyLanes::Write(const BYTE*, const Table&, BYTE*) const;
template void GreyLanes::Write(const BYTE*, const Table&, uint32_t*) const;

#else

// Without byte shuffles there are no lanes: every row is summed column by column.
std::optional<GreyLanes> GreyLanes::For(const std::vector<Span>&, int) { return std::nullopt; }

template <class Pixel>
void GreyLanes::Write(const BYTE*, const Table&, Pixel*) const {}

template void GreyLanes::Write(const BYTE*, const Table&, BYTE*) const;
template void GreyLanes::Write(const BYTE*, const Table&, uint32_t*) const;

#endif

}  // namespace imaging
