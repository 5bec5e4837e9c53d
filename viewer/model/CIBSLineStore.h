#pragma once
// The lines of a batch's built documents, copied out of the index as they are read, each followed
// by the places of its values in it: a search keeps the lines of its hits, not the whole file.
// A value's place is written as its distance from the end of the value before it (from the line's
// start for the first) and its length, a byte each when both are under 255, as nearly all are: a
// hit of thirty fields costs 60 bytes beside its line. Any other place is a mark byte and the
// value's offset and length in full, 16-bit numbers in a line shorter than 64 KB, else 32-bit.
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
    const bool wide = line.size() > UINT16_MAX;
    size_t size = line.size();
    uint64_t end = 0;
    for (const Span& span : values) {
      size += IsShort(span, end) ? 2 : 1 + FullBytes(wide);
      end = uint64_t { span.offset } + span.length;
    }
    if (m_nBlock >= m_blocks.size() || m_nUsed + size > m_blocks[m_nBlock].size) NextBlock(size);
    Block& block = m_blocks[m_nBlock];
    char* at = block.text.get() + m_nUsed;
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    at += line.size();
    end = 0;
    for (const Span& span : values) {
      if (IsShort(span, end)) {
        *at++ = static_cast<char>(span.offset - end);
        *at++ = static_cast<char>(span.length);
      } else {
        *at++ = static_cast<char>(kFullMark);
        at = wide ? Put(at, span.offset, span.length)
                  : Put(at, static_cast<uint16_t>(span.offset), static_cast<uint16_t>(span.length));
      }
      end = uint64_t { span.offset } + span.length;
    }
    const uint64_t place = static_cast<uint64_t>(m_nBlock) << 32 | m_nUsed;
    m_nUsed += size;
    block.used = m_nUsed;
    return place;
  }

  // The line of `length` bytes at `place`; empty for a place not in use (a document left from an
  // earlier read).
  std::string_view Line(uint64_t place, size_t length) const { return Record(place, length).substr(0, length); }

  // The place of value `index` of the line of `length` bytes at `place`; an empty span when the
  // record does not hold it.
  Span Value(uint64_t place, size_t length, size_t index) const {
    const std::string_view record = Record(place, length);
    if (record.empty()) return {};
    const auto* at = reinterpret_cast<const unsigned char*>(record.data()) + length;
    const auto* const stop = reinterpret_cast<const unsigned char*>(record.data()) + record.size();
    const size_t full = FullBytes(length > UINT16_MAX);
    uint64_t end = 0;
    for (size_t i = 0;; ++i) {
      Span span;
      if (at + 2 <= stop && at[0] != kFullMark) {
        span = {static_cast<uint32_t>(end + at[0]), at[1]};
        at += 2;
      } else if (static_cast<size_t>(stop - at) >= 1 + full) {
        span = full == 2 * sizeof(uint32_t) ? Get<uint32_t>(at + 1) : Get<uint16_t>(at + 1);
        at += 1 + full;
      } else {
        return {};
      }
      if (i == index) return span;
      end = uint64_t { span.offset } + span.length;
    }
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

  static constexpr unsigned char kFullMark = 0xFF;

  // Whether the value's place is written in two bytes, after a value that ends at `end`.
  static bool IsShort(const Span& span, uint64_t end) {
    return span.offset >= end && span.offset - end < kFullMark && span.length < kFullMark;
  }
  static constexpr size_t FullBytes(bool wide) { return wide ? 2 * sizeof(uint32_t) : 2 * sizeof(uint16_t); }

  template <class Number>
  static char* Put(char* at, Number offset, Number length) {
    std::memcpy(at, &offset, sizeof offset);
    std::memcpy(at + sizeof offset, &length, sizeof length);
    return at + 2 * sizeof(Number);
  }
  template <class Number>
  static Span Get(const unsigned char* at) {
    Number offset = 0, length = 0;
    std::memcpy(&offset, at, sizeof offset);
    std::memcpy(&length, at + sizeof offset, sizeof length);
    return {offset, length};
  }

  // The record at `place`, from its line's start to the end of its block's records, or nothing
  // when the block does not hold `length` bytes from there.
  std::string_view Record(uint64_t place, size_t length) const {
    const size_t index = static_cast<size_t>(place >> 32);
    const size_t offset = static_cast<size_t>(place & 0xFFFFFFFFu);
    if (index > m_nBlock || index >= m_blocks.size()) return {};
    const size_t used = m_blocks[index].used;
    if (offset >= used || length > used - offset) return {};
    return {m_blocks[index].text.get() + offset, used - offset};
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
