/*
 * Keeps Win32-style global memory blocks. Each handle is the address of a heap Block holding the
 * size, the lock count and the data pointer. Every call looks the handle up in one process-wide
 * set under one mutex before touching it. GlobalAlloc gets the bytes from BigBlockAlloc and
 * registers the Block; GlobalReAlloc swaps data and size in place so the handle stays the same;
 * GlobalFree unregisters under the lock and frees outside it. Local memory is separate: plain
 * malloc or calloc blocks whose address is the handle, with no tracking.
 */
#include "platform/core/globalmem.h"

#include "platform/core/bigblocks.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// size is the byte count last asked for and is passed back to BigBlockReAlloc and BigBlockFree;
// lockCount counts GlobalLock calls not yet matched by GlobalUnlock.
struct Block {
  SIZE_T size = 0;
  UINT lockCount = 0;
  BYTE* data = nullptr;
};

struct Table {
  std::mutex lock;
  std::unordered_set<Block*> live;
};

Table& Blocks() {
  // Allocated once and never freed, so the set outlives other statics.
  static Table* table = new Table;
  return *table;
}

// The block of a live handle, or null (with ERROR_INVALID_HANDLE). Callers hold the table lock.
Block* Find(Table& table, HGLOBAL handle) {
  auto* block = static_cast<Block*>(handle);
  if (!block || !table.live.count(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return block;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  // A block of zero bytes still has an address, as on Win32.
  BYTE* data = static_cast<BYTE*>(BigBlockAlloc(bytes, (flags & GMEM_ZEROINIT) != 0));
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // When no Block can be made, the data is released with the same size, so nothing is left behind.
  auto* block = new (std::nothrow) Block{bytes, 0, data};
  if (!block) {
    BigBlockFree(data, bytes);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Table& table = Blocks();
  std::lock_guard guard(table.lock);
  table.live.insert(block);
  return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  Table& table = Blocks();
  std::lock_guard guard(table.lock);
  Block* block = Find(table, handle);
  if (!block) return nullptr;
  // GMEM_MODIFY changes nothing here; the handle is answered with its block untouched.
  if (flags & GMEM_MODIFY) return handle;
  // The old size tells BigBlockReAlloc what to keep and, with GMEM_ZEROINIT, where zeroing starts;
  // on failure data and size keep their old values.
  BYTE* data = static_cast<BYTE*>(BigBlockReAlloc(block->data, block->size, bytes, (flags & GMEM_ZEROINIT) != 0));
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block->data = data;
  block->size = bytes;
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  Table& table = Blocks();
  std::lock_guard guard(table.lock);
  Block* block = Find(table, handle);
  if (!block) return nullptr;
  ++block->lockCount;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  Table& table = Blocks();
  std::lock_guard guard(table.lock);
  Block* block = Find(table, handle);
  if (!block) return FALSE;
  // Unlocking a block that is not locked is an error, unlike the FALSE with NO_ERROR answered when
  // the count falls to zero.
  if (block->lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED_BLOCK);
    return FALSE;
  }
  if (--block->lockCount == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  Table& table = Blocks();
  std::lock_guard guard(table.lock);
  Block* block = Find(table, handle);
  return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL handle) {
  Table& table = Blocks();
  std::lock_guard guard(table.lock);
  Block* block = Find(table, handle);
  // The lock count is reported in the low byte: three locks give 3, and a bad handle gives
  // GMEM_INVALID_HANDLE.
  return block ? (block->lockCount & 0xFF) : GMEM_INVALID_HANDLE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (!handle) return nullptr;
  Block* block = nullptr;
  {
    Table& table = Blocks();
    std::lock_guard guard(table.lock);
    block = Find(table, handle);
    if (!block) return handle;
    // The Block leaves the set before it is freed, so no other call can find it; the freeing
    // itself happens after the lock is released.
    table.live.erase(block);
  }
  BigBlockFree(block->data, block->size);
  delete block;
  return nullptr;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // Any flag but LMEM_ZEROINIT is refused.
  if (flags & ~LMEM_ZEROINIT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // malloc(0) may give null; a block of zero bytes still has an address.
  void* block = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  // free accepts null, and the answer is null in every case.
  std::free(block);
  return nullptr;
}
