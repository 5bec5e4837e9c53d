#pragma once
#pragma GCC visibility push(default)
// Memory for blocks that may be large: a page's pixels, DIB sections, global blocks.
//
// A block of kBigBlockBytes or more is a mapping of its own that starts on a huge-page boundary
// and is marked for huge pages, so that the kernel may back it 2 MB at a time: the first touch of
// a colour page's 100 MB costs some fifty faults instead of 25,000. Freeing unmaps it, so the
// memory goes back to the system at once. A smaller block comes from the heap.
//
// The caller keeps the block's size and hands it back with the block; blocks of one kind of call
// are not freed by another (free(), delete). Safe from any thread.

#include "platform/core/wintypes.h"

// The smallest block that is mapped apart: two huge pages.
constexpr SIZE_T kBigBlockBytes = SIZE_T(4) << 20;
// The boundary big blocks start on: one huge page.
constexpr SIZE_T kHugePageBytes = SIZE_T(2) << 20;

// A block of `bytes` (a block of none still has an address), zero-filled when `zeroed`; a big one
// is always zero-filled, as fresh mappings are. Null when there is no room.
void* BigBlockAlloc(SIZE_T bytes, bool zeroed);
// The block resized to `bytes`, its first bytes kept (as many as both sizes hold) and, when
// `zeroed`, the bytes it grows by zero. It may move. Null when there is no room, and then the block
// is unchanged.
void* BigBlockReAlloc(void* block, SIZE_T oldBytes, SIZE_T bytes, bool zeroed);
// Frees a block of `bytes` (null is ignored).
void BigBlockFree(void* block, SIZE_T bytes);
#pragma GCC visibility pop
