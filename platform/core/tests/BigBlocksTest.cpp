/*
 * Tests the big-block allocator through its three calls: BigBlockAlloc, BigBlockReAlloc and
 * BigBlockFree. The first test inspects the process's own mappings in /proc/self/maps to check
 * where a block starts, where its mapping ends, and that freeing unmaps it. The second test fills
 * each block with a pattern derived from the index and resizes it twice. It then checks that the
 * shortest prefix survived and every byte added is zero.
 */
#include "platform/core/bigblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace {

// The mapping of this process that holds `address`: its start and end, or {0, 0}.
std::pair<uintptr_t, uintptr_t> MappingOf(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  // Each maps line begins "start-end" in hexadecimal with the end exclusive, so the first two
  // scanned fields decide whether `address` lies inside that mapping.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2 && start <= at && at < end) return {start, end};
  }
  return {0, 0};
}

bool AllZero(const BYTE* bytes, SIZE_T from, SIZE_T to) {
  for (SIZE_T i = from; i < to; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

TEST(BigBlocks, ABigBlockIsZeroedStartsOnAHugePageHoldsOnlyItsOwnPagesAndIsGoneWhenFreed) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's build keeps every block on the heap, where it guards them";
#endif
  const SIZE_T page = 4096;
  // The sizes are exactly the threshold, one byte over it, and a multiple plus a remainder that is
  // not a whole page.
  for (SIZE_T size : {kBigBlockBytes, kBigBlockBytes + 1, 3 * kBigBlockBytes + 5000}) {
    for (bool zeroed : {false, true}) {
      auto* block = static_cast<BYTE*>(BigBlockAlloc(size, zeroed));
      ASSERT_NE(block, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePageBytes, 0u) << size;
      // Both requests, zeroed or not, are expected to read as zero.
      EXPECT_TRUE(AllZero(block, 0, size)) << size;
      std::memset(block, 0xA5, size);
      // What was mapped beyond the block to reach the boundary is given back: the block's last
      // page is the last one mapped there.
      const BYTE* pastEnd = block + (size + page - 1) / page * page;
      EXPECT_NE(MappingOf(pastEnd - 1).first, 0u) << size;
      EXPECT_EQ(MappingOf(pastEnd).first, 0u) << size << ": the pages past the block stay mapped";
      BigBlockFree(block, size);
      EXPECT_EQ(MappingOf(block).first, 0u) << size << ": still mapped after it was freed";
    }
  }
}

TEST(BigBlocks, ResizingKeepsTheBytesAcrossTheBoundaryAndZeroesWhatItGrowsBy) {
  struct Case {
    const char* what;
    SIZE_T from;
    SIZE_T via;  // a size passed on the way
    SIZE_T to;
  };
  const Case cases[] = {
      {"heap to mapping", 100, 100, kBigBlockBytes + 5},
      {"mapping grows", kBigBlockBytes + 5, kBigBlockBytes + 5, 3 * kBigBlockBytes + 7},
      {"mapping shrinks", 3 * kBigBlockBytes + 7, 3 * kBigBlockBytes + 7, kBigBlockBytes + 1},
      {"mapping to heap", kBigBlockBytes + 1, kBigBlockBytes + 1, 100},
      {"shrunk within its last page, then grown", kBigBlockBytes + 100, kBigBlockBytes + 50, kBigBlockBytes + 20000},
      {"to heap, then back", kBigBlockBytes + 100, 60, kBigBlockBytes + 20000},
  };
  for (const Case& c : cases) {
    auto* block = static_cast<BYTE*>(BigBlockAlloc(c.from, false));
    ASSERT_NE(block, nullptr) << c.what;
    // Each byte's value follows from its index alone, so the check below needs no saved copy.
    for (SIZE_T i = 0; i < c.from; ++i) block[i] = static_cast<BYTE>(i * 7 + 1);
    block = static_cast<BYTE*>(BigBlockReAlloc(block, c.from, c.via, true));
    ASSERT_NE(block, nullptr) << c.what;
    block = static_cast<BYTE*>(BigBlockReAlloc(block, c.via, c.to, true));
    ASSERT_NE(block, nullptr) << c.what;
    // For "to heap, then back" only 60 bytes survive, and all bytes from 60 up to the final size
    // must come back zero.
    const SIZE_T kept = std::min({c.from, c.via, c.to});
    for (SIZE_T i = 0; i < kept; ++i) ASSERT_EQ(block[i], static_cast<BYTE>(i * 7 + 1)) << c.what << " at " << i;
    EXPECT_TRUE(AllZero(block, kept, c.to)) << c.what;
    BigBlockFree(block, c.to);
  }
}
