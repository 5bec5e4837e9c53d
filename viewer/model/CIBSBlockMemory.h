#pragma once
// Memory for the large stores of a batch's read (its whole text, the lines, values and documents
// of its hits), not cleared first: each byte is written before it is read. A block of two huge
// pages or more lies in memory the system may map in huge pages, so that filling hundreds of
// megabytes costs a few hundred page faults instead of one for every 4 KB; a smaller block is plain
// memory. A growing store takes its first kPlainStoreBytes in plain blocks: a huge page is faulted
// in whole, and a search of few hits should hold no more than it uses. No more than that: each
// 4 KB of a plain block costs a page fault of its own, dear where the system runs in a virtual
// machine, and a search that outgrows a megabyte is well served by huge pages.
//
// Internal to the viewer: its model, and the results list for its rows.

#include <sys/mman.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

struct CIBSFreeMemory {
  void operator()(void* memory) const { std::free(memory); }
};

template <class T>
using CIBSBlock = std::unique_ptr<T[], CIBSFreeMemory>;

// A huge page of the processor's memory management.
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kPlainStoreBytes = 1 << 20;

// Room for `count` objects of T (an aggregate of plain data or a character type); `count` grows to
// fill whole huge pages when the block takes them. Throws std::bad_alloc.
template <class T>
CIBSBlock<T> AllocateBlock(size_t& count) {
  size_t bytes = count * sizeof(T);
  const bool large = bytes >= 2 * kHugePage;
  if (large) {
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    count = bytes / sizeof(T);
  }
  void* memory = large ? std::aligned_alloc(kHugePage, bytes) : std::malloc(bytes);
  if (!memory) throw std::bad_alloc();
  if (large) ::madvise(memory, bytes, MADV_HUGEPAGE);
  return CIBSBlock<T>(static_cast<T*>(memory));
}

// A list that grows in blocks and never moves what it holds: small blocks of kSmall objects up to
// kPlainStoreBytes first, then blocks that fill two huge pages each. Objects are made in place by
// Add and end with Clear or the list.
template <class T, size_t kSmall>
class CIBSBlockList {
public:
  CIBSBlockList() = default;
  CIBSBlockList(const CIBSBlockList&) = delete;
  CIBSBlockList& operator=(const CIBSBlockList&) = delete;
  ~CIBSBlockList() { Clear(true); }

  size_t size() const { return m_nSize; }
  T& operator[](size_t index) {
    const auto [block, offset] = Place(index);
    return m_blocks[block][offset];
  }
  const T& operator[](size_t index) const {
    const auto [block, offset] = Place(index);
    return m_blocks[block][offset];
  }

  template <class... Args>
  T& Add(Args&&... args) {
    if (m_nSize == m_nRoom) {
      const size_t count = m_blocks.size() < kSmallBlocks ? kSmall : kLarge;
      size_t room = count;
      m_blocks.push_back(AllocateBlock<T>(room));
      m_nRoom += count;
    }
    const auto [block, offset] = Place(m_nSize);
    T* made = new (&m_blocks[block][offset]) T(std::forward<Args>(args)...);
    ++m_nSize;
    return *made;
  }

  // Ends every object; the blocks stay for the next objects unless `release`.
  void Clear(bool release) {
    for (size_t i = 0; i < m_nSize; ++i) (*this)[i].~T();
    m_nSize = 0;
    if (!release) return;
    m_blocks.clear();
    m_nRoom = 0;
  }

private:
  static constexpr size_t kSmallBlocks = (kPlainStoreBytes + kSmall * sizeof(T) - 1) / (kSmall * sizeof(T));
  static constexpr size_t kLarge = 2 * kHugePage / sizeof(T);

  // The block of an object and its place in it.
  static std::pair<size_t, size_t> Place(size_t index) {
    if (index < kSmallBlocks * kSmall) return {index / kSmall, index % kSmall};
    index -= kSmallBlocks * kSmall;
    return {kSmallBlocks + index / kLarge, index % kLarge};
  }

  std::vector<CIBSBlock<T>> m_blocks;
  size_t m_nSize { 0 };
  size_t m_nRoom { 0 };  // objects the blocks have room for
};
