/*
 * Tests for the static converters of CQVVirtualScanner, which turn a scanned data block and its
 * QVVIRTUALSCANNER_IMAGEINFO description into a CQVBitmapHandle. The helpers in the anonymous
 * namespace read results back out of the bitmap: one row's bytes, one palette entry, the bytes of
 * an in-memory save, or a pixel's red through the palette. The cases cover uncompressed rows of
 * each depth, data or descriptions the converters refuse, the fax codings and JPEG, whole or
 * scaled.
 */
#include "devices/scanner/CQVVirtualScanner.h"

#include "devices/scanner/tests/ImageInfoFixture.h"

#include "foundation/imaging/CQVBitmapHandle.h"

#include <gtest/gtest.h>

#include <memory>

using Info = QVVIRTUALSCANNER_IMAGEINFO;

namespace {

// A bitmap that holds something, so that a failed conversion shows it was freed.
void Occupy(CQVBitmapHandle& bitmap) { ASSERT_TRUE(bitmap.Create(4, 4, 8)); }

// Copies a whole row, padding included, between Access and Release. For example, 3 pixels of 24
// bits give 9 bytes padded to 12.
std::vector<BYTE> Row(CQVBitmapHandle& bitmap, int row) {
  BYTE* bits = bitmap.Access();
  std::vector<BYTE> bytes(bits + row * bitmap.GetBytesPerLine(), bits + (row + 1) * bitmap.GetBytesPerLine());
  bitmap.Release();
  return bytes;
}

RGBQUAD Entry(const CQVBitmapHandle& bitmap, int index) {
  // The entry starts zeroed, so anything GetPalette leaves unwritten reads as black.
  RGBQUAD entry {};
  bitmap.GetPalette(index, 1, &entry);
  return entry;
}

// The bytes the bitmap saves into memory (none when saving fails).
std::vector<BYTE> Saved(CQVBitmapHandle& bitmap, BOOL (CQVBitmapHandle::*save)(HGLOBAL*, DWORD*)) {
  HGLOBAL block = nullptr;
  DWORD size = 0;
  if (!(bitmap.*save)(&block, &size)) return {};
  std::vector<BYTE> bytes = BlockBytes(block);
  // The save reports the length it wrote, and the copy is cut to that length, since the block may
  // hold more.
  bytes.resize(size);
  GlobalFree(block);
  return bytes;
}

// The red of a palette bitmap's pixel, through its palette.
int Shade(const CQVBitmapHandle& bitmap, int x, int y) {
  // The low byte of the colour is taken as a palette index, and -1 marks a pixel that cannot be
  // read.
  COLORREF colour = 0;
  if (!bitmap.GetPixelColor(x, y, colour)) return -1;
  return Entry(bitmap, int(colour & 0xFF)).rgbRed;
}

}  // namespace

TEST(ScannerConverters, UncompressedRowsOfEachDepthBecomeTheBitmap) {
  // 24 bits, 3 x 2 pixels: RGB rows of 9 bytes into BGR rows of 12.
  std::vector<BYTE> rgb = {0x11, 0x22, 0x33, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // The fractional resolutions 300.9 and 200.2 are expected back as the whole numbers 300 and 200.
  Info colour(MakeRecord(3, 2, 24, TWCP_NONE, 300.9, 200.2));
  CQVBitmapHandle bitmap;
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(rgb.data(), ULONG(rgb.size()), &colour, bitmap));
  EXPECT_EQ(bitmap.GetWidth(), 3);
  EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
  // Each 9-byte RGB row becomes BGR and is padded with zeros to 12 bytes.
  EXPECT_EQ(Row(bitmap, 0), (std::vector<BYTE> {0x33, 0x22, 0x11, 3, 2, 1, 6, 5, 4, 0, 0, 0}));
  EXPECT_EQ(Row(bitmap, 1), (std::vector<BYTE> {9, 8, 7, 12, 11, 10, 15, 14, 13, 0, 0, 0}));
  EXPECT_EQ(bitmap.GetXDPI(), 300);
  EXPECT_EQ(bitmap.GetYDPI(), 200);

  // 8 bits: rows as they are, with a grey ramp.
  std::vector<BYTE> grey = {0, 128, 255, 7, 8, 9};
  Info greyInfo(MakeRecord(3, 2, 8, TWCP_NONE));
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap_NoCompress(grey.data(), ULONG(grey.size()), &greyInfo, bitmap));
  std::vector<BYTE> second = Row(bitmap, 1);
  EXPECT_EQ(std::vector<BYTE>(second.begin(), second.begin() + 3), (std::vector<BYTE> {7, 8, 9}));
  // A grey ramp maps index i to red, green and blue all equal to i.
  EXPECT_EQ(Entry(bitmap, 200).rgbRed, 200);
  EXPECT_EQ(Entry(bitmap, 200).rgbBlue, 200);

  // 16-bit grey and 48-bit colour, samples low byte first: each sample's high byte, grey with a
  // grey ramp, colour turned to BGR.
  std::vector<BYTE> grey16 = {0xFF, 0x00, 0x00, 0x80, 0x34, 0x12, 0x01, 0xFF, 0x00, 0x00, 0xFE, 0x07};
  // The samples are read low byte first and only the high byte is kept. For example, 0x34, 0x12 is
  // 0x1234, which gives 0x12, and 0xFE, 0x07 gives 0x07.
  Info grey16Info(MakeRecord(3, 2, 16, TWCP_NONE, 150, 150));
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(grey16.data(), ULONG(grey16.size()), &grey16Info, bitmap));
  EXPECT_EQ(bitmap.GetBitsPerPixel(), 8);
  EXPECT_EQ(bitmap.GetXDPI(), 150);
  EXPECT_EQ((std::vector<BYTE> {Row(bitmap, 0)[0], Row(bitmap, 0)[1], Row(bitmap, 0)[2]}),
            (std::vector<BYTE> {0x00, 0x80, 0x12}));
  EXPECT_EQ((std::vector<BYTE> {Row(bitmap, 1)[0], Row(bitmap, 1)[1], Row(bitmap, 1)[2]}),
            (std::vector<BYTE> {0xFF, 0x00, 0x07}));
  EXPECT_EQ(Entry(bitmap, 0x80).rgbGreen, 0x80);
  // The two pixels' high bytes are 11, 22, 33 and 1, 2, 3, stored as BGR, so the 6-byte row is
  // padded to 8.
  std::vector<BYTE> rgb48 = {0, 0x11, 0, 0x22, 0, 0x33, 0xFF, 1, 0xFF, 2, 0xFF, 3};
  Info rgb48Info(MakeRecord(2, 1, 48, TWCP_NONE));
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap_NoCompress(rgb48.data(), ULONG(rgb48.size()), &rgb48Info, bitmap));
  EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
  EXPECT_EQ(Row(bitmap, 0), (std::vector<BYTE> {0x33, 0x22, 0x11, 3, 2, 1, 0, 0}));

  // 1 bit, 10 pixels: two bytes a row; the flavour decides which index is black.
  std::vector<BYTE> bits = {0xF0, 0xC0, 0x0F, 0x40};
  struct Case {
    const char* what;
    std::vector<AttributeEntry> attributes;
    BYTE zeroRed;
  };
  // Without a flavour, index 0 is white, as with vanilla. Chocolate makes index 0 black.
  const Case cases[] = {
      {"no flavour", {}, 255},
      {"chocolate", {{TWEI_PIXELFLAVOR, TWTY_UINT16, 1, 0, LE16(TWPF_CHOCOLATE)}}, 0},
      {"vanilla", {{TWEI_PIXELFLAVOR, TWTY_UINT16, 1, 0, LE16(TWPF_VANILLA)}}, 255},
  };
  for (const Case& c : cases) {
    Info info(MakeRecord(10, 2, 1, TWCP_NONE), c.attributes.empty() ? nullptr : MakeAttributes(c.attributes));
    ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(bits.data(), ULONG(bits.size()), &info, bitmap)) << c.what;
    EXPECT_EQ(Row(bitmap, 1)[0], 0x0F) << c.what;
    EXPECT_EQ(Row(bitmap, 1)[1], 0x40) << c.what;
    EXPECT_EQ(Entry(bitmap, 0).rgbRed, c.zeroRed) << c.what;
    EXPECT_EQ(Entry(bitmap, 1).rgbRed, 255 - c.zeroRed) << c.what;
  }
}

TEST(ScannerConverters, UnusableDataOrDescriptionsFailWithTheBitmapFreed) {
  std::vector<BYTE> data(64, 0x55);
  struct Case {
    const char* what;
    TW_IMAGEINFO* record;  // null: no description at all
    ULONG length;
  };
  // Each short length is one byte under the need. For example, 9 one-bit pixels make 2 bytes a
  // row, times 4 rows is 8, so 7 fails; 2x2 at 48 bits is 24, so 23 fails.
  const Case cases[] = {
      {"one byte short, 24 bits", MakeRecord(3, 2, 24, TWCP_NONE), 17},
      {"one byte short, 1 bit", MakeRecord(9, 4, 1, TWCP_NONE), 7},
      {"one byte short, 16 bits", MakeRecord(2, 2, 16, TWCP_NONE), 7},
      {"one byte short, 48 bits", MakeRecord(2, 2, 48, TWCP_NONE), 23},
      {"12 bits", MakeRecord(2, 2, 12, TWCP_NONE), 64},
      {"no width", MakeRecord(0, 2, 8, TWCP_NONE), 64},
      {"negative height", MakeRecord(2, -1, 8, TWCP_NONE), 64},
      {"no data", MakeRecord(2, 2, 8, TWCP_NONE), 0},
      {"packbits", MakeRecord(2, 2, 8, TWCP_PACKBITS), 64},
      {"unknown compression", MakeRecord(2, 2, 8, 99), 64},
      {"fax of 8 bits", MakeRecord(2, 2, 8, TWCP_GROUP4), 64},
      {"fax without a height", MakeRecord(8, 0, 1, TWCP_GROUP4), 64},
      {"JPEG that is not", MakeRecord(2, 2, 8, TWCP_JPEG), 64},
      {"no record", nullptr, 64},
  };
  for (const Case& c : cases) {
    Info info(c.record);
    // Every case goes through both the plain overload and the overload with a scale of 2.
    for (int scaled = 0; scaled < 2; ++scaled) {
      CQVBitmapHandle bitmap;
      // The bitmap holds an image beforehand, so finding it empty afterwards proves that the
      // failed conversion freed it.
      Occupy(bitmap);
      BOOL ok = scaled ? CQVVirtualScanner::BufferData_Bitmap(data.data(), c.length, &info, 2, bitmap)
                       : CQVVirtualScanner::BufferData_Bitmap(data.data(), c.length, &info, bitmap);
      EXPECT_FALSE(ok) << c.what;
      EXPECT_TRUE(bitmap.IsEmpty()) << c.what;
    }
  }
  CQVBitmapHandle bitmap;
  Occupy(bitmap);
  // Here the description pointer itself is null, not only the record inside it.
  EXPECT_FALSE(CQVVirtualScanner::BufferData_Bitmap(data.data(), 64, nullptr, bitmap));
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(ScannerConverters, FaxCodingsFollowTheSwappedGroup3Kinds) {
  // One row of eight pixels, white 2, black 4, white 2, in Modified Huffman codes (white 2 = 0111,
  // black 4 = 011): without end-of-line codes from a byte boundary, and after an EOL.
  std::vector<BYTE> plain = {0x76, 0xE0};
  // The twelve-bit EOL 000000000001 comes first, and the same three codes follow it.
  std::vector<BYTE> withEol = {0x00, 0x17, 0x6E};
  CQVBitmapHandle fromPlain, fromEol;
  Info plainInfo(MakeRecord(8, 1, 1, TWCP_GROUP31D, 204, 98));
  Info eolInfo(MakeRecord(8, 1, 1, TWCP_GROUP31DEOL, 204, 98));
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(plain.data(), ULONG(plain.size()), &plainInfo, fromPlain));
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(withEol.data(), ULONG(withEol.size()), &eolInfo, fromEol));
  for (CQVBitmapHandle* b : {&fromPlain, &fromEol}) {
    EXPECT_EQ(b->GetWidth(), 8);
    EXPECT_EQ(b->GetXDPI(), 204);
    EXPECT_EQ(b->GetYDPI(), 98);
    // Pixels 2 through 5 are black (red 0), and the other four are white (red 255).
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Shade(*b, x, 0), x >= 2 && x < 6 ? 0 : 255) << x;
  }

  // Group 4: a page made by the imaging layer comes back as it was.
  CQVBitmapHandle page;
  ASSERT_TRUE(page.Create(40, 16, 1));
  // A block of index 1 covers x 8 to 29 and y 4 to 11 on an otherwise index-0 page.
  for (int y = 4; y < 12; ++y)
    for (int x = 8; x < 30; ++x) page.SetPixelIndex(x, y, 1);
  std::vector<BYTE> data = Saved(page, &CQVBitmapHandle::SaveMemory_FaxG4);
  ASSERT_FALSE(data.empty());
  Info g4Info(MakeRecord(40, 16, 1, TWCP_GROUP4));
  CQVBitmapHandle decoded;
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(data.data(), ULONG(data.size()), &g4Info, decoded));
  // The sampled points straddle the block's edges: x 8 and 29 are inside and 30 is outside, and y
  // 4 and 11 are inside.
  for (int y : {0, 4, 11, 15})
    for (int x : {0, 8, 29, 30, 39}) EXPECT_EQ(Shade(decoded, x, y), Shade(page, x, y)) << x << "," << y;
  // This guards against a decode that passes only because both images are uniform.
  EXPECT_NE(Shade(decoded, 8, 4), Shade(decoded, 0, 0)) << "the block stands out";
}

TEST(ScannerConverters, JpegDataDecodesWholeOrScaledWithTheDescribedResolution) {
  CQVBitmapHandle source;
  // The bitmap is left blank, so only size and resolution are checked, not pixel content.
  ASSERT_TRUE(source.Create(32, 16, 24));
  std::vector<BYTE> data = Saved(source, &CQVBitmapHandle::SaveMemory_Jpg);
  ASSERT_FALSE(data.empty());

  Info info(MakeRecord(32, 16, 24, TWCP_JPEG, 400, 401));
  CQVBitmapHandle whole, half;
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(data.data(), ULONG(data.size()), &info, whole));
  EXPECT_EQ(whole.GetWidth(), 32);
  EXPECT_EQ(whole.GetHeight(), 16);
  EXPECT_EQ(whole.GetXDPI(), 400);
  EXPECT_EQ(whole.GetYDPI(), 401);
  // A scale of 2 halves 32x16 to 16x8 while the described resolution is kept.
  ASSERT_TRUE(CQVVirtualScanner::BufferData_Bitmap(data.data(), ULONG(data.size()), &info, 2, half));
  EXPECT_EQ(half.GetWidth(), 16);
  EXPECT_EQ(half.GetHeight(), 8);
  EXPECT_EQ(half.GetYDPI(), 401);

  // The JPEG converters need no description; without one the stream's own resolution stays.
  CQVBitmapHandle bare;
  // A scale of 4 brings the width from 32 to 8, and no description is needed.
  EXPECT_TRUE(CQVVirtualScanner::BufferData_Bitmap_JPEG(data.data(), ULONG(data.size()), nullptr, 4, bare));
  EXPECT_EQ(bare.GetWidth(), 8);

  std::vector<BYTE> cut(data.begin(), data.begin() + 20);
  // The 20-byte stream is refused, and the bitmap, which still held the earlier half-size image,
  // is freed.
  EXPECT_FALSE(CQVVirtualScanner::BufferData_Bitmap(cut.data(), ULONG(cut.size()), &info, 2, half));
  EXPECT_TRUE(half.IsEmpty());
}
