#include "viewer/model/LineScan.h"

#include "viewer/model/ByteWords.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_HAVE_AVX2_SCAN 1
#endif

namespace LineScan {

namespace {

bool IsLetter(unsigned char ch) { return ch >= 'a' && ch <= 'z'; }

// Whether `literal` stands at `at` of `text` (which holds it whole there), its first byte already
// seen to match.
bool LiteralAt(std::string_view text, size_t at, std::string_view literal) {
  for (size_t k = 1; k < literal.size(); ++k) {
    auto ch = static_cast<unsigned char>(text[at + k]);
    if (ch >= 'A' && ch <= 'Z') ch += 32;
    if (ch != static_cast<unsigned char>(literal[k])) return false;
  }
  return true;
}

// Notes one delimiter more at `position`: answers true once the last one wanted was noted.
struct Count {
  const uint32_t* wanted;
  size_t count;
  uint32_t* at;
  size_t seen { 0 };
  size_t next { 0 };

  bool Note(size_t position) {
    if (++seen != wanted[next]) return false;
    at[next] = static_cast<uint32_t>(position);
    return ++next == count;
  }
};

size_t FindDelimitersPlain(std::string_view line, char delimiter, Count& count) {
  const char* text = line.data();
  const size_t size = line.size();
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(delimiter);
    for (; i + 8 <= size; i += 8) {
      for (uint64_t mask = ZeroBytes(Load8(text + i) ^ pattern); mask; mask &= mask - 1) {
        if (count.Note(i + static_cast<size_t>(std::countr_zero(mask)) / 8)) return count.seen;
      }
    }
  }
  for (; i < size; ++i) {
    if (text[i] == delimiter && count.Note(i)) return count.seen;
  }
  return count.seen;
}

size_t FindNoCasePlain(std::string_view text, std::string_view literal) {
  const auto first = static_cast<unsigned char>(literal[0]);
  // A letter's two cases differ only in 0x20: with that bit set both read as the lower one.
  const uint64_t fold = IsLetter(first) ? 0x2020202020202020ull : 0;
  const uint64_t pattern = 0x0101010101010101ull * first;
  const size_t last = text.size() - literal.size();  // the last place the literal can start
  size_t i = 0;
  for (; i + 8 <= last + 1; i += 8) {
    for (uint64_t mask = ZeroBytes((Load8(text.data() + i) | fold) ^ pattern); mask; mask &= mask - 1) {
      const size_t at = i + static_cast<size_t>(std::countr_zero(mask)) / 8;
      if (LiteralAt(text, at, literal)) return at;
    }
  }
  for (; i <= last; ++i) {
    if ((static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(fold)) == first && LiteralAt(text, i, literal)) return i;
  }
  return std::string_view::npos;
}

#ifdef QV_HAVE_AVX2_SCAN

// A block's delimiters are counted at once; only a block that holds a wanted one is looked into.
__attribute__((target("avx2,popcnt"))) size_t FindDelimitersAvx2(std::string_view line, char delimiter, Count& count) {
  const char* text = line.data();
  const size_t size = line.size();
  const __m256i pattern = _mm256_set1_epi8(delimiter);
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, pattern)));
    const auto inBlock = static_cast<size_t>(_mm_popcnt_u32(mask));
    size_t before = count.seen;  // the delimiters before the lowest one left in the mask
    while (count.wanted[count.next] <= count.seen + inBlock) {
      for (size_t skip = count.wanted[count.next] - before - 1; skip > 0; --skip) mask &= mask - 1;
      count.at[count.next] = static_cast<uint32_t>(i + static_cast<size_t>(std::countr_zero(mask)));
      before = count.wanted[count.next];
      mask &= mask - 1;
      if (++count.next == count.count) return before;
    }
    count.seen += inBlock;
  }
  for (; i < size; ++i) {
    if (text[i] == delimiter && count.Note(i)) return count.seen;
  }
  return count.seen;
}

// Places where both the literal's first and its last byte stand are looked at closer.
__attribute__((target("avx2"))) size_t FindNoCaseAvx2(std::string_view text, std::string_view literal) {
  const size_t m = literal.size();
  const auto first = static_cast<unsigned char>(literal[0]);
  const auto lastByte = static_cast<unsigned char>(literal[m - 1]);
  const __m256i firstFold = _mm256_set1_epi8(static_cast<char>(IsLetter(first) ? 0x20 : 0));
  const __m256i lastFold = _mm256_set1_epi8(static_cast<char>(IsLetter(lastByte) ? 0x20 : 0));
  const __m256i firstPattern = _mm256_set1_epi8(static_cast<char>(first));
  const __m256i lastPattern = _mm256_set1_epi8(static_cast<char>(lastByte));
  const size_t places = text.size() - m + 1;  // where the literal can start
  if (places < 32) return FindNoCasePlain(text, literal);
  // The last block is the one that ends at the last place, over places looked at already.
  for (size_t i = 0;; i = std::min(i + 32, places - 32)) {
    const __m256i starts = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + i)), firstFold);
    const __m256i ends = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + i + m - 1)), lastFold);
    const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(starts, firstPattern), _mm256_cmpeq_epi8(ends, lastPattern));
    for (auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(both)); mask; mask &= mask - 1) {
      const size_t at = i + static_cast<size_t>(std::countr_zero(mask));
      if (LiteralAt(text, at, literal)) return at;
    }
    if (i == places - 32) return std::string_view::npos;
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return has;
}

#else

size_t FindDelimitersAvx2(std::string_view, char, Count&) { return 0; }
size_t FindNoCaseAvx2(std::string_view, std::string_view) { return std::string_view::npos; }
bool HasAvx2() { return false; }

#endif

}  // namespace

size_t FindDelimiters(std::string_view line, char delimiter, const uint32_t* wanted, size_t count, uint32_t* at) {
  if (count == 0) return 0;
  Count counted { wanted, count, at };
  return HasAvx2() ? FindDelimitersAvx2(line, delimiter, counted) : FindDelimitersPlain(line, delimiter, counted);
}

size_t FindNoCase(std::string_view text, std::string_view literal) {
  if (literal.empty() || literal.size() > text.size()) return literal.empty() ? 0 : std::string_view::npos;
  return HasAvx2() ? FindNoCaseAvx2(text, literal) : FindNoCasePlain(text, literal);
}

}  // namespace LineScan
