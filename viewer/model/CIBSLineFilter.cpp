#include "viewer/model/CIBSLineFilter.h"

#include "viewer/model/CIBSIndexLine.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsWhiteSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }

// Notes where the first `wanted` delimiters of the line stand; answers how many it found.
size_t FindDelimiters(std::string_view line, char delimiter, size_t wanted, uint32_t* cuts) {
  const char* text = line.data();
  const size_t size = line.size();
  size_t found = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(delimiter);
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern))); mask; mask &= mask - 1) {
      cuts[found++] = static_cast<uint32_t>(i + static_cast<size_t>(std::countr_zero(mask)));
      if (found == wanted) return found;
    }
  }
#endif
  for (; i < size; ++i) {
    if (text[i] != delimiter) continue;
    cuts[found++] = static_cast<uint32_t>(i);
    if (found == wanted) return found;
  }
  return found;
}

}  // namespace

CIBSLineFilter::CIBSLineFilter(CIBSPattern& number, std::vector<Condition>& conditions)
    : m_number(number), m_conditions(conditions) {
  int last = -1;
  for (const Condition& condition : conditions) last = std::max(last, condition.first);
  // The value of field f is piece 13 + f, which ends at the delimiter numbered 14 + f.
  m_cuts.resize(last < 0 ? 0 : CIBSIndexLine::kFirstValueField + 1 + static_cast<size_t>(last));
}

// The full reading of such a line (CIBSIndexLine::Parse) takes the number from bytes 6 to 13 once
// the line is longer than that without its line end, cuts the line at every delimiter as if one
// more stood at its end, and trims each piece of white space: so piece k runs from the k-th
// delimiter to the next one or the line's end, and the line reaches piece k when it has k - 1
// delimiters at least (with exactly k - 1 the piece is the empty one after the added delimiter).
CIBSLineFilter::Verdict CIBSLineFilter::Check(std::string_view line) {
  if (line.size() < CIBSIndexLine::kMinLength || line[0] == '"' || IsWhiteSpace(line[3]) || line[13] == '\r' ||
      line[13] == '\n') {
    return unknown;
  }
  uint64_t head[3] = {};
  std::memcpy(head, line.data(), CIBSIndexLine::kMinLength);
  if ((head[0] | head[1] | head[2]) & 0x8080808080808080ull) return unknown;

  if (!m_number.MatchesAll()) {
    char16_t number[CIBSIndexLine::kNumberLength];
    for (size_t k = 0; k < CIBSIndexLine::kNumberLength; ++k) number[k] = static_cast<unsigned char>(line[6 + k]);
    if (!m_number.Matches(std::u16string_view(number, CIBSIndexLine::kNumberLength))) return fails;
  }
  if (m_conditions.empty()) return passes;

  const size_t found = FindDelimiters(line, line[3], m_cuts.size(), m_cuts.data());
  for (Condition& condition : m_conditions) {
    const size_t piece = CIBSIndexLine::kFirstValueField + static_cast<size_t>(condition.first);
    if (found + 1 < piece) continue;  // the line ends before the field: it cannot exclude the document
    size_t begin = line.size();
    size_t end = line.size();
    if (found >= piece) {
      begin = m_cuts[piece - 1] + 1;
      if (found > piece) end = m_cuts[piece];
    }
    while (begin < end && IsWhiteSpace(line[begin])) ++begin;
    while (end > begin && IsWhiteSpace(line[end - 1])) --end;
    if (!condition.second.Matches(line.substr(begin, end - begin))) return fails;
  }
  return passes;
}
