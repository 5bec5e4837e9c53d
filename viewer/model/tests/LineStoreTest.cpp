// The store of hit lines: every value's place comes back as it was given, in the short form and in
// the full one (long gaps, long values, places out of order, lines of 64 KB and more), across
// blocks and after the store is emptied.

#include "viewer/model/CIBSLineStore.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Span = CIBSLineStore::Span;

struct Kept {
  uint64_t place;
  std::string line;
  std::vector<Span> values;
};

void ExpectKept(const CIBSLineStore& store, const Kept& kept) {
  ASSERT_EQ(store.Line(kept.place, kept.line.size()), kept.line);
  for (size_t i = 0; i < kept.values.size(); ++i) {
    const Span span = store.Value(kept.place, kept.line.size(), i);
    EXPECT_EQ(span.offset, kept.values[i].offset) << "value " << i << " of a line of " << kept.line.size();
    EXPECT_EQ(span.length, kept.values[i].length) << "value " << i << " of a line of " << kept.line.size();
  }
}

TEST(LineStore, EveryPlaceComesBackInEitherForm) {
  const struct {
    const char* what;
    size_t lineLength;
    std::vector<Span> values;
  } cases[] = {
      {"short gaps and lengths", 300, {{10, 3}, {14, 0}, {15, 254}, {269, 30}}},
      {"a gap and a length of 255", 1000, {{255, 1}, {256, 255}, {511, 0}}},
      {"a place before the value ahead", 200, {{50, 10}, {0, 0}, {20, 5}, {25, 0}}},
      {"no values", 40, {}},
      {"an empty line", 0, {}},
      {"the last line of 16-bit places", UINT16_MAX, {{3, 2}, {60000, 5535}, {UINT16_MAX, 0}}},
      {"a line of 64 KB", 1 << 16, {{0, 1}, {40000, 30000}, {70000, 3}, {65536, 0}}},
  };
  CIBSLineStore store;
  std::vector<Kept> kept;
  for (const auto& c : cases) {
    std::string line(c.lineLength, 'x');
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
    kept.push_back({store.Append(line, c.values), line, c.values});
    SCOPED_TRACE(c.what);
    ExpectKept(store, kept.back());
  }
  for (const Kept& k : kept) ExpectKept(store, k);  // later records moved nothing
}

TEST(LineStore, ManyRecordsAcrossBlocksAndAFreshReadAfterClearing) {
  std::mt19937 random(5);
  CIBSLineStore store;
  for (int read = 0; read < 2; ++read) {
    std::vector<Kept> kept;
    for (int n = 0; n < 30000; ++n) {
      Kept k { 0, std::string(random() % 900, 'v'), {} };
      uint32_t at = 0;
      while (k.values.size() < 30) {
        const uint32_t gap = random() % 8 ? random() % 4 : random() % 600;
        const uint32_t length = random() % 8 ? random() % 40 : random() % 600;
        if (at + gap + length > k.line.size()) break;
        k.values.push_back({at + gap, length});
        at += gap + length;
      }
      k.place = store.Append(k.line, k.values);
      kept.push_back(std::move(k));
    }
    for (const Kept& k : kept) ExpectKept(store, k);
    store.Clear(read == 0);
    // A place of the read before is not in use any more.
    EXPECT_EQ(store.Line(kept.back().place, kept.back().line.size()), "");
    EXPECT_EQ(store.Value(kept.back().place, kept.back().line.size(), 0).length, 0u);
  }
}

}  // namespace
