#pragma once
// The places of a batch's built documents' values in their lines, in blocks (CIBSBlockMemory.h):
// growing moves nothing and holds no room beyond the last block, so that a search with hundreds
// of thousands of hits never holds its values twice while they are copied to a larger array.

#include "viewer/model/CIBSBlockMemory.h"
#include "viewer/model/CIBSIndexLine.h"

#include <cstddef>
#include <vector>

class CIBSSpanStore {
public:
  using Span = CIBSIndexLine::Span;

  size_t size() const { return m_spans.size(); }
  const Span& operator[](size_t index) const { return m_spans[index]; }

  void Append(const std::vector<Span>& spans) {
    for (const Span& span : spans) m_spans.Add(span);
  }

  // Empties the store; its blocks stay for the next read unless `release`.
  void Clear(bool release) { m_spans.Clear(release); }

private:
  CIBSBlockList<Span, 8192> m_spans;
};
