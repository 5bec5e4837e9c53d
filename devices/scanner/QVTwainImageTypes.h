#pragma once
// The TWAIN records that describe a scanned image: the image information and the block of
// extended image attributes, with the constants the kernel reads from them. Integer widths and
// the packing are TWAIN's (TW_IMAGEINFO is 42 bytes); the one departure is the attribute entry's
// Item, which is pointer-sized so that it can hold a global-memory handle of this platform.

#include "platform/core/wintypes.h"

#include <cstddef>
#include <cstdint>

using TW_INT8 = int8_t;
using TW_INT16 = int16_t;
using TW_INT32 = int32_t;
using TW_UINT8 = uint8_t;
using TW_UINT16 = uint16_t;
using TW_UINT32 = uint32_t;
using TW_BOOL = uint16_t;
using TW_UINTPTR = uintptr_t;

#pragma pack(push, 2)

// value = Whole + Frac / 65536
struct TW_FIX32 {
  TW_INT16 Whole { 0 };
  TW_UINT16 Frac { 0 };
};

struct TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};

struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth { 0 };
  TW_INT32 ImageLength { 0 };
  TW_INT16 SamplesPerPixel { 0 };
  TW_INT16 BitsPerSample[8] {};
  TW_INT16 BitsPerPixel { 0 };
  TW_BOOL Planar { 0 };
  TW_INT16 PixelType { 0 };
  TW_UINT16 Compression { 0 };
};

#pragma pack(pop)

static_assert(sizeof(TW_FIX32) == 4 && sizeof(TW_FRAME) == 16 && sizeof(TW_IMAGEINFO) == 42);

// One extended attribute. When the value (item size x NumItems) fits in four bytes it sits in the
// low bytes of Item; otherwise Item is the handle of a global block that holds it.
struct TW_INFO {
  TW_UINT16 InfoID;
  TW_UINT16 ItemType;
  TW_UINT16 NumItems;
  TW_UINT16 CondCode;
  TW_UINTPTR Item;
};

// A count and that many entries; made with QVAllocExtImageInfo, which leaves room for them all.
struct TW_EXTIMAGEINFO {
  TW_UINT32 NumInfos;
  TW_INFO Info[1];
};

// Item types.
enum : TW_UINT16 {
  TWTY_INT8 = 0x0000,
  TWTY_INT16 = 0x0001,
  TWTY_INT32 = 0x0002,
  TWTY_UINT8 = 0x0003,
  TWTY_UINT16 = 0x0004,
  TWTY_UINT32 = 0x0005,
  TWTY_BOOL = 0x0006,
  TWTY_FIX32 = 0x0007,
  TWTY_FRAME = 0x0008,
  TWTY_STR32 = 0x0009,
  TWTY_STR64 = 0x000a,
  TWTY_STR128 = 0x000b,
  TWTY_STR255 = 0x000c,
  TWTY_STR1024 = 0x000d,
  TWTY_UNI512 = 0x000e,
};

// Compression schemes (TW_IMAGEINFO::Compression).
enum : TW_UINT16 {
  TWCP_NONE = 0,
  TWCP_PACKBITS = 1,
  TWCP_GROUP31D = 2,
  TWCP_GROUP31DEOL = 3,
  TWCP_GROUP32D = 4,
  TWCP_GROUP4 = 5,
  TWCP_JPEG = 6,
  TWCP_LZW = 7,
  TWCP_JBIG = 8,
  TWCP_PNG = 9,
  TWCP_RLE4 = 10,
  TWCP_RLE8 = 11,
  TWCP_BITFIELDS = 12,
};

// Pixel types (TW_IMAGEINFO::PixelType) and pixel flavours.
enum : TW_INT16 { TWPT_BW = 0, TWPT_GRAY = 1, TWPT_RGB = 2 };
enum : TW_UINT16 { TWPF_CHOCOLATE = 0, TWPF_VANILLA = 1 };

// The standard extended attributes the kernel reads by name; the data source's own (0x8001 and
// up) are read by number.
enum : TW_UINT16 {
  TWEI_DESKEWSTATUS = 0x122B,
  TWEI_SKEWORIGINALANGLE = 0x122C,
  TWEI_BOOKNAME = 0x1238,
  TWEI_CHAPTERNUMBER = 0x1239,
  TWEI_DOCUMENTNUMBER = 0x123A,
  TWEI_PAGENUMBER = 0x123B,
  TWEI_CAMERA = 0x123C,
  TWEI_FRAMENUMBER = 0x123D,
  TWEI_FRAME = 0x123E,
  TWEI_PIXELFLAVOR = 0x123F,
};

// Bytes of one item of the type; 0 for a type without a fixed size.
UINT QVTwainItemSize(TW_UINT16 itemType);

// A zero-filled attribute block with room for `count` entries and NumInfos set to it; null when
// memory runs out. The caller owns it and releases it with QVFreeExtImageInfo.
TW_EXTIMAGEINFO* QVAllocExtImageInfo(TW_UINT32 count);
// Frees the block with the out-of-line values of its entries whose CondCode is 0. Null is allowed.
void QVFreeExtImageInfo(TW_EXTIMAGEINFO* block);
// Entry `index` of the block (index < NumInfos).
inline TW_INFO* QVExtImageInfoEntries(TW_EXTIMAGEINFO* block) {
  return reinterpret_cast<TW_INFO*>(reinterpret_cast<BYTE*>(block) + offsetof(TW_EXTIMAGEINFO, Info));
}
inline const TW_INFO* QVExtImageInfoEntries(const TW_EXTIMAGEINFO* block) {
  return reinterpret_cast<const TW_INFO*>(reinterpret_cast<const BYTE*>(block) + offsetof(TW_EXTIMAGEINFO, Info));
}
// TRUE when the entry's value lives in a global block rather than in Item.
BOOL QVExtImageInfoIsOutOfLine(const TW_INFO& entry);
