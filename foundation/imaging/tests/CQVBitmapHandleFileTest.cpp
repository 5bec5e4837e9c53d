// Bitmap handles and files: every TIFF of the shared collection, saving in the three formats and
// loading back, memory images, raw fax data, and pages that keep the Group 4 data they came from.

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"

#include "foundation/imaging/tests/ImagingSupport.h"
#include "foundation/util/CDPXBuffer.h"
#include "platform/core/globalmem.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

using namespace imagingtest;
using imaging::test::MaxDifference;
using imaging::test::MeanDifference;
using imaging::test::Pattern;
using imaging::test::Quote;
using imaging::test::ReadAll;
using imaging::test::ReadPnm;
using imaging::test::ReadRgbaTiff;
using imaging::test::Shell;
using imaging::test::TempDir;
using imaging::test::TestFile;
using imaging::test::Wide;

namespace {

// One expected result per shared file. Width, height and bits per pixel are compared exactly with
// what the handle loads. `tolerance` is the largest per-channel difference allowed against the
// tiff2rgba rendering.
struct TiffCase {
  const char* file;
  int width;
  int height;
  int bitsPerPixel;
  int tolerance;  // libtiff's JPEG decoding for tiff2rgba may round differently
};

// Only the JPEG-compressed files allow a difference, of 2. Every other file must match tiff2rgba's
// pixels exactly.
const TiffCase kTiffs[] = {
    {"CCITT-bounds.tif", 2488, 3510, 1, 0}, {"CCITT_1.TIF", 1728, 2376, 1, 0},  {"CCITT_2.TIF", 1728, 2376, 1, 0},
    {"CCITT_3.TIF", 1728, 2376, 1, 0},      {"CCITT_4.TIF", 1728, 2376, 1, 0},  {"G31D.TIF", 2464, 3248, 1, 0},
    {"G32D.TIF", 2464, 3248, 1, 0},         {"G4.TIF", 2464, 3248, 1, 0},       {"bitonal.tif", 1710, 709, 1, 0},
    {"cramps.tif", 800, 607, 8, 0},         {"doc-1211625-8-1.tiff", 1216, 380, 8, 0},
    {"fax2d.tif", 1728, 1082, 1, 0},        {"jello.tif", 256, 192, 8, 0},      {"multipage.tif", 184, 808, 1, 0},
    {"palette1bpp.tif", 100, 100, 1, 0},    {"penguin_jpeg.tif", 1024, 768, 24, 2},
    {"quad-jpeg.tif", 512, 384, 24, 2},     {"rgb8-jpeg-YCrCb.tif", 100, 100, 24, 2},
    {"smallliz.tif", 160, 160, 24, 0},      {"strike.tif", 256, 200, 24, 0},   {"unknown-tags.tif", 100, 37, 24, 0},
    {"ycbcr-cat.tif", 250, 325, 24, 0},     {"zackthecat.tif", 234, 213, 24, 0},
};

// The fixture holds no state of its own. Each entry of kTiffs becomes one LoadsAsLibtiffShowsIt
// test through INSTANTIATE_TEST_SUITE_P below.
class SharedTiffs : public ::testing::TestWithParam<TiffCase> {};

// A 1-bit page with a few strokes, white as palette entry 1.
void Strokes(CQVBitmapHandle& page, int width, int height) {
  // A failing ASSERT here returns from this helper only, though gtest still marks the calling test
  // as failed.
  ASSERT_TRUE(page.Create(width, height, 1));
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      // Ink lies on the main diagonal, on the middle column, in a band just below a third of the
      // height, and on every anti-diagonal where x + y is a multiple of 97. For 333 x 217 the
      // middle column is x = 166, and height / 3 = 72 gives band rows 73 and 74.
      const bool ink = x == y || x == width / 2 || (y > height / 3 && y < height / 3 + 3) || (x + y) % 97 == 0;
      // The two values differ only in their lowest byte. Going by the comment above, background
      // pixels take palette entry 1 and ink takes entry 0.
      page.SetPixelColor(x, y, ink ? 0x01000000 : 0x01000001);
    }
}

// Sorts a file by its first two bytes: "BM" for BMP, FF D8 (the JPEG start-of-image marker) for
// JPEG, and an "II" or "MM" byte-order mark for TIFF. Anything shorter than 4 bytes counts as
// "none".
std::string FileKind(const std::string& path) {
  const std::vector<BYTE> bytes = ReadAll(path);
  if (bytes.size() < 4) return "none";
  if (bytes[0] == 'B' && bytes[1] == 'M') return "BMP";
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) return "JPEG";
  if ((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')) return "TIFF";
  return "other";
}

// What tiffinfo says about a file, in one string.
std::string TiffInfo(const TempDir& dir, const std::string& path) {
  const std::string out = dir.Path("tiffinfo.txt");
  // A failed tiffinfo run gives an empty string, so a caller's find() returns npos and its check
  // fails rather than passing.
  if (!Shell("tiffinfo " + Quote(path) + " > " + Quote(out))) return {};
  const std::vector<BYTE> bytes = ReadAll(out);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// The reference is tiff2rgba's uncompressed RGBA copy of the file. Page 0 of that copy is what the
// handle's own load must reproduce.
TEST_P(SharedTiffs, LoadsAsLibtiffShowsIt) {
  const TiffCase& c = GetParam();
  TempDir dir;
  const std::string reference = dir.Path("reference.tif");
  ASSERT_TRUE(Shell("tiff2rgba -c none " + Quote(TestFile(c.file)) + " " + Quote(reference))) << c.file;
  Picture expected;
  ASSERT_TRUE(ReadRgbaTiff(reference, 0, expected)) << c.file;

  CQVBitmapHandle handle;
  ASSERT_TRUE(handle.Load(Wide(TestFile(c.file)).c_str())) << c.file;
  EXPECT_EQ(handle.GetWidth(), c.width);
  EXPECT_EQ(handle.GetHeight(), c.height);
  EXPECT_EQ(handle.GetBitsPerPixel(), c.bitsPerPixel);
  const int difference = MaxDifference(PictureOf(handle), expected);
  // MaxDifference is negative when the two pictures differ in size, so this catches a size
  // mismatch before the tolerance check below.
  EXPECT_GE(difference, 0) << "size differs from tiff2rgba's";
  EXPECT_LE(difference, c.tolerance) << c.file;
}

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes '_'. For example "G4.TIF" becomes "G4_TIF" and "CCITT-bounds.tif" becomes
// "CCITT_bounds_tif".
INSTANTIATE_TEST_SUITE_P(Collection, SharedTiffs, ::testing::ValuesIn(kTiffs), [](const auto& info) {
  std::string name = info.param.file;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

// Each handle already holds a 10 x 10 bitmap before the failing Load. The test expects that bitmap
// to be discarded rather than kept.
TEST(BitmapHandleFiles, AFailedLoadLeavesTheHandleEmpty) {
  TempDir dir;
  const std::string junk = dir.Path("junk.tif");
  // 300 bytes of 'I' begin with "II" like a little-endian TIFF header, yet no valid TIFF follows.
  WriteFile(junk, std::vector<BYTE>(300, 0x49));
  for (const std::string& path : {junk, dir.Path("missing.tif")}) {
    CQVBitmapHandle handle;
    ASSERT_TRUE(handle.Create(10, 10, 24));
    EXPECT_FALSE(handle.Load(Wide(path).c_str())) << path;
    EXPECT_TRUE(handle.IsEmpty());
  }
  CQVBitmapHandle handle;
  std::vector<BYTE> bytes(100, 0);
  // LoadMemory is expected to refuse all-zero data, a null pointer and a negative size, leaving
  // the handle empty after all three.
  EXPECT_FALSE(handle.LoadMemory(bytes.data(), int(bytes.size())));
  EXPECT_FALSE(handle.LoadMemory(nullptr, 100));
  EXPECT_FALSE(handle.LoadMemory(bytes.data(), -1));
  EXPECT_TRUE(handle.IsEmpty());
}

// Each case builds a handle at `bits` from the same picture and saves it with `format`, `quality`
// and `saveBits`. The saved file must be of kind `kind`, load at `loadedBits` and keep its
// resolution.
TEST(BitmapHandleFiles, SavedFilesLoadBack) {
  TempDir dir;
  const Picture picture = Pattern(120, 90);
  const struct {
    const char* what;
    int bits;
    UINT format;
    int quality;
    int saveBits;
    const char* kind;
    int loadedBits;
    double meanTolerance;
  } cases[] = {
      {"24-bit BMP", 24, 1, 0, 0, "BMP", 24, 0},
      {"8-bit BMP", 8, 1, 0, 0, "BMP", 8, 0},
      {"1-bit BMP", 1, 1, 0, 0, "BMP", 1, 0},
      {"unknown format as BMP", 24, 9, 0, 0, "BMP", 24, 0},
      {"24-bit JPEG", 24, 2, 10, 0, "JPEG", 24, 10},
      {"8-bit JPEG", 8, 2, 10, 0, "JPEG", 8, 2},
      {"1-bit Group 4", 1, 3, 0, 0, "TIFF", 1, 0},
      {"24-bit as 1-bit Group 4", 24, 3, 0, 1, "TIFF", 1, -1},
  };
  // Every case writes to the same "saved.img". Its extension plays no part in the choice of
  // format; the format argument decides that, and FileKind checks the result.
  for (const auto& c : cases) {
    CQVBitmapHandle handle;
    ASSERT_TRUE(HandleOf(picture, c.bits, 0, handle)) << c.what;
    handle.SetXDPI(300);
    handle.SetYDPI(200);
    const std::string path = dir.Path("saved.img");
    // The cases expect format 1 to write BMP, 2 to write JPEG and 3 to write Group 4 TIFF, while
    // the unlisted 9 falls back to BMP. A saveBits of 1 turns the 24-bit picture into a 1-bit
    // page.
    ASSERT_TRUE(handle.Save(Wide(path).c_str(), c.format, c.quality, c.saveBits)) << c.what;
    EXPECT_EQ(FileKind(path), c.kind) << c.what;
    // The magic bytes only say TIFF, so the compression is confirmed from tiffinfo's report.
    if (c.format == 3) {
      EXPECT_NE(TiffInfo(dir, path).find("CCITT Group 4"), std::string::npos) << c.what;
    }

    CQVBitmapHandle loaded;
    ASSERT_TRUE(loaded.Load(Wide(path).c_str())) << c.what;
    EXPECT_EQ(loaded.GetBitsPerPixel(), c.loadedBits) << c.what;
    // The 300 x 200 resolution set above must survive every format, including the lossy and the
    // converted ones.
    EXPECT_EQ(loaded.GetXDPI(), 300) << c.what;
    EXPECT_EQ(loaded.GetYDPI(), 200) << c.what;
    // A meanTolerance of 0 demands exact pixels and a positive one bounds the mean difference. The
    // negative value of the 24-to-1-bit case skips the pixel check, because reducing to one bit
    // changes the pixels.
    if (c.meanTolerance == 0) {
      EXPECT_EQ(MaxDifference(PictureOf(loaded), PictureOf(handle)), 0) << c.what;
    } else if (c.meanTolerance > 0) {
      EXPECT_LE(MeanDifference(PictureOf(loaded), PictureOf(handle)), c.meanTolerance) << c.what;
    }
  }
  CQVBitmapHandle empty;
  // Saving an empty handle fails, and the test also checks that no file appears.
  EXPECT_FALSE(empty.Save(Wide(dir.Path("empty.bmp")).c_str(), 1, 0, 0));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("empty.bmp")));
}

// Pictures as other programs write them save as BMP and load back unchanged: PNG in 8-bit grey,
// in an 8-bit palette and in colour (ImageMagick).
TEST(BitmapHandleFiles, PngPicturesSaveAsBmp) {
  TempDir dir;
  const std::string plain = dir.Path("plain.ppm");
  ASSERT_TRUE(imaging::test::WritePnm(plain, Pattern(121, 91)));
  const struct {
    const char* what;
    const char* convert;
    int bits;
  } cases[] = {
      {"8-bit grey PNG", "-colorspace gray -type grayscale -define png:color-type=0 -depth 8", 8},
      {"16-bit grey PNG", "-colorspace gray -type grayscale -define png:color-type=0 -depth 16", 8},
      {"grey PNG with alpha", "-colorspace gray -alpha set -define png:color-type=4 -depth 8", 8},
      {"grey PNG at 300 dpi", "-colorspace gray -type grayscale -units PixelsPerInch -density 300 -depth 8", 8},
      {"4-bit palette PNG", "-colors 16 -define png:color-type=3", 4},
      {"colour PNG", "-define png:color-type=2 -depth 8", 24},
  };
  for (const auto& c : cases) {
    const std::string png = dir.Path("picture.png"), bmp = dir.Path("picture.bmp");
    // The "png:" prefix makes ImageMagick write PNG whatever the file name; each case's options
    // pick the PNG colour type and depth.
    ASSERT_TRUE(Shell("convert " + Quote(plain) + " " + c.convert + " " + Quote("png:" + png))) << c.what;
    CQVBitmapHandle loaded;
    ASSERT_TRUE(loaded.Load(Wide(png).c_str())) << c.what;
    // The expected depths record how the handle maps PNG variants: 16-bit grey and grey with alpha
    // load as 8 bits, and a 16-colour palette loads as 4 bits.
    EXPECT_EQ(loaded.GetBitsPerPixel(), c.bits) << c.what;
    ASSERT_TRUE(loaded.Save(Wide(bmp).c_str(), 1, 0, 0)) << c.what;
    EXPECT_EQ(FileKind(bmp), "BMP") << c.what;
    CQVBitmapHandle back;
    ASSERT_TRUE(back.Load(Wide(bmp).c_str())) << c.what;
    EXPECT_EQ(back.GetBitsPerPixel(), c.bits) << c.what;
    // The BMP round trip must keep both the depth and every pixel of the PNG as loaded.
    EXPECT_EQ(MaxDifference(PictureOf(back), PictureOf(loaded)), 0) << c.what;
  }
}

TEST(BitmapHandleFiles, MemoryImagesOfJpegAndRawGroup4) {
  CQVBitmapHandle page;
  Strokes(page, 333, 217);
  page.SetXDPI(204);
  page.SetYDPI(98);

  HGLOBAL block = nullptr;
  DWORD size = 0;
  // SaveMemory_FaxG4 hands out a moveable global block whose GlobalSize equals the reported size,
  // so BytesOf can copy the whole block.
  ASSERT_TRUE(page.SaveMemory_FaxG4(&block, &size));
  ASSERT_GT(size, 0u);
  EXPECT_EQ(GlobalSize(block), size);
  std::vector<BYTE> raw = BytesOf(block);
  GlobalFree(block);
  // This only rules out a little-endian TIFF header at the start of the data.
  EXPECT_FALSE(raw[0] == 'I' && raw[1] == 'I') << "raw data, no TIFF around it";

  CQVBitmapHandle decoded;
  // The arguments are data, size, width, height, x and y resolution, and a fax kind, where 4 is
  // the kind the Group 4 cases use. Because the raw data holds no header, the size and resolution
  // come only from these arguments.
  ASSERT_TRUE(decoded.LoadMemory_FaxRaw(raw.data(), int(raw.size()), 333, 217, 204, 98, 4));
  EXPECT_EQ(decoded.GetBitsPerPixel(), 1);
  EXPECT_EQ(decoded.GetXDPI(), 204);
  EXPECT_EQ(decoded.GetYDPI(), 98);
  EXPECT_EQ(MaxDifference(PictureOf(decoded), PictureOf(page)), 0);
  // Zero bytes of data fail and leave the handle empty. A zero width is refused as well.
  EXPECT_FALSE(decoded.LoadMemory_FaxRaw(raw.data(), 0, 333, 217, 204, 98, 4));
  EXPECT_TRUE(decoded.IsEmpty());
  EXPECT_FALSE(decoded.LoadMemory_FaxRaw(raw.data(), int(raw.size()), 0, 217, 204, 98, 4));

  // JPEG only from 8 and 24 bits, Group 4 only from 1 bit; nothing is handed out otherwise.
  HGLOBAL untouched = reinterpret_cast<HGLOBAL>(1);
  // The 1-bit stroke page cannot go to JPEG, and the 24-bit page below cannot go to Group 4.
  EXPECT_FALSE(page.SaveMemory_Jpg(&untouched, &size));
  EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(1));
  CQVBitmapHandle colour;
  ASSERT_TRUE(HandleOf(Pattern(64, 48), 24, 0, colour));
  EXPECT_FALSE(colour.SaveMemory_FaxG4(&untouched, &size));
  EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(1));
  ASSERT_TRUE(colour.SaveMemory_Jpg(&block, &size));
  std::vector<BYTE> jpeg = BytesOf(block);
  GlobalFree(block);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  CQVBitmapHandle reloaded;
  ASSERT_TRUE(reloaded.LoadMemory(jpeg.data(), int(size)));
  // JPEG is lossy, so only the mean difference is bounded here.
  EXPECT_LE(MeanDifference(PictureOf(reloaded), PictureOf(colour)), 10.0);
}

TEST(BitmapHandleFiles, RawFaxDataOfOtherWriters) {
  TempDir dir;
  const std::string pbm = dir.Path("page.pbm");
  // 301 is not a multiple of 8, so each coded row ends partway through a byte. The three drawn
  // strokes give the coders both runs and edges.
  ASSERT_TRUE(Shell("convert -size 301x120 xc:white -fill black -draw 'line 0,0 300,119' -draw 'rectangle 40,30 90,60' "
                    "-draw 'line 150,0 150,119' " + Quote(pbm)));
  Picture expected;
  ASSERT_TRUE(ReadPnm(pbm, expected));
  const struct {
    std::string make;  // writes page.raw, or a one-strip TIFF page.tif whose strip is the data
    UINT faxFormat;
    bool reversed;  // the data with the first pixel of each byte in its least significant bit
  } cases[] = {
      {"convert " + Quote(pbm) + " group4:" + Quote(dir.Path("page.raw")), 4, false},
      {"convert " + Quote(pbm) + " group4:" + Quote(dir.Path("page.raw")), 4, true},
      {"convert " + Quote(pbm) + " fax:" + Quote(dir.Path("page.raw")), 1, false},
      {"convert " + Quote(pbm) + " -compress Group4 " + Quote(dir.Path("g4.tif")) + " && tiffcp -c g3:2d -r 100000 " +
           Quote(dir.Path("g4.tif")) + " " + Quote(dir.Path("page.tif")),
       3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    // Removing page.raw first means a missing file reads as empty. The TIFF case then falls back
    // to page.tif instead of rereading the raw file left by the case before it.
    std::remove(dir.Path("page.raw").c_str());
    ASSERT_TRUE(Shell(c.make));
    std::vector<BYTE> bytes = ReadAll(dir.Path("page.raw"));
    if (bytes.empty()) {
      // tiffcp's "-r 100000" puts the whole page in one strip, so raw strip 0 is the complete G3
      // 2-D data without TIFF framing.
      TIFF* tif = TIFFOpen(dir.Path("page.tif").c_str(), "r");
      ASSERT_NE(tif, nullptr);
      bytes.resize(size_t(TIFFRawStripSize(tif, 0)));
      ASSERT_EQ(TIFFReadRawStrip(tif, 0, bytes.data(), tmsize_t(bytes.size())), tmsize_t(bytes.size()));
      TIFFClose(tif);
    }
    // TIFFReverseBits mirrors the bit order within each byte. The loader must still give the same
    // picture for data in the reversed order.
    if (c.reversed) TIFFReverseBits(bytes.data(), tmsize_t(bytes.size()));
    CQVBitmapHandle handle;
    // Every case must decode to exactly the PBM picture at 301 x 120, whatever the writer and the
    // bit order.
    ASSERT_TRUE(handle.LoadMemory_FaxRaw(bytes.data(), int(bytes.size()), 301, 120, 200, 200, c.faxFormat));
    EXPECT_EQ(MaxDifference(PictureOf(handle), expected), 0);
  }
}

namespace {

// Group 4 data of a page with a few zero bytes after its end, which decoders pass over: data the
// handle's own coder never writes, so that what SaveMemory_FaxG4 gives tells passed from coded.
std::vector<BYTE> StoredGroup4(CQVBitmapHandle& page, std::vector<BYTE>& coded) {
  HGLOBAL block = nullptr;
  DWORD size = 0;
  // On failure both the result and `coded` stay as they were. Callers check for an empty result.
  if (!page.SaveMemory_FaxG4(&block, &size)) return {};
  coded = BytesOf(block);
  GlobalFree(block);
  std::vector<BYTE> stored = coded;
  // Four zero bytes follow the end of the coded page. Decoders pass over them, so the stored data
  // decodes to the same picture while differing from anything the handle's coder writes.
  stored.insert(stored.end(), 4, 0);
  return stored;
}

std::vector<BYTE> Group4Of(CQVBitmapHandle& handle) {
  HGLOBAL block = nullptr;
  DWORD size = 0;
  // An empty result means SaveMemory_FaxG4 refused, as it does for a handle with no pixels and no
  // kept data.
  if (!handle.SaveMemory_FaxG4(&block, &size)) return {};
  std::vector<BYTE> bytes = BytesOf(block);
  GlobalFree(block);
  return bytes;
}

}  // namespace

// A page made from Group 4 data hands that data on while its pixels can only have been read; any
// operation that may change them makes it code the pixels again.
TEST(BitmapHandleFaxG4Source, KeptWhileThePixelsAreOnlyRead) {
  CQVBitmapHandle page;
  Strokes(page, 333, 217);
  const Picture picture = PictureOf(page);
  std::vector<BYTE> coded;
  const std::vector<BYTE> stored = StoredGroup4(page, coded);
  ASSERT_FALSE(stored.empty());
  TempDir dir;
  struct Case {
    const char* name;
    bool keeps;
    std::function<bool(CQVBitmapHandle&)> run;
  };
  // Read-only operations must keep the kept data. Operations that can write are expected to drop
  // it even when they leave the pixels as they were, such as writing a pixel's own colour,
  // flipping twice, or handing out a pixel pointer through Access or GetPtr.
  const Case cases[] = {
      {"nothing", true, [](CQVBitmapHandle&) { return true; }},
      {"GetPixelColor", true, [](CQVBitmapHandle& h) { COLORREF c = 0; return bool(h.GetPixelColor(3, 3, c)); }},
      {"ConvertToDIB", true, [](CQVBitmapHandle& h) { HGLOBAL d = h.ConvertToDIB(0); return d && !GlobalFree(d); }},
      {"GetRowData", true,
       [](CQVBitmapHandle& h) {
         CDPXMemBuffer row;
         const bool ok = h.AccessRowData(row) && h.GetRowData(7, row);
         h.ReleaseRowData(row);
         return ok;
       }},
      {"Save", true, [&dir](CQVBitmapHandle& h) { return bool(h.Save(Wide(dir.Path("page.bmp")).c_str(), 1, 0, 0)); }},
      {"copied", true, [](CQVBitmapHandle& h) { CQVBitmapHandle copy; return bool(copy.Create(h)) && !copy.HasFaxG4Source(); }},
      {"SetXDPI", true, [](CQVBitmapHandle& h) { h.SetXDPI(300); return true; }},
      {"GetPalette", true, [](CQVBitmapHandle& h) { RGBQUAD e[2]; return bool(h.GetPalette(0, 2, e)); }},
      {"SetPixelColor to its colour", false,
       [](CQVBitmapHandle& h) { COLORREF c = 0; return h.GetPixelColor(3, 3, c) && h.SetPixelColor(3, 3, c); }},
      {"SetPixelIndex", false, [](CQVBitmapHandle& h) { h.SetPixelIndex(3, 3, 1); return true; }},
      {"PutRowData", false,
       [](CQVBitmapHandle& h) {
         CDPXMemBuffer row;
         const bool ok = h.AccessRowData(row) && h.GetRowData(7, row) && h.PutRowData(7, row);
         h.ReleaseRowData(row);
         return ok;
       }},
      {"Access", false, [](CQVBitmapHandle& h) { const bool ok = h.Access() != nullptr; h.Release(); return ok; }},
      {"GetPtr", false, [](CQVBitmapHandle& h) { return h.GetPtr() != nullptr; }},
      {"CreateDCW", false, [](CQVBitmapHandle& h) { const bool ok = h.CreateDCW() != nullptr; h.DeleteDC(); return ok; }},
      {"SetPalette", false, [](CQVBitmapHandle& h) { RGBQUAD e[2]; return h.GetPalette(0, 2, e) && h.SetPalette(0, 2, e); }},
      {"SetPerspective", false, [](CQVBitmapHandle& h) { return bool(h.SetPerspective(1)); }},
      {"Flip twice", false, [](CQVBitmapHandle& h) { return h.Flip() && h.Flip(); }},
      {"Reverse", false, [](CQVBitmapHandle& h) { return bool(h.Reverse()); }},
      {"Rotate", false, [](CQVBitmapHandle& h) { return bool(h.Rotate(9000, 0, 0)); }},
      {"Resize", false, [](CQVBitmapHandle& h) { return bool(h.Resize(100, 60, 0)); }},
      {"Crop", false, [](CQVBitmapHandle& h) { return bool(h.Crop(CRect(10, 10, 200, 100))); }},
      {"BinaryBitmap", false, [](CQVBitmapHandle& h) { return bool(h.BinaryBitmap()); }},
      {"StoreRecordToChange", false, [](CQVBitmapHandle& h) { h.StoreRecordToChange(); return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs once with decoding deferred until the pixels are wanted and once decoded at
    // load. Both paths must give the same results.
    for (BOOL defer : {TRUE, FALSE}) {
      CQVBitmapHandle handle;
      ASSERT_TRUE(handle.LoadFaxG4Page(stored, 333, 217, 204, 98, defer));
      EXPECT_TRUE(handle.HasFaxG4Source());
      EXPECT_EQ(handle.GetWidth(), 333);
      EXPECT_EQ(handle.GetXDPI(), 204);
      ASSERT_TRUE(c.run(handle));
      EXPECT_EQ(handle.HasFaxG4Source(), c.keeps);
      const std::vector<BYTE> given = Group4Of(handle);
      ASSERT_FALSE(given.empty());
      if (c.keeps) {
        // Equality with `stored`, trailing zeros included, shows that the data was passed on
        // rather than coded again.
        EXPECT_EQ(given, stored);
        EXPECT_EQ(MaxDifference(PictureOf(handle), picture), 0);
      } else {
        // Coded again from what the pixels are now.
        CQVBitmapHandle back;
        // The width and height come from the handle, because Rotate, Resize and Crop change the
        // page size.
        ASSERT_TRUE(back.LoadMemory_FaxRaw(const_cast<BYTE*>(given.data()), int(given.size()), handle.GetWidth(),
                                           handle.GetHeight(), 200, 200, 4));
        EXPECT_EQ(MaxDifference(PictureOf(back), PictureOf(handle)), 0);
        // The handle's coder never appends the trailing zeros, so coded-again data can never equal
        // `stored`.
        EXPECT_NE(given, stored);
      }
    }
  }
}

TEST(BitmapHandleFaxG4Source, MovesWithTheBitmapAndDamagedDataShowsWhenDecoded) {
  CQVBitmapHandle page;
  Strokes(page, 333, 217);
  std::vector<BYTE> coded;
  const std::vector<BYTE> stored = StoredGroup4(page, coded);

  CQVBitmapHandle first, second;
  ASSERT_TRUE(first.LoadFaxG4Page(stored, 333, 217, 200, 200, TRUE));
  // Attach moves the pixels and the kept Group 4 data into `second`, leaving `first` empty with no
  // data.
  ASSERT_TRUE(second.Attach(first));
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_FALSE(first.HasFaxG4Source());
  EXPECT_TRUE(second.HasFaxG4Source());
  EXPECT_EQ(MaxDifference(PictureOf(second), PictureOf(page)), 0);
  EXPECT_EQ(Group4Of(second), stored);
  // Free drops the kept data along with the pixels.
  second.Free();
  EXPECT_FALSE(second.HasFaxG4Source());

  // Data that is no Group 4 at all: the page tells its size until its pixels are wanted, then it
  // is empty.
  std::vector<BYTE> garbage(stored.size());
  // A fixed byte pattern, the same on every run, that is not valid Group 4 data.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = BYTE(i * 7919 % 251);
  CQVBitmapHandle damaged;
  // A deferred load does no decoding, so it succeeds and reports the size it was given.
  ASSERT_TRUE(damaged.LoadFaxG4Page(garbage, 333, 217, 200, 200, TRUE));
  EXPECT_EQ(damaged.GetHeight(), 217);
  COLORREF colour = 0;
  // The first pixel request decodes, and the decode fails. The handle then empties itself and
  // drops the bad data, so Group4Of has nothing to give.
  EXPECT_FALSE(damaged.GetPixelColor(0, 0, colour));
  EXPECT_TRUE(damaged.IsEmpty());
  EXPECT_FALSE(damaged.HasFaxG4Source());
  EXPECT_TRUE(Group4Of(damaged).empty());
  // Without deferral the decode happens at once, so the same data fails the load itself.
  EXPECT_FALSE(damaged.LoadFaxG4Page(garbage, 333, 217, 200, 200, FALSE));
  EXPECT_TRUE(damaged.IsEmpty());

  // The data is read in its own bit order only: reversed, it is not some other picture.
  std::vector<BYTE> reversed = coded;
  // Mirrors the bits within each byte by hand, the same as TIFFReverseBits.
  for (BYTE& v : reversed) {
    BYTE r = 0;
    for (int bit = 0; bit < 8; ++bit) r = BYTE(r | (((v >> bit) & 1) << (7 - bit)));
    v = r;
  }
  // Unlike LoadMemory_FaxRaw in RawFaxDataOfOtherWriters, LoadFaxG4Page must not accept the
  // reversed order.
  EXPECT_FALSE(damaged.LoadFaxG4Page(reversed, 333, 217, 200, 200, FALSE));
  // Empty data and a zero width are refused even when decoding would be deferred.
  EXPECT_FALSE(damaged.LoadFaxG4Page({}, 333, 217, 200, 200, TRUE));
  EXPECT_FALSE(damaged.LoadFaxG4Page(coded, 0, 217, 200, 200, TRUE));
}

// A page kept as its Group 4 data takes no memory for pixels until they are wanted: a blank page of
// 200 MB of pixels loads, tells its size and gives its data on within 64 MB.
TEST(BitmapHandleFaxG4Source, APageKeptAsItsDataHasNoPixelsYet) {
  // At 1 bit per pixel, 40000 x 40000 pixels take 200,000,000 bytes, about three times the limit
  // set below.
  constexpr int kSide = 40000;
  // Every row of a blank page is coded as the row above it (one bit); the end of the page follows.
  std::vector<BYTE> blank(kSide / 8 + 3, 0xFF);
  blank[kSide / 8] = 0x00;
  blank[kSide / 8 + 1] = 0x10;
  blank[kSide / 8 + 2] = 0x01;
  // 64u << 20 is 67,108,864 bytes, so allocating the pixels would fail under this limit while the
  // data itself fits easily.
  imaging::test::AddressSpaceLimit limit(64u << 20);
  CQVBitmapHandle page;
  ASSERT_TRUE(page.LoadFaxG4Page(blank, kSide, kSide, 300, 300, TRUE));
  EXPECT_FALSE(page.IsEmpty());
  EXPECT_EQ(page.GetWidth(), kSide);
  EXPECT_EQ(page.GetHeight(), kSide);
  EXPECT_EQ(page.GetBitsPerPixel(), 1);
  std::vector<BYTE> data;
  // TakeFaxG4Source hands out the kept data unchanged and leaves the page empty. At no point were
  // the pixels decoded.
  ASSERT_TRUE(page.TakeFaxG4Source(data));
  EXPECT_EQ(data, blank);
  EXPECT_TRUE(page.IsEmpty());
}

// A Group 4 page with a damaged line shows the rows that decode as libtiff's tiff2rgba does, and
// says that it is damaged: loaded as the viewer loads a page, and from its raw data kept for later
// decoding, which still goes on whole (as to a PDF). The sound page is not damaged.
TEST(BitmapHandleFaxG4Source, APageWithADamagedLineShowsTheRowsThatDecode) {
  TempDir dir;
  const std::string reference = dir.Path("reference.tif");
  // tiff2rgba reports the damaged line on stderr, which is discarded here; its output still holds
  // the rows that decode.
  ASSERT_TRUE(Shell("tiff2rgba -c none " + Quote(TestFile("CCITT_1-damaged.tif")) + " " + Quote(reference) + " 2>/dev/null"));
  imaging::test::Picture expected;
  ASSERT_TRUE(ReadRgbaTiff(reference, 0, expected));
  for (const char* file : {"CCITT_1-damaged.tif", "CCITT_1.TIF"}) {
    const bool damagedFile = std::string(file) != "CCITT_1.TIF";
    CQVBitmapHandle page;
    ASSERT_TRUE(CQVBDEImageFormat::LoadImage(Wide(TestFile(file)).c_str(), page, 1)) << file;
    ASSERT_TRUE(page.SetPerspective(0)) << file;
    EXPECT_EQ(bool(page.IsDamaged()), damagedFile) << file;
    if (damagedFile) {
      // Only the damaged file is compared, because the reference was rendered from that file
      // alone.
      EXPECT_EQ(MaxDifference(PictureOf(page), expected), 0);
    }
  }

  // The file's one strip, least significant bit first, turned to the order the handle keeps.
  TIFF* tif = TIFFOpen(TestFile("CCITT_1-damaged.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  std::vector<BYTE> data(size_t(TIFFRawStripSize(tif, 0)));
  ASSERT_EQ(TIFFReadRawStrip(tif, 0, data.data(), tmsize_t(data.size())), tmsize_t(data.size()));
  TIFFClose(tif);
  TIFFReverseBits(data.data(), tmsize_t(data.size()));
  CQVBitmapHandle kept;
  // 1728 x 2376 is the page size listed for CCITT_1.TIF in kTiffs.
  ASSERT_TRUE(kept.LoadFaxG4Page(data, 1728, 2376, 200, 200, TRUE));
  EXPECT_TRUE(kept.IsDamaged());
  EXPECT_EQ(MaxDifference(PictureOf(kept), expected), 0);
  // Decoding the pixels does not replace the kept data: the damaged strip is handed on exactly as
  // it was given.
  EXPECT_EQ(Group4Of(kept), data);
}
