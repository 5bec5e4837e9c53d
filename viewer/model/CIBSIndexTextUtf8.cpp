// CIBSIndexText, checking UTF-8 in bulk. A file without a byte-order mark is read as it stands only
// when all of it is strict UTF-8, so a search checks every byte it reads before it looks at a line.
// Where the processor has AVX2 the check goes 32 bytes at a time: each byte is judged together
// with the byte before it through three tables of 16 entries (by the high and the low half of the
// byte before, and by the high half of the byte itself), whose flags, ANDed, are left set only for
// a pair of bytes strict UTF-8 never holds. Two continuation bytes in a row are right only where
// the byte two or three back starts a three- or four-byte form, which is checked beside them; a
// form cut off by the end of the text shows as one followed by the zero bytes after the end.
// Elsewhere the plain check of CIBSIndexText.cpp serves.

#include "viewer/model/CIBSIndexText.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_HAVE_AVX2_CHECK 1
#endif

namespace {

#ifdef QV_HAVE_AVX2_CHECK

// What a pair of bytes in a row can show that strict UTF-8 does not allow.
constexpr char kTooShort = 1 << 0;       // a lead byte followed by ASCII or by another lead byte
constexpr char kTooLong = 1 << 1;        // ASCII followed by a continuation byte
constexpr char kOverlong3 = 1 << 2;      // E0 followed by 80..9F
constexpr char kTooLarge = 1 << 3;       // F4 to FF followed by 90..BF
constexpr char kSurrogate = 1 << 4;      // ED followed by A0..BF
constexpr char kOverlong2 = 1 << 5;      // C0 or C1 followed by a continuation byte
constexpr char kTooLarge1000 = 1 << 6;   // F5 to FF followed by 80..8F
constexpr char kOverlong4 = 1 << 6;      // F0 followed by 80..8F
constexpr char kTwoConts = char(1 << 7); // two continuation bytes
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

// The tables, once for each 128-bit lane (a byte shuffle looks up within its lane).
#define QV_TWICE(...) __VA_ARGS__, __VA_ARGS__

__attribute__((target("avx2"))) bool CheckUtf8Avx2(std::string_view text, bool& hasNul) {
  const __m256i byte1High = _mm256_setr_epi8(QV_TWICE(
      // 0_______: ASCII
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
      // 10______: continuation
      kTwoConts, kTwoConts, kTwoConts, kTwoConts,
      // 1100____, 1101____, 1110____, 1111____
      kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4));
  const __m256i byte1Low = _mm256_setr_epi8(QV_TWICE(
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000));
  const __m256i byte2High = _mm256_setr_epi8(QV_TWICE(
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      // 1000____
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
      // 1001____
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
      // 1010____, 1011____
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
      kTooShort, kTooShort, kTooShort, kTooShort));
  // A block whose last bytes start a form that goes on past it: each above its limit.
  const __m256i lastLimits = _mm256_setr_epi8(
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      char(0xF0 - 1), char(0xE0 - 1), char(0xC0 - 1));
  const __m256i lowHalf = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();

  __m256i error = zero;
  __m256i previous = zero;
  __m256i previousIncomplete = zero;
  __m256i nul = zero;
  const char* data = text.data();
  const size_t size = text.size();
  alignas(32) char tail[32] = {};
  bool tailNul = false;
  // The whole blocks, then the rest padded with zero bytes, then a block of zero bytes: after the
  // end come only zero bytes, so a form still open at the end is wrong.
  for (size_t i = 0; i <= size + 32; i += 32) {
    __m256i input = zero;
    if (i + 32 <= size) {
      input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
      nul = _mm256_or_si256(nul, _mm256_cmpeq_epi8(input, zero));
    } else if (i < size) {
      std::memcpy(tail, data + i, size - i);
      tailNul = std::memchr(data + i, '\0', size - i) != nullptr;
      input = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
    } else if (i > size) {
      break;  // the rest was a whole block: the zero block came with it
    }
    if (_mm256_movemask_epi8(input) == 0) {
      // ASCII throughout: only a form left open by the block before can be wrong here.
      error = _mm256_or_si256(error, previousIncomplete);
      previousIncomplete = zero;
      previous = input;
      continue;
    }
    const __m256i carried = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(input, carried, 15);
    const __m256i prev2 = _mm256_alignr_epi8(input, carried, 14);
    const __m256i prev3 = _mm256_alignr_epi8(input, carried, 13);
    const __m256i high1 = _mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), lowHalf));
    const __m256i low1 = _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, lowHalf));
    const __m256i high2 = _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(input, 4), lowHalf));
    const __m256i pairs = _mm256_and_si256(_mm256_and_si256(high1, low1), high2);
    // Where the byte two back starts a three-byte form or the one three back a four-byte one,
    // this byte must be the second continuation in a row, which is the pair flag kTwoConts.
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    error = _mm256_or_si256(error, _mm256_xor_si256(must, pairs));
    previousIncomplete = _mm256_subs_epu8(input, lastLimits);
    previous = input;
  }
  hasNul = tailNul || !_mm256_testz_si256(nul, nul);
  return _mm256_testz_si256(error, error);
}

#undef QV_TWICE

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#else

bool CheckUtf8Avx2(std::string_view, bool&) { return false; }
bool HasAvx2() { return false; }

#endif

}  // namespace

bool CIBSIndexText::CheckUtf8(std::string_view text, bool& hasNul) {
  return HasAvx2() ? CheckUtf8Avx2(text, hasNul) : CheckUtf8Plain(text, hasNul);
}
