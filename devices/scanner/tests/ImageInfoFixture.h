/*
 * Builds inputs for the image-description tests: attribute blocks from a list of entries, image
 * records, little-endian values, fixed-width text fields, and byte copies into and out of global
 * memory blocks. MakeAttributes fills one entry per AttributeEntry and chooses, per entry, whether
 * the value goes into its own global block or is packed into the entry's Item field. MakeRecord
 * allocates its record with new. The blocks that BlockOf and MakeAttributes return belong to the
 * caller.
 */
#pragma once
// Attribute blocks and descriptions for the scanner tests, built entry by entry.

#include "devices/scanner/QVVIRTUALSCANNER_IMAGEINFO.h"

#include "platform/core/globalmem.h"

#include <cstring>
#include <string>
#include <vector>

// One attribute as the tests describe it. id, type, count and condCode are copied into the entry
// unchanged.
struct AttributeEntry {
  TW_UINT16 id;
  TW_UINT16 type;
  TW_UINT16 count;
  TW_UINT16 condCode;
  std::vector<BYTE> value;  // out-of-line values go into a global block, others into Item
};

// Least significant byte first, so LE32(0x12345678) gives {0x78, 0x56, 0x34, 0x12}.
inline std::vector<BYTE> LE32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
inline std::vector<BYTE> LE16(WORD v) { return {BYTE(v), BYTE(v >> 8)}; }
// A text in a field of `size` bytes (the text is not terminated when it fills the field).
inline std::vector<BYTE> Field(const std::string& text, size_t size) {
  std::vector<BYTE> bytes(size, 0);
  // Text longer than the field is cut off. For example, "ABCDE" in a 4-byte field becomes ABCD
  // with no terminator, and shorter text is padded with zeros.
  std::memcpy(bytes.data(), text.data(), std::min(size, text.size()));
  return bytes;
}

inline TW_EXTIMAGEINFO* MakeAttributes(const std::vector<AttributeEntry>& list) {
  TW_EXTIMAGEINFO* block = QVAllocExtImageInfo(TW_UINT32(list.size()));
  TW_INFO* entries = QVExtImageInfoEntries(block);
  for (size_t i = 0; i < list.size(); ++i) {
    const AttributeEntry& e = list[i];
    entries[i] = {e.id, e.type, e.count, e.condCode, 0};
    // Whether the value is out of line is decided from the entry just written, not from the size
    // of e.value.
    if (QVExtImageInfoIsOutOfLine(entries[i])) {
      // GHND gives zeroed memory. An empty value gets a zero-size block, and the copy is skipped.
      HGLOBAL value = GlobalAlloc(GHND, e.value.size());
      if (!e.value.empty()) std::memcpy(GlobalLock(value), e.value.data(), e.value.size());
      GlobalUnlock(value);
      entries[i].Item = reinterpret_cast<TW_UINTPTR>(value);
    } else {
      BYTE item[4] {};
      if (!e.value.empty()) std::memcpy(item, e.value.data(), std::min<size_t>(4, e.value.size()));
      // Only the first four value bytes are used, little-endian and zero-padded; LE16(0x0102)
      // gives Item 0x0102. The DWORD cast keeps the shift by 24 out of signed int.
      entries[i].Item = TW_UINTPTR(item[0] | (item[1] << 8) | (item[2] << 16) | (DWORD(item[3]) << 24));
    }
  }
  return block;
}

inline TW_IMAGEINFO* MakeRecord(int width, int height, int bitsPerPixel, TW_UINT16 compression, double xres = 300,
                                double yres = 300) {
  auto* record = new TW_IMAGEINFO;
  record->XResolution = QVVIRTUALSCANNER_IMAGEINFO::FloatToFIX32(xres);
  record->YResolution = QVVIRTUALSCANNER_IMAGEINFO::FloatToFIX32(yres);
  record->ImageWidth = width;
  record->ImageLength = height;
  record->BitsPerPixel = TW_INT16(bitsPerPixel);
  record->Compression = compression;
  return record;
}

// Copies GlobalSize bytes. The block is left allocated, and the caller still owns it.
inline std::vector<BYTE> BlockBytes(HGLOBAL block) {
  std::vector<BYTE> bytes(GlobalSize(block));
  std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
  GlobalUnlock(block);
  return bytes;
}

inline HGLOBAL BlockOf(const std::vector<BYTE>& bytes) {
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}
