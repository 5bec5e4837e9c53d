#pragma once
// The lines of a batch's built documents, copied out of the index as they are read: a search keeps
// the lines of its hits, not the whole file. Lines lie in blocks, the first of a megabyte and the
// others of four in huge pages (CIBSBlockMemory.h), a longer line in a block of its own, so that
// growing moves nothing. A line is found by the place Append answers; places grow in the order
// lines are added.

#include "viewer/model/CIBSBlockMemory.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class CIBSLineStore {
public:
  uint64_t Append(std::string_view line) {
    if (m_nBlock >= m_blocks.size() || m_nUsed + line.size() > m_blocks[m_nBlock].size) NextBlock(line.size());
    Block& block = m_blocks[m_nBlock];
    if (!line.empty()) std::memcpy(block.text.get() + m_nUsed, line.data(), line.size());
    const uint64_t place = static_cast<uint64_t>(m_nBlock) << 32 | m_nUsed;
    m_nUsed += line.size();
    block.used = m_nUsed;
    return place;
  }

  // The text from the line's start to its block's end; empty for a place not in use (a document
  // left from an earlier read).
  std::string_view From(uint64_t place) const {
    const size_t index = static_cast<size_t>(place >> 32);
    const size_t offset = static_cast<size_t>(place & 0xFFFFFFFFu);
    if (index > m_nBlock || index >= m_blocks.size() || offset >= m_blocks[index].used) return {};
    return {m_blocks[index].text.get() + offset, m_blocks[index].used - offset};
  }

  // Empties the store; its blocks stay for the next read unless `release`.
  void Clear(bool release) {
    if (release) m_blocks.clear();
    for (Block& block : m_blocks) block.used = 0;
    m_nBlock = 0;
    m_nUsed = 0;
  }

private:
  static constexpr size_t kFirstBlock = 1 << 20;
  static constexpr size_t kBlock = 2 * kHugePage;
  struct Block {
    CIBSBlock<char> text;
    size_t size { 0 };
    size_t used { 0 };
  };

  void NextBlock(size_t length) {
    if (m_nBlock < m_blocks.size() && m_nUsed > 0) ++m_nBlock;
    m_nUsed = 0;
    if (m_nBlock < m_blocks.size() && m_blocks[m_nBlock].size >= length) return;
    size_t size = std::max(m_nBlock == 0 ? kFirstBlock : kBlock, length);
    CIBSBlock<char> text = AllocateBlock<char>(size);
    Block block { std::move(text), size, 0 };
    if (m_nBlock < m_blocks.size()) {
      m_blocks[m_nBlock] = std::move(block);
    } else {
      m_blocks.push_back(std::move(block));
    }
  }

  std::vector<Block> m_blocks;
  size_t m_nBlock { 0 };  // the block lines are added to
  size_t m_nUsed { 0 };   // bytes of it in use
};
