// Every TIFF of the shared collection loads with the size, depth and pixels that libtiff's own
// tiff2rgba gives, and file info tells the same facts without decoding.

#include "platform/imaging/File.h"
#include "platform/imaging/tests/support.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

using namespace imaging;
using namespace imaging::test;

namespace {

struct PageCase {
  const char* file;
  int page;
  int width;
  int height;
  int bitsPerPixel;
  int tolerance;  // largest channel difference allowed (lossy decoders may round differently)
};

const PageCase kPages[] = {
    {"CCITT-bounds.tif", 0, 2488, 3510, 1, 0},
    {"CCITT_1.TIF", 0, 1728, 2376, 1, 0},
    {"CCITT_2.TIF", 0, 1728, 2376, 1, 0},
    {"CCITT_3.TIF", 0, 1728, 2376, 1, 0},
    {"CCITT_4.TIF", 0, 1728, 2376, 1, 0},
    {"G31D.TIF", 0, 2464, 3248, 1, 0},
    {"G32D.TIF", 0, 2464, 3248, 1, 0},
    {"G4.TIF", 0, 2464, 3248, 1, 0},
    {"bitonal.tif", 0, 1710, 709, 1, 0},
    {"cramps.tif", 0, 800, 607, 8, 0},
    {"doc-1211625-8-1.tiff", 0, 1216, 380, 8, 0},
    {"doc-1211625-8-1.tiff", 1, 1216, 380, 8, 0},
    {"fax2d.tif", 0, 1728, 1082, 1, 0},
    {"jello.tif", 0, 256, 192, 8, 0},
    {"multipage.tif", 0, 184, 808, 1, 0},
    {"multipage.tif", 1, 149, 140, 4, 0},
    {"multipage.tif", 2, 128, 128, 8, 0},
    {"palette1bpp.tif", 0, 100, 100, 1, 0},
    {"penguin_jpeg.tif", 0, 1024, 768, 24, 2},
    {"quad-jpeg.tif", 0, 512, 384, 24, 2},
    {"rgb8-jpeg-YCrCb.tif", 0, 100, 100, 24, 2},
    {"smallliz.tif", 0, 160, 160, 24, 0},
    {"strike.tif", 0, 256, 200, 24, 0},
    {"unknown-tags.tif", 0, 100, 37, 24, 0},
    {"ycbcr-cat.tif", 0, 250, 325, 24, 0},
    {"zackthecat.tif", 0, 234, 213, 24, 0},
};

class TiffPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(TiffPages, LoadLikeTiff2rgba) {
  const PageCase& c = GetParam();
  TempDir dir;
  const std::string reference = dir.Path("reference.tif");
  ASSERT_TRUE(Shell("tiff2rgba -c none " + Quote(TestFile(c.file)) + " " + Quote(reference))) << c.file;
  Picture expected;
  ASSERT_TRUE(ReadRgbaTiff(reference, c.page, expected)) << c.file;

  Bitmap bitmap;
  LoadOptions options;
  options.page = c.page;
  ASSERT_TRUE(Load(Wide(TestFile(c.file)).c_str(), bitmap, options)) << c.file << " page " << c.page;
  EXPECT_EQ(c.width, bitmap.width);
  EXPECT_EQ(c.height, bitmap.height);
  EXPECT_EQ(c.bitsPerPixel, bitmap.bitsPerPixel);
  const int difference = MaxDifference(PictureOf(bitmap), expected);
  EXPECT_GE(difference, 0) << "size differs from tiff2rgba's";
  EXPECT_LE(difference, c.tolerance) << c.file << " page " << c.page;
  EXPECT_FALSE(bitmap.flags & kDamaged) << c.file << " page " << c.page;

  FileInfo info;
  ASSERT_TRUE(GetFileInfo(Wide(TestFile(c.file)).c_str(), info, c.page));
  EXPECT_EQ(c.width, info.width);
  EXPECT_EQ(c.height, info.height);
  EXPECT_EQ(c.bitsPerPixel, info.bitsPerPixel);
}

INSTANTIATE_TEST_SUITE_P(SharedCollection, TiffPages, ::testing::ValuesIn(kPages), [](const auto& info) {
  std::string name = std::string(info.param.file) + "_" + std::to_string(info.param.page);
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

TEST(TiffInfo, FormatPagesAndResolution) {
  struct Case {
    const char* file;
    int format;
    int pages;
    int xResolution;
    int yResolution;
  };
  const Case cases[] = {
      {"G4.TIF", kFormatFaxG4, 1, 300, 300},
      {"fax2d.tif", kFormatTiff, 1, 204, 98},
      {"multipage.tif", kFormatTiff, 3, 150, 150},
      {"doc-1211625-8-1.tiff", kFormatTiff, 2, 152, 152},
      {"strike.tif", kFormatTiff, 1, 0, 0},  // resolution without a unit says nothing
  };
  for (const Case& c : cases) {
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(Wide(TestFile(c.file)).c_str(), info)) << c.file;
    EXPECT_EQ(c.format, info.format) << c.file;
    EXPECT_EQ(c.pages, info.pageCount) << c.file;
    EXPECT_EQ(c.xResolution, info.xResolution) << c.file;
    EXPECT_EQ(c.yResolution, info.yResolution) << c.file;
    Bitmap bitmap;
    ASSERT_TRUE(Load(Wide(TestFile(c.file)).c_str(), bitmap)) << c.file;
    EXPECT_EQ(c.xResolution, bitmap.xResolution) << c.file;
    EXPECT_EQ(c.yResolution, bitmap.yResolution) << c.file;
  }
}

TEST(TiffLoad, OneBitPagesKeepTheirBitsAndSayWhichIsBlack) {
  Bitmap bitmap;
  // Names from data written on Windows find the file whatever its case.
  ASSERT_TRUE(Load(Wide(TestFile("g4.tif")).c_str(), bitmap));
  ASSERT_EQ(1, bitmap.bitsPerPixel);
  ASSERT_EQ(2, bitmap.colorCount);
  // Min-is-white: the bits stay as stored, the palette says that a set bit is black.
  EXPECT_EQ(255, bitmap.palette[0].rgbRed);
  EXPECT_EQ(0, bitmap.palette[1].rgbRed);
  EXPECT_EQ(kTopLeft, bitmap.perspective);
}

TEST(TiffLoad, MissingPagesAndBrokenFilesFail) {
  Bitmap bitmap;
  LoadOptions options;
  options.page = 3;
  EXPECT_FALSE(Load(Wide(TestFile("multipage.tif")).c_str(), bitmap, options));
  EXPECT_FALSE(bitmap.IsAllocated());
  EXPECT_FALSE(Load(Wide(TestFile("no-such-file.tif")).c_str(), bitmap));

  TempDir dir;
  // The first kilobyte of a Group 4 page: the header points at a directory beyond the end.
  const std::string cut = dir.Path("cut.tif");
  ASSERT_TRUE(Shell("head -c 1024 " + Quote(TestFile("G4.TIF")) + " > " + Quote(cut)));
  EXPECT_FALSE(Load(Wide(cut).c_str(), bitmap));
  EXPECT_FALSE(bitmap.IsAllocated());
}

// Fax pages with a damaged line load as libtiff's own reader shows them, and say that they are
// damaged: a Group 4 page keeps the rows above the damage and is white below it; a Group 3 page
// finds the next line's EOL code and goes on, also after a first line that ends before any pixel
// (such a page was refused whole). The rows above the damage are those of the page
// before it was damaged.
TEST(TiffLoad, DamagedFaxPagesShowTheRowsThatDecode) {
  const struct {
    const char* file;
    const char* original;
    int damagedRow;  // as libtiff reports it
  } cases[] = {{"CCITT_1-damaged.tif", "CCITT_1.TIF", 1178}, {"fax2d-damaged.tif", "fax2d.tif", 597},
               {"CCITT_1-leading-eol.tif", "CCITT_1.TIF", 0}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string reference = dir.Path("reference.tif");
    ASSERT_TRUE(Shell("tiff2rgba -c none " + Quote(TestFile(c.file)) + " " + Quote(reference) + " 2>/dev/null")) << c.file;
    Picture expected;
    ASSERT_TRUE(ReadRgbaTiff(reference, 0, expected)) << c.file;
    Bitmap damaged, original;
    ASSERT_TRUE(Load(Wide(TestFile(c.file)).c_str(), damaged)) << c.file;
    ASSERT_TRUE(Load(Wide(TestFile(c.original)).c_str(), original)) << c.original;
    EXPECT_TRUE(damaged.flags & kDamaged) << c.file;
    EXPECT_EQ(1, damaged.bitsPerPixel) << c.file;
    const Picture shown = PictureOf(damaged);
    EXPECT_EQ(0, MaxDifference(shown, expected)) << c.file;
    const Picture sound = PictureOf(original);
    const size_t above = static_cast<size_t>(c.damagedRow) * shown.width * 3;
    ASSERT_EQ(sound.rgb.size(), shown.rgb.size()) << c.file;
    EXPECT_TRUE(std::equal(shown.rgb.begin(), shown.rgb.begin() + above, sound.rgb.begin())) << c.file;
  }
}

// Sets a tag of the first directory of a little-endian TIFF to one LONG value.
void SetLongTag(std::vector<BYTE>& file, uint16_t tag, uint32_t value) {
  auto get16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  const size_t directory = file[4] | file[5] << 8 | file[6] << 16 | static_cast<size_t>(file[7]) << 24;
  for (size_t entry = directory + 2; entry < directory + 2 + 12 * get16(directory); entry += 12) {
    if (get16(entry) != tag) continue;
    put(entry + 2, 4, 2);  // LONG
    put(entry + 4, 1, 4);
    put(entry + 8, value, 4);
    return;
  }
  ADD_FAILURE() << "no tag " << tag;
}

// Pages whose samples are not unsigned integers (floating-point grey, signed bytes) are refused
// rather than read as unsigned integers into a garbled picture, and their facts say what kind of
// page they are; the same page unsigned loads. So does a page of a compression no codec here
// decodes.
TEST(TiffLoad, PagesOfAKindThatIsNotDecodedAreRefusedAndNamed) {
  TempDir dir;
  constexpr uint16_t kJpeg2000 = 34712;
  ASSERT_FALSE(TIFFIsCODECConfigured(kJpeg2000)) << "this libtiff decodes JPEG 2000: the case needs another compression";
  const struct {
    uint16_t format, bits, compression;
    int unsupported;
  } cases[] = {{SAMPLEFORMAT_UINT, 16, COMPRESSION_NONE, kSupported},
               {SAMPLEFORMAT_IEEEFP, 16, COMPRESSION_NONE, kFloatSamples},
               {SAMPLEFORMAT_IEEEFP, 32, COMPRESSION_NONE, kFloatSamples},
               {SAMPLEFORMAT_IEEEFP, 64, COMPRESSION_NONE, kFloatSamples},
               {SAMPLEFORMAT_INT, 8, COMPRESSION_NONE, kSignedSamples},
               {SAMPLEFORMAT_COMPLEXINT, 32, COMPRESSION_NONE, kComplexSamples},
               {SAMPLEFORMAT_UINT, 8, kJpeg2000, kCompression}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.bits << " bits, compression " << c.compression);
    const std::string path = dir.Path("samples.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    std::vector<BYTE> rows(8 * c.bits / 8 * 4, 0x3C);
    ASSERT_GE(TIFFWriteRawStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size())), 0);
    TIFFClose(tif);
    Bitmap bitmap;
    EXPECT_EQ(Load(Wide(path).c_str(), bitmap), c.unsupported == kSupported);
    EXPECT_EQ(bitmap.IsAllocated(), c.unsupported == kSupported);
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(Wide(path).c_str(), info)) << "the facts of a page are read also when it is not decoded";
    EXPECT_EQ(info.unsupported, c.unsupported);
    EXPECT_EQ(info.sampleBits, c.bits);
    EXPECT_EQ(info.compression, c.compression);
  }
}

// Writes a page whose sample s of pixel (x, y) is value(x, y, s), `bits` each, as libtiff stores
// them: packed from the most significant bit, samples of 16, 24, 32 and 64 bits as whole numbers; in
// strips of three rows, or in tiles of 16 x 16 pixels where `tiled`. The last samples of a pixel are
// the `extras` (EXTRASAMPLE_ kinds), where there are any. The file is in this machine's byte order,
// or in big-endian order where `mode` is "wb".
void WriteSamples(const std::string& path, int width, int height, uint16_t bits, uint16_t samples, uint16_t photometric,
                  uint16_t planar, const std::function<uint64_t(int x, int y, int s)>& value, bool tiled = false,
                  uint16_t compression = COMPRESSION_LZW, const std::vector<uint16_t>& extras = {}, const char* mode = "w") {
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
  if (!extras.empty()) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extras.size()), extras.data());
  constexpr int kTile = 16;
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (photometric == PHOTOMETRIC_PALETTE) {
    // Index i is red i / 256, green 255 - i / 256, blue i % 256, 16 bits each.
    const size_t entries = size_t{1} << bits;
    std::vector<uint16_t> red(entries), green(entries), blue(entries);
    for (size_t i = 0; i < entries; ++i) {
      red[i] = static_cast<uint16_t>((i * 256 / entries) * 257);
      green[i] = static_cast<uint16_t>((255 - i * 256 / entries) * 257);
      blue[i] = static_cast<uint16_t>((i % 256) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  const bool separate = planar == PLANARCONFIG_SEPARATE;
  const int perRow = separate ? 1 : samples;
  // The samples of `count` pixels from (x0, y) of a plane, or of all samples, packed into `row`.
  const auto pack = [&](BYTE* row, int x0, int y, int count, int plane) {
    for (int i = 0; i < count && x0 + i < width; ++i) {
      for (int k = 0; k < perRow; ++k) {
        const uint64_t v = value(x0 + i, y, separate ? plane : k);
        const size_t index = static_cast<size_t>(i) * perRow + k;
        if (bits >= 16) {
          // In this machine's order, which libtiff turns into the file's.
          const uint16_t v16 = static_cast<uint16_t>(v);
          const uint32_t v32 = static_cast<uint32_t>(v);
          std::memcpy(row + index * bits / 8, bits == 16 ? static_cast<const void*>(&v16) : bits <= 32 ? static_cast<const void*>(&v32) : &v, bits / 8);
          continue;
        }
        for (int b = 0; b < bits; ++b) {
          const size_t bit = index * bits + b;
          if (v >> (bits - 1 - b) & 1) row[bit / 8] |= static_cast<BYTE>(0x80 >> (bit % 8));
        }
      }
    }
  };
  for (int plane = 0; plane < (separate ? samples : 1); ++plane) {
    if (!tiled) {
      for (int y = 0; y < height; ++y) {
        std::vector<BYTE> row(static_cast<size_t>(TIFFScanlineSize(tif)), 0);
        pack(row.data(), 0, y, width, plane);
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane)), 1);
      }
      continue;
    }
    const size_t tileRow = static_cast<size_t>(TIFFTileRowSize(tif));
    for (int y0 = 0; y0 < height; y0 += kTile) {
      for (int x0 = 0; x0 < width; x0 += kTile) {
        std::vector<BYTE> tile(static_cast<size_t>(TIFFTileSize(tif)), 0);
        for (int r = 0; r < kTile && y0 + r < height; ++r) pack(tile.data() + r * tileRow, x0, y0 + r, kTile, plane);
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), 0, static_cast<uint16_t>(plane)), 0);
      }
    }
  }
  TIFFClose(tif);
}

// Pages of samples that libtiff's RGBA reader has no way for (RGB of 2, 4 and 5 bits, in planes too,
// a palette of 16-bit indices, 16-bit CMYK, 12-bit grey) load as ImageMagick shows them.
TEST(TiffLoad, SamplesLibtiffsRgbaReaderLacksLoadAsImageMagickShowsThem) {
  TempDir dir;
  const auto ramp = [](int bits) {
    return [bits](int x, int y, int s) { return static_cast<uint32_t>((x * 7 + y * 3 + s * 11) % (1 << bits)); };
  };
  const struct {
    const char* what;
    uint16_t bits, samples, photometric, planar;
    std::function<uint32_t(int, int, int)> value;
  } cases[] = {
      {"2-bit RGB", 2, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, ramp(2)},
      {"4-bit RGB", 4, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, ramp(4)},
      {"5-bit RGB", 5, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, ramp(5)},
      {"4-bit RGB in planes", 4, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, ramp(4)},
      {"16-bit palette", 16, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG,
       [](int x, int y, int) { return static_cast<uint32_t>((x * 997 + y * 4099) % 65536); }},
      {"16-bit CMYK", 16, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG,
       [](int x, int y, int s) { return static_cast<uint32_t>((x * 1543 + y * 877 + s * 20000) % 65536); }},
      {"16-bit CMYK in planes", 16, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_SEPARATE,
       [](int x, int y, int s) { return static_cast<uint32_t>((x * 1543 + y * 877 + s * 20000) % 65536); }},
      {"12-bit grey", 12, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, ramp(12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("page.tif"), shown = dir.Path("shown.ppm");
    WriteSamples(path, 37, 23, c.bits, c.samples, c.photometric, c.planar, c.value);
    ASSERT_TRUE(Shell("convert " + Quote(path) + " -colorspace sRGB -depth 8 " + Quote(shown) + " 2>/dev/null"));
    Picture expected;
    ASSERT_TRUE(ReadPnm(shown, expected));
    Bitmap bitmap;
    ASSERT_TRUE(Load(Wide(path).c_str(), bitmap));
    EXPECT_FALSE(bitmap.flags & kDamaged);
    EXPECT_LE(MaxDifference(PictureOf(bitmap), expected), 1);
    EXPECT_GE(MaxDifference(PictureOf(bitmap), expected), 0);
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(Wide(path).c_str(), info));
    EXPECT_EQ(info.unsupported, kSupported);
    EXPECT_EQ(info.bitsPerPixel, bitmap.bitsPerPixel);
  }
}

// A tiled page whose tiles claim to be far taller than the picture is refused before anything is
// allocated for them: each such tile once cost gigabytes for a file of a few hundred bytes.
TEST(TiffLoad, TilesFarLargerThanThePictureAreRefused) {
  TempDir dir;
  const std::string plain = dir.Path("plain.ppm");
  ASSERT_TRUE(WritePnm(plain, Pattern(40, 24)));
  const struct {
    const char* what;
    const char* convert;
    const char* tiffcp;
  } cases[] = {
      {"grey", "-colorspace gray -type grayscale", ""},
      {"colour", "", ""},
      {"colour in planes", "", "-p separate"},
  };
  for (const auto& c : cases) {
    const std::string source = dir.Path("source.tif"), tiled = dir.Path("tiled.tif");
    ASSERT_TRUE(Shell("convert " + Quote(plain) + " " + c.convert + " -compress none " + Quote(source)));
    ASSERT_TRUE(Shell("tiffcp -t -w 16 -l 16 " + std::string(c.tiffcp) + " " + Quote(source) + " " + Quote(tiled)));
    std::vector<BYTE> file = ReadAll(tiled);
    Bitmap bitmap;
    ASSERT_TRUE(LoadMemory(file.data(), file.size(), bitmap)) << c.what << ": the plain tiled page loads";
    SetLongTag(file, 323, 0x08000000);  // TileLength
    AddressSpaceLimit limit(512u << 20);
    EXPECT_FALSE(LoadMemory(file.data(), file.size(), bitmap)) << c.what;
    EXPECT_FALSE(bitmap.IsAllocated()) << c.what;
  }
}

// The page in strips at `strips` shows `expected` (within a level), and its twin in tiles at `tiles`
// is one that is decoded and shows just what the strips do.
void ExpectTwins(const std::string& strips, const std::string& tiles, const Picture& expected) {
  Bitmap fromStrips, fromTiles;
  ASSERT_TRUE(Load(Wide(strips).c_str(), fromStrips));
  const int difference = MaxDifference(PictureOf(fromStrips), expected);
  EXPECT_GE(difference, 0);
  EXPECT_LE(difference, 1);
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(Wide(tiles).c_str(), info));
  EXPECT_EQ(info.unsupported, kSupported);
  ASSERT_TRUE(Load(Wide(tiles).c_str(), fromTiles)) << "the tiled page loads";
  EXPECT_FALSE(fromTiles.flags & kDamaged);
  EXPECT_EQ(MaxDifference(PictureOf(fromTiles), PictureOf(fromStrips)), 0);
}

// Tiled pages of integer samples load as their twins in strips do, and those as ImageMagick shows
// them (64-bit ones as the same values in 16 bits): RGB tiles of 16 and 64 bits and tiles kept apart in planes were called damaged or not
// supported (libtiff's RGBA reader fails on many tile layouts read from a file), and samples of
// 64 bits were not read at all.
TEST(TiffLoad, TiledPagesLoadAsTheirTwinsInStrips) {
  TempDir dir;
  // A ramp of 16-bit values spread over the sample's range by `step`, so that its 8 bits are exact.
  const auto step = [](int bits) { return bits == 64 ? 0x0001000100010001ull : bits == 32 ? 65537ull : 1ull; };
  const auto wide = [step](int bits) {
    return [s = step(bits)](int x, int y, int k) { return static_cast<uint64_t>((x * 1543 + y * 877 + k * 20011) % 65536) * s; };
  };
  const auto narrow = [](int bits) {
    return [bits](int x, int y, int s) { return static_cast<uint64_t>((x * 7 + y * 3 + s * 11) % (1 << bits)); };
  };
  const struct {
    const char* what;
    uint16_t bits, samples, photometric, planar;
    std::function<uint64_t(int, int, int)> value;
  } cases[] = {
      {"8-bit RGB in planes", 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, narrow(8)},
      {"16-bit RGB", 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, wide(16)},
      {"16-bit RGB in planes", 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, wide(16)},
      {"32-bit RGB", 32, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, wide(32)},
      {"32-bit RGB in planes", 32, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, wide(32)},
      {"64-bit RGB", 64, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, wide(64)},
      {"64-bit RGB in planes", 64, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, wide(64)},
      {"4-bit RGB in planes", 4, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, narrow(4)},
      {"64-bit grey", 64, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, wide(64)},
      {"8-bit CMYK in planes", 8, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_SEPARATE, narrow(8)},
      {"16-bit CMYK", 16, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG, wide(16)},
      {"16-bit palette", 16, 1, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG,
       [](int x, int y, int) { return static_cast<uint64_t>((x * 997 + y * 4099) % 65536); }},
  };
  for (const auto& c : cases) {
    for (const uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
      SCOPED_TRACE(testing::Message() << c.what << (compression == COMPRESSION_NONE ? ", uncompressed" : ", LZW"));
      const std::string strips = dir.Path("strips.tif"), tiles = dir.Path("tiles.tif"), shown = dir.Path("shown.ppm");
      WriteSamples(strips, 37, 23, c.bits, c.samples, c.photometric, c.planar, c.value, false, compression);
      WriteSamples(tiles, 37, 23, c.bits, c.samples, c.photometric, c.planar, c.value, true, compression);
      // ImageMagick reads samples of up to 32 bits: 64-bit pages are compared with the same ramp in 16.
      const std::string reference = dir.Path("reference.tif");
      WriteSamples(reference, 37, 23, c.bits == 64 ? 16 : c.bits, c.samples, c.photometric, c.planar,
                   [&](int x, int y, int k) { return c.bits == 64 ? c.value(x, y, k) / step(64) : c.value(x, y, k); });
      ASSERT_TRUE(Shell("convert " + Quote(reference) + " -colorspace sRGB -depth 8 " + Quote(shown) + " 2>/dev/null"));
      Picture expected;
      ASSERT_TRUE(ReadPnm(shown, expected));
      ExpectTwins(strips, tiles, expected);
    }
  }
}

// Pages of 24-bit samples load as the same picture in 8 bits does, strips and tiles, a pixel's
// samples together or in planes, in either byte order: they were refused as not supported. Each
// sample is its 8-bit level spread over 24 bits and moved by up to 4,000, less than half a level,
// so that its three bytes differ and read in the wrong order show another picture.
TEST(TiffLoad, PagesOfTwentyFourBitSamplesLoadAsTheSamePictureInEightBits) {
  TempDir dir;
  const auto level = [](int x, int y, int s) { return static_cast<uint64_t>((x * 7 + y * 3 + s * 11) % 256); };
  const auto wide = [level](int x, int y, int s) {
    const int64_t moved = static_cast<int64_t>(level(x, y, s) * 0x010101) + (x * 31 + y * 17 + s * 5) % 8001 - 4000;
    return static_cast<uint64_t>(std::clamp<int64_t>(moved, 0, 0xFFFFFF));
  };
  const struct {
    const char* what;
    uint16_t samples, photometric, planar;
  } cases[] = {
      {"RGB", 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG},
      {"RGB in planes", 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE},
      {"grey", 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG},
  };
  for (const auto& c : cases) {
    for (const bool tiled : {false, true}) {
      for (const uint16_t compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE}) {
        const std::string narrow = dir.Path("narrow.tif"), native = dir.Path("native.tif"), big = dir.Path("big.tif");
        WriteSamples(narrow, 37, 23, 8, c.samples, c.photometric, c.planar, level, tiled, compression);
        WriteSamples(native, 37, 23, 24, c.samples, c.photometric, c.planar, wide, tiled, compression);
        WriteSamples(big, 37, 23, 24, c.samples, c.photometric, c.planar, wide, tiled, compression, {}, "wb");
        Bitmap expected;
        ASSERT_TRUE(Load(Wide(narrow).c_str(), expected));
        for (const std::string& page : {native, big}) {
          SCOPED_TRACE(testing::Message() << c.what << (tiled ? " in tiles" : " in strips")
                                          << (compression == COMPRESSION_NONE ? ", uncompressed" : ", Deflate")
                                          << (page == big ? ", big-endian" : ", in this machine's order"));
          Bitmap bitmap;
          ASSERT_TRUE(Load(Wide(page).c_str(), bitmap)) << "the page loads";
          EXPECT_FALSE(bitmap.flags & kDamaged);
          EXPECT_EQ(MaxDifference(PictureOf(bitmap), PictureOf(expected)), 0);
          FileInfo info;
          ASSERT_TRUE(GetFileInfo(Wide(page).c_str(), info));
          EXPECT_EQ(info.unsupported, kSupported);
          EXPECT_EQ(info.bitsPerPixel, bitmap.bitsPerPixel);
        }
      }
    }
  }
}

// Tiled pages with alpha load as their twins in strips do, and those as ImageMagick shows them laid
// on white: RGBA, grey and palette indices with alpha, associated (colours already multiplied by
// alpha) or not, in 8 and 16 bits, a pixel's samples together or in planes. Such tiles were refused
// (libtiff's RGBA reader fails on most uncompressed tile layouts read from a file), and in strips
// grey with alpha showed half-covered pixels too light (8 bits, taken as multiplied already) or
// without alpha (16 bits), as did palette indices.
TEST(TiffLoad, TiledPagesWithAlphaLoadAsTheirTwinsInStrips) {
  TempDir dir;
  // Alpha runs over its whole range, 0 and the top among it; colours unassociated, or multiplied by
  // alpha where `associated`.
  const auto sample = [](int bits, int colours, bool associated) {
    return [bits, colours, associated](int x, int y, int s) {
      const uint64_t top = (uint64_t{1} << bits) - 1;
      const uint64_t alpha = static_cast<uint64_t>((x * 29 + y * 13) % 37) * top / 36;
      if (s == colours) return alpha;
      const uint64_t colour = static_cast<uint64_t>((x * 1543 + y * 877 + s * 20011) % 65536) * top / 65535;
      return associated ? (colour * alpha + top / 2) / top : colour;
    };
  };
  const struct {
    const char* what;
    uint16_t bits, samples, photometric, planar, alpha;
  } cases[] = {
      {"8-bit RGBA", 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"8-bit RGBA associated", 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
      {"8-bit RGBA in planes", 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
      {"8-bit RGBA associated in planes", 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, EXTRASAMPLE_ASSOCALPHA},
      {"16-bit RGBA", 16, 4, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"16-bit RGBA associated in planes", 16, 4, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, EXTRASAMPLE_ASSOCALPHA},
      {"8-bit grey with alpha", 8, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"8-bit grey with alpha associated", 8, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
      {"8-bit grey with alpha in planes", 8, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
      {"16-bit grey with alpha", 16, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"16-bit grey with alpha associated", 16, 2, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
      {"8-bit palette with alpha", 8, 2, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"8-bit palette with alpha in planes", 8, 2, PHOTOMETRIC_PALETTE, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
      {"4-bit palette with alpha in planes", 4, 2, PHOTOMETRIC_PALETTE, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
  };
  for (const auto& c : cases) {
    const int colours = c.samples - 1;
    const auto value = sample(c.bits, colours, c.alpha == EXTRASAMPLE_ASSOCALPHA);
    for (const uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
      SCOPED_TRACE(testing::Message() << c.what << (compression == COMPRESSION_NONE ? ", uncompressed" : ", LZW"));
      const std::string strips = dir.Path("strips.tif"), tiles = dir.Path("tiles.tif"), shown = dir.Path("shown.ppm");
      WriteSamples(strips, 37, 23, c.bits, c.samples, c.photometric, c.planar, value, false, compression, {c.alpha});
      WriteSamples(tiles, 37, 23, c.bits, c.samples, c.photometric, c.planar, value, true, compression, {c.alpha});
      // ImageMagick misreads grey and alpha in planes: the picture expected is that of the page whose
      // pixels keep their samples together.
      const std::string reference = dir.Path("reference.tif");
      WriteSamples(reference, 37, 23, c.bits, c.samples, c.photometric, PLANARCONFIG_CONTIG, value, false, compression, {c.alpha});
      ASSERT_TRUE(Shell("convert " + Quote(reference) + " -background white -alpha remove -colorspace sRGB -depth 8 " +
                        Quote(shown) + " 2>/dev/null"));
      Picture expected;
      ASSERT_TRUE(ReadPnm(shown, expected));
      ExpectTwins(strips, tiles, expected);
    }
  }
}

// Pages whose orientation tag turns or mirrors them load as tiff2rgba's picture of the plain page
// turned by ImageMagick: 1-bit, palette, plain RGB and pages that go through libtiff's RGBA reader.
TEST(TiffLoad, OrientationIsApplied) {
  const char* kTurns[] = {"", "", "-flop", "-rotate 180", "-flip", "-transpose", "-rotate 90", "-transverse", "-rotate 270"};
  TempDir dir;
  const std::string rgb = dir.Path("rgb.tif");
  ASSERT_TRUE(Shell("convert " + Quote(TestFile("quad-jpeg.tif")) + " -compress lzw " + Quote(rgb)));
  for (const std::string& file : {TestFile("bitonal.tif"), TestFile("jello.tif"), TestFile("palette1bpp.tif"), rgb,
                                  TestFile("ycbcr-cat.tif"), TestFile("strike.tif")}) {
    const std::string reference = dir.Path("reference.tif"), plain = dir.Path("plain.ppm");
    Picture picture;
    ASSERT_TRUE(Shell("tiff2rgba -c none " + Quote(file) + " " + Quote(reference)));
    ASSERT_TRUE(ReadRgbaTiff(reference, 0, picture));
    ASSERT_TRUE(WritePnm(plain, picture));
    for (int orientation = 1; orientation <= 8; ++orientation) {
      const std::string turned = dir.Path("turned.tif"), expectedPath = dir.Path("expected.ppm");
      ASSERT_TRUE(Shell("cp " + Quote(file) + " " + Quote(turned) + " && chmod u+w " + Quote(turned) +
                        " && tiffset -s 274 " + std::to_string(orientation) + " " + Quote(turned)));
      ASSERT_TRUE(Shell("convert " + Quote(plain) + " " + kTurns[orientation] + " " + Quote(expectedPath)));
      Picture expected;
      ASSERT_TRUE(ReadPnm(expectedPath, expected));
      Bitmap bitmap;
      ASSERT_TRUE(Load(Wide(turned).c_str(), bitmap)) << file << " orientation " << orientation;
      EXPECT_EQ(0, MaxDifference(PictureOf(bitmap), expected)) << file << " orientation " << orientation;
    }
  }
}

}  // namespace
