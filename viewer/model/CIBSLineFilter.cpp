#include "viewer/model/CIBSLineFilter.h"

#include "viewer/model/CIBSIndexLine.h"
#include "viewer/model/LineScan.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsWhiteSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }

}  // namespace

CIBSLineFilter::CIBSLineFilter(CIBSPattern& number, std::vector<Condition>& conditions)
    : m_number(number), m_conditions(conditions) {
  // The value of field f is piece 13 + f, which begins after the delimiter numbered 13 + f and
  // ends at the one numbered 14 + f.
  for (const Condition& condition : conditions) {
    const auto piece = static_cast<uint32_t>(CIBSIndexLine::kFirstValueField + condition.first);
    m_wanted.push_back(piece);
    m_wanted.push_back(piece + 1);
  }
  std::sort(m_wanted.begin(), m_wanted.end());
  m_wanted.erase(std::unique(m_wanted.begin(), m_wanted.end()), m_wanted.end());
  m_cuts.resize(m_wanted.size());
  for (const Condition& condition : conditions) {
    const auto piece = static_cast<uint32_t>(CIBSIndexLine::kFirstValueField + condition.first);
    m_firstCut.push_back(static_cast<size_t>(std::lower_bound(m_wanted.begin(), m_wanted.end(), piece) - m_wanted.begin()));
  }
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

  // Only the delimiters around the values asked about are looked for; the count answered goes
  // up to the last of them.
  const size_t found = LineScan::FindDelimiters(line, line[3], m_wanted.data(), m_wanted.size(), m_cuts.data());
  for (size_t c = 0; c < m_conditions.size(); ++c) {
    Condition& condition = m_conditions[c];
    const size_t piece = CIBSIndexLine::kFirstValueField + static_cast<size_t>(condition.first);
    if (found + 1 < piece) continue;  // the line ends before the field: it cannot exclude the document
    size_t begin = line.size();
    size_t end = line.size();
    if (found >= piece) {
      begin = m_cuts[m_firstCut[c]] + 1;
      if (found > piece) end = m_cuts[m_firstCut[c] + 1];
    }
    while (begin < end && IsWhiteSpace(line[begin])) ++begin;
    while (end > begin && IsWhiteSpace(line[end - 1])) --end;
    if (!condition.second.Matches(line.substr(begin, end - begin))) return fails;
  }
  return passes;
}
