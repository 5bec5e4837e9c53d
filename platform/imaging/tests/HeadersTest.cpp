// Files are read where their headers point and no further: a BMP file's rows where its file header
// puts them, nothing between them and the palette; the facts of a page of any format from its
// headers, however large the file and however much lies before its picture.

#include "foundation/util/tests/InChild.h"
#include "platform/imaging/File.h"
#include "platform/imaging/tests/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

using namespace imaging;
using namespace imaging::test;

namespace {

void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// The file image of a bitmap saved as BMP: the picture, or a blank one of the size given.
std::vector<BYTE> BmpOf(const Picture& picture, int bitsPerPixel) {
  Bitmap bitmap;
  std::vector<BYTE> bytes;
  if (BitmapOf(picture, bitsPerPixel, bitmap)) SaveFileImage(bitmap, kFormatBmp, 0, 0, bytes);
  return bytes;
}
// What this process has read so far through read calls, as the kernel counts it: a reader that
// steps over gigabytes reads a few kilobytes, one that reads them shows them here.
unsigned long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}
// Far below the gaps and holes the files put before or after what a reader needs.
constexpr unsigned long long kMostBytesRead = 64ull << 20;

std::vector<BYTE> BlankBmp(int width, int height, int bitsPerPixel, int dpi) {
  Bitmap bitmap;
  std::vector<BYTE> bytes;
  if (!Create(bitmap, width, height, bitsPerPixel)) return bytes;
  bitmap.xResolution = bitmap.yResolution = dpi;
  SaveFileImage(bitmap, kFormatBmp, 0, 0, bytes);
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A plain file opened for reading, closed again at the end.
struct ReadOnly {
  explicit ReadOnly(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnly() {
    if (fd >= 0) ::close(fd);
  }
  const int fd;
};

}  // namespace

// A 16 x 16 picture whose rows stand 3 GB into its file, after a hole (a few kilobytes on disk),
// loads as the compact file does, by path and from an open file. The reader once read the file up
// to its rows: 3 GB of memory and 40 s. Rows that would pass the file's end are refused before
// anything is allocated for them. Each load runs in a child (which may map no more than a
// gigabyte), whose growth and time are the load's.
TEST(BmpFiles, RowsGigabytesIntoTheFileAreReadWhereTheyStandAndNothingBeforeThem) {
  TempDir dir;
  const Picture picture = Pattern(16, 16);
  const std::vector<BYTE> bmp = BmpOf(picture, 24);
  ASSERT_FALSE(bmp.empty());
  Bitmap compact;
  ASSERT_TRUE(LoadMemory(bmp.data(), bmp.size(), compact));
  const std::string far = dir.Path("far.bmp"), cut = dir.Path("cut.bmp"), huge = dir.Path("huge.bmp");
  ASSERT_TRUE(WriteFarBmp(far, bmp, 3ull << 30));
  ASSERT_TRUE(WriteFarBmp(cut, bmp, 3ull << 30));
  ASSERT_EQ(::truncate(cut.c_str(), static_cast<off_t>(3ull << 30) + 16 * 48 - 1), 0);
  std::vector<BYTE> claims = bmp;
  Put32(claims, 18, 20000);  // 20,000 x 20,000 at 24 bits: 1.2 GB of rows in a file of 800 bytes
  Put32(claims, 22, 20000);
  WriteBytes(huge, claims);

  using Loader = std::function<bool(const std::string&, Bitmap&)>;
  const struct {
    const char* what;
    Loader load;
  } loaders[] = {
      {"by path", [](const std::string& path, Bitmap& b) { return Load(Wide(path).c_str(), b); }},
      {"from an open file", [](const std::string& path, Bitmap& b) { return LoadOpenFile(ReadOnly(path).fd, b); }},
  };
  const struct {
    const char* what;
    std::string path;
    bool loads;
  } files[] = {
      {"rows at 3 GB", far, true},
      {"rows at 3 GB, cut by a byte", cut, false},
      {"rows claimed beyond the file", huge, false},
  };
  for (const auto& loader : loaders) {
    for (const auto& file : files) {
      SCOPED_TRACE(std::string(file.what) + ", " + loader.what);
      const ChildOutcome outcome = RunInChild(
          [&] {
            AddressSpaceLimit limit(1ull << 30);
            Bitmap bitmap;
            const unsigned long long before = BytesRead();
            const bool loaded = loader.load(file.path, bitmap);
            return BytesRead() - before < kMostBytesRead && loaded == file.loads &&
                   (!loaded || MaxDifference(PictureOf(bitmap), PictureOf(compact)) == 0);
          },
          std::chrono::seconds(20));
      EXPECT_TRUE(outcome.finished) << "the load ended";
      EXPECT_TRUE(outcome.result) << (file.loads ? "loads as the compact file" : "is refused") << ", the gap not read";
      EXPECT_LT(outcome.grownKilobytes, 64L << 10) << "kB grown";
    }
  }
}

namespace {

// A file's image with a long header before its picture, as another writer may put there: JPEG
// segments of an application's own (`count` of 64 kB) after the start of image; in a PNG file, a
// chunk of its own of `count` x 64 kB after the image header, ahead of the palette and resolution.
std::vector<BYTE> WithLongHeader(std::vector<BYTE> file, int count) {
  std::vector<BYTE> header;
  if (file.size() > 33 && file[0] == 0xFF) {
    for (int i = 0; i < count; ++i) {
      const BYTE segment[] = {0xFF, 0xEF, 0xFF, 0xFF};  // APP15 of 65,535 bytes with its length
      header.insert(header.end(), segment, segment + 4);
      header.resize(header.size() + 65533, 0x5A);
    }
    file.insert(file.begin() + 2, header.begin(), header.end());
  } else if (file.size() > 33) {
    const DWORD length = static_cast<DWORD>(count) << 16;
    header = {static_cast<BYTE>(length >> 24), static_cast<BYTE>(length >> 16), static_cast<BYTE>(length >> 8),
              static_cast<BYTE>(length), 'p', 'r', 'V', 't'};
    header.resize(8 + length, 0x5A);
    DWORD crc = 0xFFFFFFFF;
    for (size_t i = 4; i < header.size(); ++i) {
      crc ^= header[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc = ~crc;
    for (int i = 3; i >= 0; --i) header.push_back(static_cast<BYTE>(crc >> (8 * i)));
    file.insert(file.begin() + 33, header.begin(), header.end());  // after the signature and image header
  }
  return file;
}

// The facts of a file's image held in memory.
bool FactsOf(const std::vector<BYTE>& file, FileInfo& info) { return GetMemoryInfo(file.data(), file.size(), info); }

}  // namespace

// The facts of a page come from its headers at any size of file: those of an 18 MB BMP picture
// once were refused (its rows were read first, and no more than 16 MB were) while the picture
// loaded, and so were those of JPEG and PNG pictures behind 16 MB of other segments or chunks.
// What is stepped over is not read: a BMP file's rows cut short are found out from the file's
// size, and a JPEG or PNG start followed by gigabytes of holes is refused at once.
TEST(PictureFacts, ComeFromTheHeadersAtAnySizeOfFile) {
  TempDir dir;
  auto path = [&](const char* name) { return dir.Path(name); };
  std::vector<BYTE> bytes = BlankBmp(2600, 2450, 24, 300);
  ASSERT_GT(bytes.size(), 18u << 20);
  WriteBytes(path("colour.bmp"), bytes);
  bytes.pop_back();
  WriteBytes(path("cut.bmp"), bytes);
  bytes = BlankBmp(4500, 4300, 8, 200);
  ASSERT_GT(bytes.size(), 18u << 20);
  Put32(bytes, 22, static_cast<DWORD>(-4300));  // rows top-down
  WriteBytes(path("grey.bmp"), bytes);
  ASSERT_TRUE(WriteFarBmp(path("far.bmp"), BlankBmp(16, 16, 8, 96), 3ull << 30));

  Bitmap colour;
  ASSERT_TRUE(BitmapOf(Pattern(40, 30), 24, colour));
  colour.xResolution = colour.yResolution = 150;
  std::vector<BYTE> jpeg;
  ASSERT_TRUE(SaveFileImage(colour, kFormatJpeg, 0, 10, jpeg));
  WriteBytes(path("long.jpg"), WithLongHeader(jpeg, 280));
  const std::string png = path("small.png");
  ASSERT_TRUE(WritePnm(path("source.ppm"), Pattern(40, 30)));
  ASSERT_TRUE(Shell("convert " + Quote(path("source.ppm")) + " -colors 16 -units PixelsPerInch -density 120 PNG8:" + Quote(png)));
  const std::vector<BYTE> palette = ReadAll(png);
  WriteBytes(path("long.png"), WithLongHeader(palette, 280));
  // Their first 33 bytes, then holes.
  WriteBytes(path("holes.jpg"), std::vector<BYTE>(jpeg.begin(), jpeg.begin() + 33));
  WriteBytes(path("holes.png"), std::vector<BYTE>(palette.begin(), palette.begin() + 33));
  for (const char* holes : {"holes.jpg", "holes.png"}) ASSERT_EQ(::truncate(path(holes).c_str(), off_t{3} << 30), 0);
  FileInfo smallJpeg, smallPng;
  ASSERT_TRUE(FactsOf(jpeg, smallJpeg));
  ASSERT_TRUE(FactsOf(palette, smallPng));

  using Facts = std::function<bool(const std::string&, FileInfo&)>;
  const struct {
    const char* what;
    Facts facts;
    bool holdsTheFile;
  } functions[] = {
      {"GetFileInfo", [](const std::string& file, FileInfo& info) { return GetFileInfo(Wide(file).c_str(), info); }, false},
      {"GetOpenFileInfo",
       [](const std::string& file, FileInfo& info) { return GetOpenFileInfo(ReadOnly(file).fd, info); }, false},
      {"GetMemoryInfo", [](const std::string& file, FileInfo& info) { return FactsOf(ReadAll(file), info); }, true},
  };
  const auto bmp = [](int width, int height, int bitsPerPixel, int dpi) {
    FileInfo info;
    info.format = kFormatBmp;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    info.xResolution = info.yResolution = dpi;
    info.pageCount = 1;
    return info;
  };
  const FileInfo none;
  const struct {
    const char* what;
    std::string file;
    bool fitsInMemory;
    FileInfo told;  // none: refused
  } files[] = {
      {"an 18 MB BMP in colour", path("colour.bmp"), true, bmp(2600, 2450, 24, 300)},
      {"an 18 MB BMP in grey, top-down", path("grey.bmp"), true, bmp(4500, 4300, 8, 200)},
      {"a 16 x 16 BMP with its rows at 3 GB", path("far.bmp"), false, bmp(16, 16, 8, 96)},
      {"an 18 MB BMP cut by a byte", path("cut.bmp"), true, none},
      {"a JPEG after 18 MB of segments", path("long.jpg"), true, smallJpeg},
      {"a PNG after an 18 MB chunk", path("long.png"), true, smallPng},
      {"a JPEG start before 3 GB of holes", path("holes.jpg"), false, none},
      {"a PNG start before 3 GB of holes", path("holes.png"), false, none},
  };
  for (const auto& function : functions) {
    for (const auto& file : files) {
      if (function.holdsTheFile && !file.fitsInMemory) continue;
      SCOPED_TRACE(std::string(file.what) + ", " + function.what);
      FileInfo info;
      const unsigned long long before = BytesRead();
      const bool told = function.facts(file.file, info);
      // GetMemoryInfo's file was read whole into memory first, by the test.
      if (!function.holdsTheFile) {
        EXPECT_LT(BytesRead() - before, kMostBytesRead) << "bytes read";
      }
      EXPECT_EQ(told, file.told.width > 0);
      if (!told || file.told.width == 0) continue;
      EXPECT_EQ(info.format, file.told.format);
      EXPECT_EQ(info.width, file.told.width);
      EXPECT_EQ(info.height, file.told.height);
      EXPECT_EQ(info.bitsPerPixel, file.told.bitsPerPixel);
      EXPECT_EQ(info.xResolution, file.told.xResolution);
      EXPECT_EQ(info.yResolution, file.told.yResolution);
      EXPECT_EQ(info.pageCount, 1);
    }
  }
}
