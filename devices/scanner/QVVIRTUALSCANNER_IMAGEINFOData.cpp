// QVVIRTUALSCANNER_IMAGEINFO, its packed form and the descriptions it makes from a few numbers.
//
// The packed form is one movable, zero-filled block, all integers little-endian:
//   0-3    the magic
//   4-43   the record up to and including PixelType
//   44-45  Compression
//   46 on  the attributes: NumInfos (4 bytes), then per entry InfoID, ItemType, NumItems and
//          CondCode (2 bytes each) followed by the 4-byte Item or, for a value that does not fit in
//          it (and CondCode 0), by the value's bytes; then 12 zero bytes.
// The block comes from another component, so unpacking believes no count or size in it that the
// block's own size does not bear out.

#include "devices/scanner/QVVIRTUALSCANNER_IMAGEINFO.h"

#include "devices/scanner/LittleEndian.h"

#include "platform/core/globalmem.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace qvscanner;

namespace {

// The attribute part's fixed bytes: the count and the zero tail after the entries.
constexpr size_t kAttributeFrame = 16;
constexpr size_t kEntryHead = 8;
constexpr size_t kEntrySize = 12;

void PackFix32(BYTE* p, TW_FIX32 value) {
  WriteLE16(p, WORD(value.Whole));
  WriteLE16(p + 2, value.Frac);
}

TW_FIX32 UnpackFix32(const BYTE* p) { return {TW_INT16(ReadLE16(p)), ReadLE16(p + 2)}; }

void PackRecord(BYTE* p, const TW_IMAGEINFO& record) {
  PackFix32(p + 4, record.XResolution);
  PackFix32(p + 8, record.YResolution);
  WriteLE32(p + 12, DWORD(record.ImageWidth));
  WriteLE32(p + 16, DWORD(record.ImageLength));
  WriteLE16(p + 20, WORD(record.SamplesPerPixel));
  for (int i = 0; i < 8; ++i) WriteLE16(p + 22 + 2 * i, WORD(record.BitsPerSample[i]));
  WriteLE16(p + 38, WORD(record.BitsPerPixel));
  WriteLE16(p + 40, record.Planar);
  WriteLE16(p + 42, WORD(record.PixelType));
  WriteLE16(p + 44, record.Compression);
}

void UnpackRecord(const BYTE* p, TW_IMAGEINFO& record) {
  record.XResolution = UnpackFix32(p + 4);
  record.YResolution = UnpackFix32(p + 8);
  record.ImageWidth = TW_INT32(ReadLE32(p + 12));
  record.ImageLength = TW_INT32(ReadLE32(p + 16));
  record.SamplesPerPixel = TW_INT16(ReadLE16(p + 20));
  for (int i = 0; i < 8; ++i) record.BitsPerSample[i] = TW_INT16(ReadLE16(p + 22 + 2 * i));
  record.BitsPerPixel = TW_INT16(ReadLE16(p + 38));
  record.Planar = ReadLE16(p + 40);
  record.PixelType = TW_INT16(ReadLE16(p + 42));
  record.Compression = ReadLE16(p + 44);
}

size_t ValueBytes(const TW_INFO& entry) { return size_t(QVTwainItemSize(entry.ItemType)) * entry.NumItems; }

size_t PackedAttributeSize(const TW_EXTIMAGEINFO& attributes) {
  size_t size = kAttributeFrame + kEntrySize * attributes.NumInfos;
  const TW_INFO* entries = QVExtImageInfoEntries(&attributes);
  for (TW_UINT32 i = 0; i < attributes.NumInfos; ++i)
    if (QVExtImageInfoIsOutOfLine(entries[i])) size += ValueBytes(entries[i]) - 4;
  return size;
}

void PackAttributes(BYTE* p, const TW_EXTIMAGEINFO& attributes) {
  WriteLE32(p, attributes.NumInfos);
  p += 4;
  const TW_INFO* entries = QVExtImageInfoEntries(&attributes);
  for (TW_UINT32 i = 0; i < attributes.NumInfos; ++i) {
    const TW_INFO& entry = entries[i];
    WriteLE16(p, entry.InfoID);
    WriteLE16(p + 2, entry.ItemType);
    WriteLE16(p + 4, entry.NumItems);
    WriteLE16(p + 6, entry.CondCode);
    p += kEntryHead;
    if (!QVExtImageInfoIsOutOfLine(entry)) {
      WriteLE32(p, DWORD(entry.Item));
      p += 4;
      continue;
    }
    // A value block shorter than the entry says leaves zeros behind it.
    size_t bytes = ValueBytes(entry);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(entry.Item);
    if (const BYTE* value = block ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr) {
      std::memcpy(p, value, std::min(bytes, size_t(GlobalSize(block))));
      GlobalUnlock(block);
    }
    p += bytes;
  }
}

// Reads the entry at `at` and moves past it; FALSE when the bytes left do not hold it.
BOOL UnpackEntry(const BYTE* p, size_t size, size_t& at, TW_INFO& entry) {
  if (size - at < kEntryHead) return FALSE;
  entry.InfoID = ReadLE16(p + at);
  entry.ItemType = ReadLE16(p + at + 2);
  entry.NumItems = ReadLE16(p + at + 4);
  entry.CondCode = ReadLE16(p + at + 6);
  at += kEntryHead;
  BOOL outOfLine = QVExtImageInfoIsOutOfLine(entry);
  size_t bytes = outOfLine ? ValueBytes(entry) : 4;
  if (size - at < bytes) return FALSE;
  if (!outOfLine) {
    entry.Item = ReadLE32(p + at);
  } else {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    void* value = block ? GlobalLock(block) : nullptr;
    if (!value) {
      if (block) GlobalFree(block);
      return FALSE;
    }
    std::memcpy(value, p + at, bytes);
    GlobalUnlock(block);
    entry.Item = reinterpret_cast<TW_UINTPTR>(block);
  }
  at += bytes;
  return TRUE;
}

// A new attribute block from `size` packed bytes; null when they do not hold a whole one.
TW_EXTIMAGEINFO* UnpackAttributes(const BYTE* p, size_t size) {
  if (size < 4) return nullptr;
  TW_UINT32 count = ReadLE32(p);
  if (count > (size - 4) / kEntrySize) return nullptr;
  TW_EXTIMAGEINFO* attributes = QVAllocExtImageInfo(count);
  if (!attributes) return nullptr;
  TW_INFO* entries = QVExtImageInfoEntries(attributes);
  size_t at = 4;
  for (TW_UINT32 i = 0; i < count; ++i) {
    // Entries not reached hold no value block, so freeing the whole block is safe.
    if (!UnpackEntry(p, size, at, entries[i])) {
      QVFreeExtImageInfo(attributes);
      return nullptr;
    }
  }
  return attributes;
}

}  // namespace

TW_FIX32 QVVIRTUALSCANNER_IMAGEINFO::FloatToFIX32(double x) {
  auto v = int32_t(x * 65536.0 + (x < 0 ? -0.5 : 0.5));
  return {TW_INT16(v >> 16), TW_UINT16(v & 0xFFFF)};
}

QVVIRTUALSCANNER_IMAGEINFO* QVVIRTUALSCANNER_IMAGEINFO::CreateSimpleInfo(double xres, double yres, int width,
                                                                         int height, int bitsPerPixel,
                                                                         bool compressed) {
  // Depth, samples, pixel type and the compression of compressed images.
  struct Depth {
    int bits;
    TW_INT16 samples;
    TW_INT16 pixelType;
    TW_UINT16 compression;
  };
  static constexpr Depth kDepths[] = {{1, 1, TWPT_BW, TWCP_GROUP4}, {8, 1, TWPT_GRAY, TWCP_JPEG}, {24, 3, TWPT_RGB, TWCP_JPEG}};
  const Depth* depth = std::find_if(std::begin(kDepths), std::end(kDepths),
                                    [bitsPerPixel](const Depth& d) { return d.bits == bitsPerPixel; });
  if (depth == std::end(kDepths)) return nullptr;

  auto record = std::make_unique<TW_IMAGEINFO>();
  record->SamplesPerPixel = depth->samples;
  for (int i = 0; i < depth->samples; ++i) record->BitsPerSample[i] = TW_INT16(depth->bits / depth->samples);
  record->PixelType = depth->pixelType;
  record->Compression = compressed ? depth->compression : TW_UINT16(TWCP_NONE);
  record->XResolution = FloatToFIX32(xres);
  record->YResolution = FloatToFIX32(yres);
  record->ImageWidth = width;
  record->ImageLength = height;
  record->BitsPerPixel = TW_INT16(bitsPerPixel);
  return new QVVIRTUALSCANNER_IMAGEINFO(record.release(), nullptr);
}

HGLOBAL QVVIRTUALSCANNER_IMAGEINFO::ToData() const {
  if (!m_record) return nullptr;
  size_t size = kPackedRecordSize + (m_attributes ? PackedAttributeSize(*m_attributes) : 0);
  HGLOBAL block = GlobalAlloc(GHND, size);
  BYTE* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  WriteLE32(p, kPackedMagic);
  PackRecord(p, *m_record);
  if (m_attributes) PackAttributes(p + kPackedRecordSize, *m_attributes);
  GlobalUnlock(block);
  return block;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::ValidateData(HGLOBAL block) const {
  size_t size = block ? GlobalSize(block) : 0;
  if (size <= kPackedRecordSize) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
  if (!p) return FALSE;
  BOOL valid = ReadLE32(p) == kPackedMagic;
  GlobalUnlock(block);
  return valid;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::FromData(HGLOBAL block) {
  if (!ValidateData(block)) return FALSE;
  size_t size = GlobalSize(block);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
  if (!p) return FALSE;
  if (!m_record) m_record = std::make_unique<TW_IMAGEINFO>();
  UnpackRecord(p, *m_record);
  TW_EXTIMAGEINFO* attributes = UnpackAttributes(p + kPackedRecordSize, size - kPackedRecordSize);
  GlobalUnlock(block);
  if (!attributes) return FALSE;
  m_attributes.reset(attributes);
  return TRUE;
}
