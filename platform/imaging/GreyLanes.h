#pragma once
#pragma GCC visibility push(default)
// Internal to the grey reduction: greys of eight target columns at a time through byte shuffles,
// for reductions to between half and full size (every target column one or two source pixels
// wide). Per source pixel the reduction has counted the set bits of a target row's source rows;
// a column's count is read from a 16-byte window of those counts and its grey from a table of
// 16 greys that holds both column widths. Where the processor has no byte shuffle, or a target
// row's greys do not fit in 16 entries, there are no lanes and the caller sums column by column.

#include "platform/imaging/Spans.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace imaging {

class GreyLanes {
public:
  // The greys of a target row by its count of set bits, for narrow and for wide columns.
  struct Table {
    std::array<BYTE, 16> greys;  // the narrow columns' greys from 0, the wide ones' after them
    BYTE wideStart;
  };

  // Lanes for `columns` (each one or two pixels wide, `narrow` the shorter width) when the
  // processor can shuffle bytes.
  static std::optional<GreyLanes> For(const std::vector<Span>& columns, int narrow);
  // The table for greys of narrow and wide areas (area + 1 entries each), when they fit.
  static std::optional<Table> TableOf(const std::vector<BYTE>& narrowGreys, const std::vector<BYTE>* wideGreys);

  // Writes the greys of the target row whose source pixels have `counts` (indexed by source
  // pixel; readable 16 bytes past every column's first pixel) as levels (BYTE) or as opaque
  // 0xFFRRGGBB pixels (uint32_t). Columns from Covered() on are left to the caller.
  template <class Pixel>
  void Write(const BYTE* counts, const Table& table, Pixel* out) const;
  int Covered() const { return static_cast<int>(m_groups.size()) * 8; }

private:
  // Eight target columns: their source pixels as offsets from the first one's, 0x80 for none.
  struct Group {
    std::array<BYTE, 16> first, second, wide;
    int base;
  };
  std::vector<Group> m_groups;
};

}  // namespace imaging
#pragma GCC visibility pop
