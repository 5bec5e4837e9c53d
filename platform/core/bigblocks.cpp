#include "platform/core/bigblocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Under the address sanitizer every block comes from the heap, so that a write past a page's
// pixels is caught there as it is for any other block; a mapping of its own has no guard around it.
#ifdef __SANITIZE_ADDRESS__
bool IsBig(SIZE_T) { return false; }
#else
bool IsBig(SIZE_T bytes) { return bytes >= kBigBlockBytes; }
#endif

SIZE_T PageBytes() {
  static const SIZE_T page = static_cast<SIZE_T>(::sysconf(_SC_PAGESIZE));
  return page;
}

// The length of a big block's mapping: whole pages, as the kernel maps them.
SIZE_T MappedLength(SIZE_T bytes) { return (bytes + PageBytes() - 1) / PageBytes() * PageBytes(); }

// A mapping of `bytes` whose start lies on a huge-page boundary: one huge page more is mapped and
// what lies before the boundary and after the block is given back. The block's last part, short of
// a whole huge page, stays in small pages, so a block holds no memory beyond its own pages.
void* MapBig(SIZE_T bytes) {
  const SIZE_T length = MappedLength(bytes);
  if (length < bytes || length > SIZE_MAX - kHugePageBytes) return nullptr;
  void* mapped = ::mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* raw = static_cast<BYTE*>(mapped);
  const uintptr_t address = reinterpret_cast<uintptr_t>(raw);
  BYTE* start = raw + ((kHugePageBytes - address % kHugePageBytes) % kHugePageBytes);
  if (start > raw) ::munmap(raw, static_cast<SIZE_T>(start - raw));
  BYTE* end = start + length;
  if (end < raw + length + kHugePageBytes) ::munmap(end, static_cast<SIZE_T>(raw + length + kHugePageBytes - end));
  // Where the system refuses huge pages the block is still good memory in small pages.
  ::madvise(start, length, MADV_HUGEPAGE);
  return start;
}

}  // namespace

void* BigBlockAlloc(SIZE_T bytes, bool zeroed) {
  if (IsBig(bytes)) return MapBig(bytes);
  // malloc(0) may give null; a block of no bytes still has an address.
  return zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
}

void* BigBlockReAlloc(void* block, SIZE_T oldBytes, SIZE_T bytes, bool zeroed) {
  if (!block) return BigBlockAlloc(bytes, zeroed);
  void* moved = nullptr;
  if (!IsBig(oldBytes) && !IsBig(bytes)) {
    moved = std::realloc(block, bytes ? bytes : 1);
    if (moved && zeroed && bytes > oldBytes) std::memset(static_cast<BYTE*>(moved) + oldBytes, 0, bytes - oldBytes);
    return moved;
  }
  if (IsBig(oldBytes) && IsBig(bytes)) {
    // The kernel moves the pages instead of copying them, and the mapping keeps its huge-page
    // mark. New pages are fresh, so zero; the old last page may hold bytes past the old size.
    moved = ::mremap(block, MappedLength(oldBytes), MappedLength(bytes), MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
    const SIZE_T stale = std::min(bytes, MappedLength(oldBytes));
    if (zeroed && stale > oldBytes) std::memset(static_cast<BYTE*>(moved) + oldBytes, 0, stale - oldBytes);
    return moved;
  }
  // Between the heap and a mapping of its own: copied.
  moved = BigBlockAlloc(bytes, zeroed);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(oldBytes, bytes));
  BigBlockFree(block, oldBytes);
  return moved;
}

void BigBlockFree(void* block, SIZE_T bytes) {
  if (!block) return;
  if (IsBig(bytes)) {
    ::munmap(block, MappedLength(bytes));
  } else {
    std::free(block);
  }
}
