#pragma once
// The places of a batch's built documents' values in their lines, in blocks of a fixed size:
// growing moves nothing and holds no room beyond the last block, so that a search with hundreds
// of thousands of hits never holds its values twice while they are copied to a larger array.

#include "viewer/model/CIBSIndexLine.h"

#include <cstddef>
#include <memory>
#include <vector>

class CIBSSpanStore {
public:
  using Span = CIBSIndexLine::Span;

  size_t size() const { return m_nSize; }
  const Span& operator[](size_t index) const { return m_blocks[index / kBlock][index % kBlock]; }

  void Append(const std::vector<Span>& spans) {
    for (const Span& span : spans) {
      if (m_nSize / kBlock == m_blocks.size()) m_blocks.push_back(std::make_unique<Span[]>(kBlock));
      m_blocks[m_nSize / kBlock][m_nSize % kBlock] = span;
      ++m_nSize;
    }
  }

  // Empties the store; its blocks stay for the next read unless `release`.
  void Clear(bool release) {
    m_nSize = 0;
    if (release) m_blocks.clear();
  }

private:
  static constexpr size_t kBlock = 8192;
  std::vector<std::unique_ptr<Span[]>> m_blocks;
  size_t m_nSize { 0 };
};
