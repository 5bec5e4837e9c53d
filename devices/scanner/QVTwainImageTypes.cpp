/*
 * Gives TWAIN item sizes and allocates and frees extended-image-info blocks, whose entries hold
 * either a value in Item or a handle to a global block with it.
 */
#include "devices/scanner/QVTwainImageTypes.h"

#include "platform/core/globalmem.h"

#include <cstdlib>

UINT QVTwainItemSize(TW_UINT16 itemType) {
  switch (itemType) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32: return 4;
    case TWTY_FRAME: return 16;
    case TWTY_STR32: return 34;
    case TWTY_STR64: return 66;
    case TWTY_STR128: return 130;
    case TWTY_STR255: return 256;
    case TWTY_STR1024: return 1026;
    case TWTY_UNI512: return 1024;
    default: return 0;
  }
}

// Values over four bytes are out of line: three UINT16 items take 6 bytes, while one INT32 fits in
// Item.
BOOL QVExtImageInfoIsOutOfLine(const TW_INFO& entry) {
  return entry.CondCode == 0 && size_t(QVTwainItemSize(entry.ItemType)) * entry.NumItems > 4;
}

TW_EXTIMAGEINFO* QVAllocExtImageInfo(TW_UINT32 count) {
  // A count of 0 still reserves one entry.
  size_t bytes = offsetof(TW_EXTIMAGEINFO, Info) + sizeof(TW_INFO) * (count ? size_t(count) : 1);
  auto* block = static_cast<TW_EXTIMAGEINFO*>(std::calloc(1, bytes));
  if (block) block->NumInfos = count;
  return block;
}

void QVFreeExtImageInfo(TW_EXTIMAGEINFO* block) {
  if (!block) return;
  TW_INFO* entries = QVExtImageInfoEntries(block);
  // Only entries that QVExtImageInfoIsOutOfLine marks as out of line have their Item freed.
  for (TW_UINT32 i = 0; i < block->NumInfos; ++i)
    if (QVExtImageInfoIsOutOfLine(entries[i]) && entries[i].Item)
      GlobalFree(reinterpret_cast<HGLOBAL>(entries[i].Item));
  std::free(block);
}
