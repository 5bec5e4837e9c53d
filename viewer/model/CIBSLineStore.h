#pragma once
// The lines of a batch's built documents, copied out of the index as they are read, each followed
// by the places of its values in it: a search keeps the lines of its hits, not the whole file. A
// place is two 16-bit numbers in a line shorter than 64 KB (nearly all are), else two 32-bit ones,
// so that a hit of thirty fields costs 120 bytes beside its line instead of 240.
//
// Records lie in blocks of a megabyte up to kPlainStoreBytes, then of four in huge pages
// (CIBSBlockMemory.h), a longer record in a block of its own, so that growing moves nothing. A
// record is found by the place Append answers; places grow in the order records are added.

#include "viewer/model/CIBSBlockMemory.h"
#include "viewer/model/CIBSIndexLine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class CIBSLineStore {
public:
  using Span = CIBSIndexLine::Span;

  // Keeps the line and its values' places; answers where.
  uint64_t Append(std::string_view line, const std::vector<Span>& values) {
    const size_t size = line.size() + values.size() * SpanBytes(line.size());
    if (m_nBlock >= m_blocks.size() || m_nUsed + size > m_blocks[m_nBlock].size) NextBlock(size);
    Block& block = m_blocks[m_nBlock];
    char* at = block.text.get() + m_nUsed;
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    at += line.size();
    if (line.size() <= UINT16_MAX) {
      for (const Span& span : values) at = Put(at, static_cast<uint16_t>(span.offset), static_cast<uint16_t>(span.length));
    } else {
      for (const Span& span : values) at = Put(at, span.offset, span.length);
    }
    const uint64_t place = static_cast<uint64_t>(m_nBlock) << 32 | m_nUsed;
    m_nUsed += size;
    block.used = m_nUsed;
    return place;
  }

  // The line of `length` bytes at `place`; empty for a place not in use (a document left from an
  // earlier read).
  std::string_view Line(uint64_t place, size_t length) const { return Record(place, length); }

  // The place of value `index` of the line of `length` bytes at `place`; an empty span when the
  // record does not hold it.
  Span Value(uint64_t place, size_t length, size_t index) const {
    const size_t bytes = SpanBytes(length);
    const std::string_view record = Record(place, length + (index + 1) * bytes);
    if (record.empty()) return {};
    const char* at = record.data() + length + index * bytes;
    Span span;
    if (bytes == 2 * sizeof(uint16_t)) {
      uint16_t offset = 0, size = 0;
      std::memcpy(&offset, at, sizeof offset);
      std::memcpy(&size, at + sizeof offset, sizeof size);
      span = {offset, size};
    } else {
      std::memcpy(&span.offset, at, sizeof span.offset);
      std::memcpy(&span.length, at + sizeof span.offset, sizeof span.length);
    }
    return span;
  }

  // Empties the store; its blocks stay for the next read unless `release`.
  void Clear(bool release) {
    if (release) m_blocks.clear();
    for (Block& block : m_blocks) block.used = 0;
    m_nBlock = 0;
    m_nUsed = 0;
  }

private:
  static constexpr size_t kPlainBlock = 1 << 20;
  static constexpr size_t kPlainBlocks = kPlainStoreBytes / kPlainBlock;
  static constexpr size_t kBlock = 2 * kHugePage;
  struct Block {
    CIBSBlock<char> text;
    size_t size { 0 };
    size_t used { 0 };
  };

  static constexpr size_t SpanBytes(size_t lineLength) {
    return lineLength <= UINT16_MAX ? 2 * sizeof(uint16_t) : 2 * sizeof(uint32_t);
  }

  template <class Number>
  static char* Put(char* at, Number offset, Number length) {
    std::memcpy(at, &offset, sizeof offset);
    std::memcpy(at + sizeof offset, &length, sizeof length);
    return at + 2 * sizeof(Number);
  }

  // `size` bytes from `place`, or nothing when the store does not hold them.
  std::string_view Record(uint64_t place, size_t size) const {
    const size_t index = static_cast<size_t>(place >> 32);
    const size_t offset = static_cast<size_t>(place & 0xFFFFFFFFu);
    if (index > m_nBlock || index >= m_blocks.size()) return {};
    const size_t used = m_blocks[index].used;
    if (offset >= used || size > used - offset) return {};
    return {m_blocks[index].text.get() + offset, size};
  }

  void NextBlock(size_t size) {
    if (m_nBlock < m_blocks.size() && m_nUsed > 0) ++m_nBlock;
    m_nUsed = 0;
    if (m_nBlock < m_blocks.size() && m_blocks[m_nBlock].size >= size) return;
    size_t room = std::max(m_nBlock < kPlainBlocks ? kPlainBlock : kBlock, size);
    CIBSBlock<char> text = AllocateBlock<char>(room);
    Block block { std::move(text), room, 0 };
    if (m_nBlock < m_blocks.size()) {
      m_blocks[m_nBlock] = std::move(block);
    } else {
      m_blocks.push_back(std::move(block));
    }
  }

  std::vector<Block> m_blocks;
  size_t m_nBlock { 0 };  // the block records are added to
  size_t m_nUsed { 0 };   // bytes of it in use
};
