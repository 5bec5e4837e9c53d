/*
 * Tests an image description that holds a TWAIN image record and a block of extended attributes.
 * The record getters read the record. The attribute getters look up an entry by ID and need the
 * right item type, a zero condition code and enough value bytes. ToData packs the record and the
 * attributes into one global block, starting with a four-byte tag. FromData reads such a block
 * back and refuses one that does not hold what it counts. The fixture's helpers build the records,
 * the entries and the little-endian bytes the cases use.
 */
#include "devices/scanner/QVVIRTUALSCANNER_IMAGEINFO.h"

#include "devices/scanner/tests/ImageInfoFixture.h"

#include <gtest/gtest.h>

#include <memory>

using Info = QVVIRTUALSCANNER_IMAGEINFO;

// A default description has no record, so each record getter fails and leaves its outputs as they
// were: a is still 7 after all five calls.
TEST(ScannerImageRecord, RecordGettersNeedARecordAndMapTheCompression) {
  Info empty;
  int a = 7, b = 7;
  double x = 7, y = 7;
  EXPECT_FALSE(empty.GetSize(a, b));
  EXPECT_FALSE(empty.GetBitsPerPixel(a));
  EXPECT_FALSE(empty.GetResolution(x, y));
  EXPECT_FALSE(empty.GetResolution(a, b));
  EXPECT_FALSE(empty.GetCompressionType(a));
  EXPECT_EQ(a, 7);

  Info info(MakeRecord(2480, 3508, 24, TWCP_NONE, 300.75, -2.5));
  ASSERT_TRUE(info.GetSize(a, b));
  EXPECT_EQ(a, 2480);
  EXPECT_EQ(b, 3508);
  ASSERT_TRUE(info.GetResolution(x, y));
  EXPECT_DOUBLE_EQ(x, 300.75);
  EXPECT_DOUBLE_EQ(y, -2.5);
  ASSERT_TRUE(info.GetResolution(a, b));
  EXPECT_EQ(a, 300);
  EXPECT_EQ(b, -2) << "truncated toward zero";

  // TWAIN's compression -> the kernel's type; Group 3 1-D and 1-D with EOLs swap.
  const std::pair<TW_UINT16, int> compressions[] = {
      {TWCP_NONE, 0}, {TWCP_PACKBITS, 1}, {TWCP_GROUP31D, 3}, {TWCP_GROUP31DEOL, 2}, {TWCP_GROUP32D, 4},
      {TWCP_GROUP4, 5}, {TWCP_JPEG, 6}, {TWCP_BITFIELDS, 12}, {13, -1}, {0xFFFF, -1}};
  // A compression with no mapping, such as 13 or 0xFFFF, still makes the getter succeed, with -1
  // as the type.
  for (auto [compression, type] : compressions) {
    Info one(MakeRecord(1, 1, 1, compression));
    int got = 99;
    EXPECT_TRUE(one.GetCompressionType(got));
    EXPECT_EQ(got, type) << "compression " << compression;
  }
}

TEST(ScannerImageRecord, FloatToFIX32RoundsHalfAwayFromZero) {
  struct Case {
    double x;
    TW_INT16 whole;
    TW_UINT16 frac;
  };
  // Each pair reads as Whole + Frac/65536. For example, -1.5 is -2 + 32768/65536. -2.5/65536
  // rounds away from zero to -3 units, stored as Whole -1 and Frac 65533, since -1 + 65533/65536
  // is -3/65536.
  const Case cases[] = {
      {300.0, 300, 0},
      {-1.5, -2, 32768},
      {0.25, 0, 16384},
      {2.5 / 65536, 0, 3},    // 2.5 units of 1/65536 round up
      {-2.5 / 65536, -1, 65533},
      {-0.4 / 65536, 0, 0},
  };
  for (const Case& c : cases) {
    TW_FIX32 fix = Info::FloatToFIX32(c.x);
    EXPECT_EQ(fix.Whole, c.whole) << c.x;
    EXPECT_EQ(fix.Frac, c.frac) << c.x;
  }
}

TEST(ScannerImageRecord, SimpleInfoDescribesOneTwoAndThreeByteDepths) {
  struct Case {
    int bits;
    bool compressed;
    TW_INT16 samples, pixelType;
    TW_INT16 bitsPerSample[3];
    TW_UINT16 compression;
  };
  // A compressed 1-bit image gets Group 4 and a compressed 8- or 24-bit image gets JPEG.
  // Twenty-four bits become three 8-bit RGB samples.
  const Case cases[] = {
      {1, false, 1, TWPT_BW, {1, 0, 0}, TWCP_NONE},   {1, true, 1, TWPT_BW, {1, 0, 0}, TWCP_GROUP4},
      {8, false, 1, TWPT_GRAY, {8, 0, 0}, TWCP_NONE}, {8, true, 1, TWPT_GRAY, {8, 0, 0}, TWCP_JPEG},
      {24, true, 3, TWPT_RGB, {8, 8, 8}, TWCP_JPEG},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Info> info(Info::CreateSimpleInfo(200.5, 100, 640, 480, c.bits, c.compressed));
    ASSERT_TRUE(info) << c.bits;
    const TW_IMAGEINFO& r = *info->GetImageInfo();
    EXPECT_EQ(info->GetExtImageInfo(), nullptr);
    EXPECT_EQ(r.XResolution.Whole, 200);
    // 200.5 packs as Whole 200 and Frac 32768, half of 65536.
    EXPECT_EQ(r.XResolution.Frac, 32768);
    EXPECT_EQ(r.YResolution.Whole, 100);
    EXPECT_EQ(r.ImageWidth, 640);
    EXPECT_EQ(r.ImageLength, 480);
    EXPECT_EQ(r.BitsPerPixel, c.bits);
    EXPECT_EQ(r.SamplesPerPixel, c.samples);
    EXPECT_EQ(r.PixelType, c.pixelType);
    EXPECT_EQ(r.Compression, c.compression) << c.bits << " compressed " << c.compressed;
    EXPECT_EQ(r.Planar, 0);
    // The BitsPerSample slots past the listed samples must stay zero.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.BitsPerSample[i], i < 3 ? c.bitsPerSample[i] : 0);
  }
  // Depths 0, 4, 16 and 32 are refused with a null pointer.
  for (int bits : {0, 4, 16, 32}) EXPECT_EQ(Info::CreateSimpleInfo(300, 300, 10, 10, bits, false), nullptr) << bits;
}

// Member-function pointers let one loop cover every DWORD attribute getter. GetResolution and
// GetCompression here read the attributes 0x800C and 0x8008, not the record.
TEST(ScannerImageRecord, NumberGettersReadTheirAttributeOnly) {
  using Getter = BOOL (Info::*)(DWORD&) const;
  struct Case {
    const char* what;
    Getter get;
    TW_UINT16 id;
  };
  const Case cases[] = {
      {"chapter", &Info::GetChapterNumber, 4665},        {"document", &Info::GetDocumentNumber, 4666},
      {"page", &Info::GetPageNumber, 4667},              {"frame number", &Info::GetFrameNumber, 4669},
      {"deskew status", &Info::GetDeskewStatus, 4651},   {"skew original", &Info::GetSkewOriginalAngle, 4652},
      {"page side", &Info::GetPageSide, 0x8001},         {"document count", &Info::GetDocumentCount, 0x8002},
      {"length", &Info::GetLength, 0x8003},              {"level", &Info::GetLevel, 0x8004},
      {"mode", &Info::GetMode, 0x8005},                  {"line length", &Info::GetLineLength, 0x8006},
      {"page length", &Info::GetPageLength, 0x8007},     {"compression", &Info::GetCompression, 0x8008},
      {"date", &Info::GetDate, 0x8009},                  {"time", &Info::GetTime, 0x800A},
      {"roll", &Info::GetRoll, 0x800B},                  {"resolution", &Info::GetResolution, 0x800C},
      {"bit order", &Info::GetBitOrder, 0x800D},         {"skew", &Info::GetSkew, 0x800E},
      {"momentary", &Info::GetMomentaryFlag, 0x800F},    {"latched", &Info::GetLatchedFlag, 0x8010},
      {"deskew", &Info::GetDeskew, 0x8012},              {"deskew angle", &Info::GetDeskewAngle, 0x8013},
      {"polarity", &Info::GetPolarity, 0x8014},          {"printer index", &Info::GetPrinterIndex, 0x8016},
      {"page image", &Info::GetPageImageNumber, 0x8017}, {"page serial", &Info::GetPageSerialNumber, 0x8018},
      {"x offset", &Info::GetXOffset, 0x801F},           {"y offset", &Info::GetYOffset, 0x8020},
      {"feature patch", &Info::GetFeaturePatch, 0x8021}, {"patch detected", &Info::GetPatchDetected, 0x8029},
      {"confidence", &Info::GetDeskewConfidenceFactor, 0x802B},
      {"bitonal contrast", &Info::GetBitonalContrast, 0x802D},
      {"multifeed", &Info::GetMultiFeed, 0x8032},        {"long paper", &Info::GetLongPaperSegment, 0x8035},
      {"long paper last", &Info::GetLongPaperLastSegment, 0x8036},
  };
  // Every attribute present at once, each with a value of its own.
  std::vector<AttributeEntry> all;
  // Each entry gets 0x10000 plus its own ID, so every value is distinct and a getter that read
  // another getter's entry would give a wrong number.
  for (const Case& c : cases) all.push_back({c.id, TWTY_UINT32, 1, 0, LE32(0x10000u + c.id)});
  Info info(nullptr, MakeAttributes(all));
  for (const Case& c : cases) {
    DWORD value = 0;
    EXPECT_TRUE((info.*c.get)(value)) << c.what;
    EXPECT_EQ(value, 0x10000u + c.id) << c.what;
  }

  // Alone, an attribute answers only its own getter.
  Info one(nullptr, MakeAttributes({{0x8001, TWTY_UINT32, 1, 0, LE32(5)}}));
  for (const Case& c : cases) {
    DWORD value = 77;
    // Only the page-side getter, ID 0x8001, may succeed with this single entry.
    EXPECT_EQ((one.*c.get)(value), c.id == 0x8001) << c.what;
  }
  DWORD unused = 0;
  // This getter has no row in the table, so it is checked apart.
  EXPECT_FALSE(one.GetFolderCornerPercentage(unused));
}

TEST(ScannerImageRecord, AnAttributeIsRefusedByItsFirstEntryTypeOrCondition) {
  struct Case {
    const char* what;
    std::vector<AttributeEntry> entries;
    BOOL found;
    DWORD value;
  };
  // The lookup stops at the first entry with the ID. An unsupported first entry hides a good
  // second one. TWTY_INT32, a nonzero condition or zero items each refuse the entry. For an array,
  // the first item is read.
  const Case cases[] = {
      {"present", {{0x8001, TWTY_UINT32, 1, 0, LE32(9)}}, TRUE, 9},
      {"absent", {{0x8002, TWTY_UINT32, 1, 0, LE32(9)}}, FALSE, 0},
      {"another type", {{0x8001, TWTY_INT32, 1, 0, LE32(9)}}, FALSE, 0},
      {"not supported", {{0x8001, TWTY_UINT32, 1, 1, LE32(9)}}, FALSE, 0},
      {"first entry decides", {{0x8001, TWTY_UINT32, 1, 1, LE32(1)}, {0x8001, TWTY_UINT32, 1, 0, LE32(2)}}, FALSE, 0},
      {"first of two good", {{0x8001, TWTY_UINT32, 1, 0, LE32(1)}, {0x8001, TWTY_UINT32, 1, 0, LE32(2)}}, TRUE, 1},
      {"no items", {{0x8001, TWTY_UINT32, 0, 0, {}}}, FALSE, 0},
      {"first of an array", {{0x8001, TWTY_UINT32, 2, 0, {4, 0, 0, 0, 5, 0, 0, 0}}}, TRUE, 4},
  };
  for (const Case& c : cases) {
    Info info(nullptr, MakeAttributes(c.entries));
    DWORD value = 0;
    EXPECT_EQ(info.GetPageSide(value), c.found) << c.what;
    // A refused lookup leaves the output at its starting 0.
    EXPECT_EQ(value, c.value) << c.what;
  }
  // A record with no attribute block answers no attribute getter.
  Info none(MakeRecord(1, 1, 1, 0));
  DWORD value = 0;
  EXPECT_FALSE(none.GetPageSide(value)) << "no attribute block";
}

TEST(ScannerImageRecord, TextsTablesAndFramesComeFromTheirValueBlocks) {
  // shortTable holds 255 items, one fewer than the 256 a table getter asks for.
  std::vector<BYTE> histogram(256), shortTable(255);
  for (int i = 0; i < 256; ++i) histogram[i] = BYTE(255 - i);
  auto fix = [](TW_INT16 whole, TW_UINT16 frac) {
    std::vector<BYTE> b = LE16(WORD(whole)), f = LE16(frac);
    b.insert(b.end(), f.begin(), f.end());
    return b;
  };
  std::vector<BYTE> frame;
  // Four FIX32 values in left, top, right, bottom order: 1 + 32768/65536 = 1.5, -3 + 0.5 = -2.5, 8
  // + 16384/65536 = 8.25, and 11.
  for (auto part : {fix(1, 32768), fix(-3, 32768), fix(8, 16384), fix(11, 0)}) frame.insert(frame.end(), part.begin(), part.end());

  Info info(nullptr, MakeAttributes({
                         {0x8011, TWTY_STR32, 1, 0, Field("4711-\xE9t\xE9", 34)},
                         {0x8015, TWTY_STR255, 1, 0, Field(std::string(256, 'P'), 256)},  // fills its field
                         {TWEI_BOOKNAME, TWTY_STR1024, 1, 0, Field("Ledger", 1026)},
                         {TWEI_CAMERA, TWTY_UINT32, 1, 0, LE32(1)},                        // not a text
                         {0x802F, TWTY_UINT8, 256, 0, histogram},
                         {0x8030, TWTY_UINT8, 255, 0, shortTable},                         // one short
                         {TWEI_FRAME, TWTY_FRAME, 1, 0, frame},
                         {TWEI_PIXELFLAVOR, TWTY_UINT16, 1, 0, LE16(1)},
                         {0x8033, TWTY_INT32, 1, 0, LE32(DWORD(-250))},
                     }));
  CString text;
  ASSERT_TRUE(info.GetBarcode(text));
  // The 34-byte STR32 field is read as ANSI text, so each \xE9 byte becomes U+00E9.
  EXPECT_EQ(text, CString(u"4711-\u00E9t\u00E9")) << "ANSI text";
  ASSERT_TRUE(info.GetPrinterString(text));
  EXPECT_EQ(text.GetLength(), 256) << "an unterminated text ends with its field";
  ASSERT_TRUE(info.GetBookName(text));
  EXPECT_EQ(text, CString(u"Ledger"));
  // A camera entry of type TWTY_UINT32 is not taken by the text getter.
  EXPECT_FALSE(info.GetCamera(text));

  QVVIRTUALSCANNER_DATA256 table;
  ASSERT_TRUE(info.GetSumHistogram(table));
  EXPECT_EQ(std::vector<BYTE>(table.data, table.data + 256), histogram);
  EXPECT_FALSE(info.GetDifferenceHistogram(table)) << "needs exactly 256 items";

  QVVIRTUALSCANNER_FRAME f;
  ASSERT_TRUE(info.GetFrame(f));
  EXPECT_DOUBLE_EQ(f.left, 1.5);
  EXPECT_DOUBLE_EQ(f.top, -2.5);
  EXPECT_DOUBLE_EQ(f.right, 8.25);
  EXPECT_DOUBLE_EQ(f.bottom, 11);
  CRect rect;
  ASSERT_TRUE(info.GetFrame(rect));
  EXPECT_EQ(rect, CRect(1, -2, 8, 11)) << "truncated toward zero";

  WORD flavor = 0;
  ASSERT_TRUE(info.GetPixelFlavor(flavor));
  EXPECT_EQ(flavor, 1);
  LONG angle = 0;
  ASSERT_TRUE(info.GetDeskewAngleActual(angle));
  // The INT32 value is stored as the DWORD bit pattern of -250 and read back signed.
  EXPECT_EQ(angle, -250);
}

namespace {

// A description with a record and one attribute of each storage kind.
std::unique_ptr<Info> RichInfo() {
  std::vector<BYTE> histogram(256);
  for (int i = 0; i < 256; ++i) histogram[i] = BYTE(i * 7);
  // A 1728 by 2200 Group 4 record with four entries. The unsupported 0x8030 entry carries no value
  // bytes but still counts as an entry when packed.
  return std::make_unique<Info>(MakeRecord(1728, 2200, 1, TWCP_GROUP4, 200, 100),
                                MakeAttributes({
                                    {0x8001, TWTY_UINT32, 1, 0, LE32(2)},
                                    {0x8011, TWTY_STR64, 1, 0, Field("BC-12", 66)},
                                    {0x802F, TWTY_UINT8, 256, 0, histogram},
                                    {0x8030, TWTY_UINT8, 256, 1, {}},  // not supported: no value bytes
                                }));
}

}  // namespace

TEST(ScannerImageRecordPacking, PackedFormHoldsRecordAndAttributesLittleEndian) {
  // ToData needs a record and gives a null handle without one.
  EXPECT_EQ(Info().ToData(), nullptr) << "no record";

  Info plain(MakeRecord(0x01020304, 7, 24, TWCP_JPEG, 300.5, 150));
  HGLOBAL block = plain.ToData();
  ASSERT_NE(block, nullptr);
  std::vector<BYTE> bytes = BlockBytes(block);
  // 46 bytes: the four-byte tag and the 42-byte TW_IMAGEINFO.
  ASSERT_EQ(bytes.size(), 46u);
  // After the tag, 300.5 packs as 44,1 (Whole 300) and 0,0x80 (Frac 32768). 150 packs as 150,0
  // with a zero Frac, and the width 0x01020304 packs as 4,3,2,1.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 16),
            (std::vector<BYTE> {0x78, 0x56, 0x34, 0x12, 44, 1, 0, 0x80, 150, 0, 0, 0, 4, 3, 2, 1}));
  // Counting the tag, offsets 38 and 44 are BitsPerPixel and Compression.
  EXPECT_EQ(bytes[38], 24);
  EXPECT_EQ(bytes[44], TWCP_JPEG);
  Info other;
  // A block with no attribute part is refused, and the empty description gets no record from it.
  EXPECT_FALSE(other.FromData(block)) << "a block of the record alone is refused";
  EXPECT_EQ(other.GetImageInfo(), nullptr);
  GlobalFree(block);

  std::unique_ptr<Info> rich = RichInfo();
  block = rich->ToData();
  ASSERT_NE(block, nullptr);
  // 16 + 12 per entry + the out-of-line values beyond their 4-byte Item.
  EXPECT_EQ(GlobalSize(block), 46u + 16 + 12 * 4 + (66 - 4) + (256 - 4));
  bytes = BlockBytes(block);
  EXPECT_EQ(bytes[46], 4);                                               // NumInfos
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 50, bytes.begin() + 62),  // first entry, inline value
            (std::vector<BYTE> {0x01, 0x80, TWTY_UINT32, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
  // The second entry starts at 62, so 70 is its Item field, where the text begins.
  EXPECT_EQ(bytes[70], 'B') << "the text follows its entry head";
  GlobalFree(block);
}

TEST(ScannerImageRecordPacking, UnpackingRestoresEveryAttribute) {
  std::unique_ptr<Info> rich = RichInfo();
  HGLOBAL block = rich->ToData();
  // The starting record and mode attribute show that a successful FromData replaces both.
  Info copy(MakeRecord(1, 1, 8, TWCP_NONE), MakeAttributes({{0x8005, TWTY_UINT32, 1, 0, LE32(1)}}));
  ASSERT_TRUE(copy.FromData(block));
  GlobalFree(block);

  EXPECT_EQ(std::memcmp(copy.GetImageInfo(), rich->GetImageInfo(), sizeof(TW_IMAGEINFO)), 0);
  DWORD value = 0;
  EXPECT_FALSE(copy.GetMode(value)) << "the attributes were replaced";
  ASSERT_TRUE(copy.GetPageSide(value));
  EXPECT_EQ(value, 2u);
  CString text;
  ASSERT_TRUE(copy.GetBarcode(text));
  EXPECT_EQ(text, CString(u"BC-12"));
  QVVIRTUALSCANNER_DATA256 before, after;
  ASSERT_TRUE(rich->GetSumHistogram(before));
  ASSERT_TRUE(copy.GetSumHistogram(after));
  EXPECT_EQ(std::memcmp(before.data, after.data, 256), 0);
  // The unsupported entry is still refused after the round trip.
  EXPECT_FALSE(copy.GetDifferenceHistogram(after));

  // A packed block with attributes also makes the record of an empty description.
  block = rich->ToData();
  // An empty description takes its record from the block as well.
  Info fresh;
  ASSERT_TRUE(fresh.FromData(block));
  GlobalFree(block);
  int width = 0, height = 0;
  ASSERT_TRUE(fresh.GetSize(width, height));
  EXPECT_EQ(width, 1728);
}

TEST(ScannerImageRecordPacking, BlocksThatDoNotHoldWhatTheyCountAreRefused) {
  std::unique_ptr<Info> rich = RichInfo();
  HGLOBAL packed = rich->ToData();
  const std::vector<BYTE> good = BlockBytes(packed);
  GlobalFree(packed);

  // cut keeps a prefix of the good block. withCount overwrites NumInfos at offset 46.
  auto cut = [&good](size_t size) { return std::vector<BYTE>(good.begin(), good.begin() + size); };
  auto withCount = [&good](DWORD count) {
    std::vector<BYTE> bytes = good;
    std::vector<BYTE> le = LE32(count);
    std::copy(le.begin(), le.end(), bytes.begin() + 46);
    return bytes;
  };
  std::vector<BYTE> badMagic = good;
  badMagic[0] ^= 1;
  std::vector<BYTE> hugeText = good;
  // Entries start at 50, 12 bytes apiece, with NumItems at +4. So 66 is the low byte of the text
  // entry's count.
  hugeText[46 + 4 + 12 + 4] = 0xFF;  // the text entry's NumItems: 255 x 66 bytes
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool recordFilled;
  };
  // A block of 46 bytes, or one with a changed tag, is refused before the record is touched. From
  // 47 bytes on, the record is copied in (width 1728) before the attribute part fails. The old
  // attributes stay in every case.
  const Case cases[] = {
      {"46 bytes", cut(46), false},
      {"47 bytes", cut(47), true},
      {"48 bytes", cut(48), true},
      {"49 bytes: no whole count", cut(49), true},
      {"magic", badMagic, false},
      {"count beyond the block", withCount(0xFFFFFFFF), true},
      {"one entry more than there is", withCount(6), true},
      {"histogram cut short", cut(good.size() - 16 - 12 - 10), true},
      {"value longer than the block", hugeText, true},
  };
  for (const Case& c : cases) {
    // Width 9 and the mode attribute mark what a failed FromData leaves in place.
    Info info(MakeRecord(9, 9, 8, TWCP_NONE), MakeAttributes({{0x8005, TWTY_UINT32, 1, 0, LE32(3)}}));
    HGLOBAL block = BlockOf(c.bytes);
    EXPECT_FALSE(info.FromData(block)) << c.what;
    GlobalFree(block);
    int width = 0, height = 0;
    ASSERT_TRUE(info.GetSize(width, height));
    EXPECT_EQ(width, c.recordFilled ? 1728 : 9) << c.what;
    DWORD mode = 0;
    EXPECT_TRUE(info.GetMode(mode)) << c.what << ": the attributes stay";
  }
  Info info;
  // A null handle is refused.
  EXPECT_FALSE(info.FromData(nullptr));
}

TEST(ScannerImageRecordPacking, ValueBlocksShorterThanTheirEntryAreReadNoFurther) {
  // A source that allocates 3 bytes for a 34-byte text and 100 for a 256-byte table.
  Info info(MakeRecord(1, 1, 1, TWCP_NONE), MakeAttributes({
                                                {0x8011, TWTY_STR32, 1, 0, Field("AB", 3)},
                                                {0x802F, TWTY_UINT8, 256, 0, std::vector<BYTE>(100, 9)},
                                            }));
  CString text;
  ASSERT_TRUE(info.GetBarcode(text));
  // Only the three allocated bytes are read, ending at their terminator.
  EXPECT_EQ(text, CString(u"AB"));
  QVVIRTUALSCANNER_DATA256 table;
  // 100 bytes cannot fill a 256-byte table.
  EXPECT_FALSE(info.GetSumHistogram(table)) << "fewer than 256 bytes";

  HGLOBAL block = info.ToData();
  ASSERT_NE(block, nullptr);
  std::vector<BYTE> bytes = BlockBytes(block);
  // Two 12-byte entries give 24. The text adds 34 - 4 = 30 and the table adds 256 - 4 = 252.
  ASSERT_EQ(bytes.size(), 46u + 16 + 24 + 30 + 252) << "the packed form keeps the entries' sizes";
  EXPECT_EQ(bytes[58], 'A');
  // The text's 34 bytes start at the first entry's Item at 58: 'A', 'B', then 32 zero bytes, the
  // first of them the terminator.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 60, bytes.begin() + 92), std::vector<BYTE>(32, 0));
  Info copy;
  ASSERT_TRUE(copy.FromData(block));
  GlobalFree(block);
  ASSERT_TRUE(copy.GetSumHistogram(table)) << "the packed table is whole, zero-filled";
  // The 100 given bytes come through and the remaining 156 are zero.
  EXPECT_EQ(table.data[99], 9);
  EXPECT_EQ(table.data[100], 0);
}
