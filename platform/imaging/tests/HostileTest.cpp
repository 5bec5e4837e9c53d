// Damaged files: every loader refuses or survives cut and scrambled input without reading past
// what it was given (the files are loaded from memory blocks of their exact size).

#include "platform/imaging/File.h"
#include "platform/imaging/tests/support.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using namespace imaging;
using namespace imaging::test;

namespace {

// This process's resident size: what a child starts with, as it shares every page mapped.
long ResidentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `work` in a child process under an address limit of `limit` bytes beyond what it has.
// Answers whether the work answered true (and threw nothing), with how far the child's peak grew
// beyond the test process's size.
bool InChild(unsigned long long limit, const std::function<bool()>& work, long& grownKilobytes) {
  const long start = ResidentKilobytes();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    AddressSpaceLimit bound(limit);
    // An exception out of the work would end a program that loads pages; here it fails the work.
    bool done = false;
    try {
      done = work();
    } catch (...) {
      done = false;
    }
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return false;
  grownKilobytes = usage.ru_maxrss - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A page whose strips, or the first tile of each plane, hold a few bytes each: a file of a few
// hundred bytes that declares gigabytes of samples.
void WriteHollowPage(const std::string& path, uint32_t width, uint32_t height, uint16_t bits, uint16_t samples,
                     uint16_t photometric, uint16_t planar, uint16_t compression, bool tiled) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 1024);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 1024);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  }
  BYTE few[8] = {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02};
  const uint32_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
  const uint32_t perPlane = tiled ? TIFFNumberOfTiles(tif) / planes : 1;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    const uint32_t first = plane * perPlane;
    ASSERT_GT(tiled ? TIFFWriteRawTile(tif, first, few, sizeof few) : TIFFWriteRawStrip(tif, first, few, sizeof few), 0);
  }
  TIFFClose(tif);
}

// Loads a copy of the bytes held in a buffer of exactly that size.
void LoadExactly(const std::vector<BYTE>& bytes) {
  std::vector<BYTE> exact(bytes);
  exact.shrink_to_fit();
  Bitmap bitmap;
  FileInfo info;
  if (LoadMemory(exact.data(), exact.size(), bitmap)) {
    ASSERT_GT(bitmap.width, 0);
    ASSERT_GT(bitmap.height, 0);
  } else {
    ASSERT_FALSE(bitmap.IsAllocated());
  }
  GetMemoryInfo(exact.data(), exact.size(), info);
}

TEST(HostileFiles, CutAndScrambledFilesAreRefusedOrSurvived) {
  TempDir dir;
  const std::string source = dir.Path("source.ppm");
  ASSERT_TRUE(WritePnm(source, Pattern(61, 43)));
  std::vector<std::string> files = {TestFile("G4.TIF"), TestFile("jello.tif"), TestFile("quad-jpeg.tif"),
                                    TestFile("zackthecat.tif"), TestFile("multipage.tif")};
  for (const char* kind : {"jpg", "png", "bmp"}) {
    files.push_back(dir.Path(std::string("picture.") + kind));
    ASSERT_TRUE(Shell("convert " + Quote(source) + " " + Quote(files.back())));
  }
  for (const std::string& file : files) {
    const std::vector<BYTE> bytes = ReadAll(file);
    ASSERT_FALSE(bytes.empty()) << file;
    for (size_t length : {size_t{1}, size_t{8}, size_t{16}, size_t{60}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
      LoadExactly(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))));
    }
    // Header fields and counts overwritten with large values, one place at a time.
    for (size_t at = 2; at < std::min<size_t>(bytes.size(), 200); at += 3) {
      std::vector<BYTE> scrambled = bytes;
      scrambled[at] = 0xFF;
      if (at + 1 < scrambled.size()) scrambled[at + 1] = 0x7F;
      LoadExactly(scrambled);
    }
  }
}


// Somebody who may write the folder of a page shortens it and writes it back while it is loaded
// over and over: the loader meets a cut file at worst, never a page of the file that is gone (which
// would end the process). The loads run in a child, so that such an end fails this test alone.
TEST(HostileFiles, AFileShortenedWhileItIsLoadedIsRefusedOrLoadedNeverFatal) {
  TempDir dir;
  const std::string source = dir.Path("source.ppm");
  const std::string page = dir.Path("page.tif");
  ASSERT_TRUE(WritePnm(source, Pattern(1500, 1500)));
  ASSERT_TRUE(Shell("convert " + Quote(source) + " -compress none " + Quote(page)));
  const std::vector<BYTE> bytes = ReadAll(page);
  ASSERT_GT(bytes.size(), 6u << 20);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int reader = ::open(page.c_str(), O_RDONLY);
    const int writer = ::open(page.c_str(), O_WRONLY);
    std::atomic<bool> done{false};
    std::thread cutter([&] {
      while (!done) {
        if (::ftruncate(writer, 4096) != 0 || ::pwrite(writer, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) ::_exit(3);
      }
    });
    for (int round = 0; round < 300; ++round) {
      Bitmap bitmap;
      LoadOpenFile(reader, bitmap);
    }
    done = true;
    cutter.join();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the loads ended with signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A good picture with a gigabyte after it (holes here; on a disc, anything) loads as the picture
// alone does, reading only what the picture needs: a TIFF page as far as its directories and
// strips point, other formats within what a picture of their header's size can take. The file
// once was read whole (a gigabyte of memory and seconds), or refused unread as sparse. Its facts
// are read from its header alone. Each load runs in a child, whose growth is the load's.
TEST(HostileFiles, APictureWithAGigabyteAfterItLoadsAsItselfReadingOnlyWhatItNeeds) {
  TempDir dir;
  const std::string source = dir.Path("source.ppm");
  ASSERT_TRUE(WritePnm(source, Pattern(1200, 900)));
  std::vector<std::string> files = {TestFile("G4.TIF"), TestFile("jello.tif"), TestFile("quad-jpeg.tif"),
                                    TestFile("zackthecat.tif"), TestFile("multipage.tif"), dir.Path("plain.tif")};
  ASSERT_TRUE(Shell("convert " + Quote(source) + " -compress none " + Quote(files.back())));
  for (const char* kind : {"jpg", "png", "bmp"}) {
    files.push_back(dir.Path(std::string("picture.") + kind));
    ASSERT_TRUE(Shell("convert " + Quote(source) + " " + Quote(files.back())));
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::vector<BYTE> bytes = ReadAll(file);
    Bitmap alone;
    ASSERT_TRUE(LoadMemory(bytes.data(), bytes.size(), alone));
    const std::string tailed = dir.Path("tailed");
    ::unlink(tailed.c_str());
    const int fd = ::open(tailed.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size()) + (off_t{1} << 30)), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Bitmap bitmap;
      FileInfo info;
      const bool same = LoadOpenFile(fd, bitmap) && MaxDifference(PictureOf(bitmap), PictureOf(alone)) == 0 &&
                        GetFileInfo(Wide(tailed).c_str(), info) && info.width == alone.width;
      ::_exit(same ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the picture loads as itself, and its facts are read";
    // The child's peak: what the test process had when it forked, and what the load took.
    EXPECT_LT(usage.ru_maxrss - ResidentKilobytes(), 150L << 10) << "kB beyond the test process";
    EXPECT_LT(took, std::chrono::seconds(3));
  }
}

// A page whose data cannot fill what it declares is refused before anything is allocated for it,
// within a blink and a few megabytes, also under an address limit of 4 GB. A page of 442 bytes
// that declared 17,320 x 17,320 pixels of 32-bit CMYK in planes once took 5.7 GB (and under the
// limit ended the process); its 8-bit twin took 1.2 GB and 13 s. The rows of a Group 4 page of
// many samples a pixel (found by fuzzing) were taken for rows of one bit each.
TEST(HostileFiles, APageWhoseDataCannotFillWhatItDeclaresIsRefusedBeforeAnythingIsAllocated) {
  TempDir dir;
  constexpr uint32_t kSide = 17320;
  const struct {
    const char* what;
    uint32_t width, height;
    uint16_t bits, samples, photometric, planar, compression;
    bool tiled;
  } cases[] = {
      {"32-bit CMYK in planes", kSide, kSide, 32, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, false},
      {"8-bit CMYK in planes", kSide, kSide, 8, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, false},
      {"32-bit CMYK in planes, Deflate", kSide, kSide, 32, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_SEPARATE,
       COMPRESSION_ADOBE_DEFLATE, false},
      {"16-bit RGB, LZW", kSide, kSide, 16, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_LZW, false},
      {"8-bit grey, PackBits", kSide, kSide, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, COMPRESSION_PACKBITS, false},
      {"1-bit Group 4", kSide, kSide, 1, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, COMPRESSION_CCITTFAX4, false},
      {"Group 4 of 65,535 one-bit samples a pixel", 65472, 40, 1, 65535, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG,
       COMPRESSION_CCITTFAX4, false},
      {"64-bit RGB tiles in planes", kSide, kSide, 64, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = dir.Path("hollow.tif");
    WriteHollowPage(page, c.width, c.height, c.bits, c.samples, c.photometric, c.planar, c.compression, c.tiled);
    const double declared = static_cast<double>(c.width) * c.height * c.bits * c.samples / 8;
    ASSERT_LT(static_cast<double>(ReadAll(page).size()), declared / 10000) << "the file is far smaller than its samples";
    long grown = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(InChild(4ull << 30, [&] {
      Bitmap bitmap;
      return !Load(Wide(page).c_str(), bitmap) && !bitmap.IsAllocated();
    }, grown)) << "the page is refused, and the process lives";
    EXPECT_LT(grown, 200L << 10) << "kB beyond the test process";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

// Rewrites the table of tag `tag` (SHORT or LONG values) in the first directory of the
// little-endian TIFF file `file`.
void RewriteTable(std::vector<BYTE>& file, uint16_t tag, const std::function<void(std::vector<uint32_t>& values)>& rewrite) {
  const auto get = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | file.at(at + i);
    return v;
  };
  ASSERT_EQ(get(0, 2), 0x4949u) << "libtiff writes this machine's byte order";
  const size_t directory = get(4, 4);
  for (size_t entry = directory + 2; entry < directory + 2 + 12 * get(directory, 2); entry += 12) {
    if (get(entry, 2) != tag) continue;
    const int size = get(entry + 2, 2) == TIFF_SHORT ? 2 : 4;
    const uint32_t count = get(entry + 4, 4);
    const size_t at = count * size <= 4 ? entry + 8 : get(entry + 8, 4);
    std::vector<uint32_t> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = get(at + i * size, size);
    rewrite(values);
    for (uint32_t i = 0; i < count; ++i) {
      for (int b = 0; b < size; ++b) file.at(at + i * size + b) = static_cast<BYTE>(values[i] >> (8 * b));
    }
    return;
  }
  ADD_FAILURE() << "no tag " << tag;
}

// A page of `samples` 8-bit samples a pixel, in strips of `rowsPerStrip` rows or in tiles of 1,024
// x 1,024 pixels, whose first two strips or tiles each hold a black one, coded, and whose every
// strip i names the bytes of strip `named(i)` of those two. What the file holds decodes to two
// strips or tiles, however many name them.
void WriteSharedStreamPage(const std::string& path, uint32_t width, uint32_t height, uint16_t samples, uint32_t rowsPerStrip,
                           uint16_t compression, bool tiled, const std::function<uint32_t(uint32_t)>& named) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 9);
  if (tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 1024);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 1024);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  }
  std::vector<BYTE> black(static_cast<size_t>(tiled ? TIFFTileSize(tif) : TIFFStripSize(tif)), 0);
  const tmsize_t size = static_cast<tmsize_t>(black.size());
  for (uint32_t strip = 0; strip < 2; ++strip) {
    ASSERT_GT(tiled ? TIFFWriteEncodedTile(tif, strip, black.data(), size) : TIFFWriteEncodedStrip(tif, strip, black.data(), size), 0);
  }
  TIFFClose(tif);
  std::vector<BYTE> file = ReadAll(path);
  for (const uint16_t tag : tiled ? std::vector<uint16_t>{TIFFTAG_TILEOFFSETS, TIFFTAG_TILEBYTECOUNTS}
                                  : std::vector<uint16_t>{TIFFTAG_STRIPOFFSETS, TIFFTAG_STRIPBYTECOUNTS}) {
    RewriteTable(file, tag, [&](std::vector<uint32_t>& values) {
      const uint32_t written[2] = {values.at(0), values.at(1)};
      for (uint32_t i = 0; i < values.size(); ++i) values[i] = written[named(i)];
    });
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), out), file.size());
  std::fclose(out);
}

// A page whose strips or tiles name the same bytes of its file, in the file's order or not, has
// those bytes once to decode, whatever the coding: one that declares more than they can
// give is refused before anything is allocated for it. A 4 KB page of 17,000 x 17,000 RGB pixels
// whose 773 strips all named one Deflate stream of 1,110 bytes was counted as 858 KB of data and
// loaded into 844 MB in 4 s; a 9 KB grey page of 32,768 x 32,768 pixels in 1,024 strips into 1 GB.
TEST(HostileFiles, APageWhoseStripsOrTilesNameTheSameBytesHasThemOnceAndIsRefused) {
  TempDir dir;
  // Every strip names the first; or they take turns, the second's bytes named first.
  const auto same = [](uint32_t) { return 0u; };
  const auto crossed = [](uint32_t i) { return (i + 1) % 2; };
  const struct {
    const char* what;
    uint32_t width, height;
    uint16_t samples;
    uint32_t rowsPerStrip;
    uint16_t compression;
    bool tiled;
    std::function<uint32_t(uint32_t)> named;
  } cases[] = {
      {"RGB in 773 strips, Deflate", 17000, 17000, 3, 22, COMPRESSION_ADOBE_DEFLATE, false, same},
      {"grey in 266 strips, Deflate", 17000, 17000, 1, 64, COMPRESSION_ADOBE_DEFLATE, false, same},
      {"grey of 32,768 x 32,768 in 1,024 strips, Deflate", 32768, 32768, 1, 32, COMPRESSION_ADOBE_DEFLATE, false, same},
      {"RGB in 773 strips crossed, Deflate", 17000, 17000, 3, 22, COMPRESSION_ADOBE_DEFLATE, false, crossed},
      {"RGB in 773 strips, LZW", 17000, 17000, 3, 22, COMPRESSION_LZW, false, same},
      {"RGB in 773 strips, PackBits", 17000, 17000, 3, 22, COMPRESSION_PACKBITS, false, same},
      {"RGB in 773 strips crossed, uncompressed", 17000, 17000, 3, 22, COMPRESSION_NONE, false, crossed},
      {"RGB in 256 tiles, Deflate", 16384, 16384, 3, 0, COMPRESSION_ADOBE_DEFLATE, true, same},
      {"grey in 1,024 tiles crossed, LZW", 32768, 32768, 1, 0, COMPRESSION_LZW, true, crossed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string page = dir.Path("shared.tif");
    WriteSharedStreamPage(page, c.width, c.height, c.samples, c.rowsPerStrip, c.compression, c.tiled, c.named);
    long grown = 0;
    EXPECT_TRUE(InChild(4ull << 30, [&] {
      Bitmap bitmap;
      return !Load(Wide(page).c_str(), bitmap) && !bitmap.IsAllocated();
    }, grown)) << "the page is refused, and the process lives";
    EXPECT_LT(grown, 64L << 10) << "kB beyond the test process";
  }
}

// A sound page whose decoding needs more memory than there is is refused like a damaged one: the
// allocation that fails ended the process. (The address sanitizer ends the process itself at an
// allocation that fails, so its build leaves this out.)
TEST(HostileFiles, APageWhoseDecodingRunsOutOfMemoryIsRefusedNotFatal) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer ends the process at a failed allocation";
#endif
  TempDir dir;
  const std::string source = dir.Path("source.ppm"), page = dir.Path("page.tif");
  ASSERT_TRUE(WritePnm(source, Pattern(3000, 3000)));
  // CIE L*a*b*, which libtiff's RGBA reader decodes into a raster of its own beside the bitmap.
  ASSERT_TRUE(Shell("convert " + Quote(source) + " -colorspace Lab -depth 8 -compress lzw " + Quote(page)));
  Bitmap whole;
  ASSERT_TRUE(Load(Wide(page).c_str(), whole)) << "the page loads where there is memory";
  long grown = 0;
  // Room for the bitmap (27 MB), not for the raster besides it (36 MB).
  EXPECT_TRUE(InChild(48u << 20, [&] {
    Bitmap bitmap;
    return !Load(Wide(page).c_str(), bitmap) && !bitmap.IsAllocated();
  }, grown)) << "the page is refused, and the process lives";
}

}  // namespace
