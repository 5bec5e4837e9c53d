// BMP files are read as their headers say: the headers and palette from the start, the rows where
// the file header puts them, nothing between and nothing beyond; their facts come from the headers
// whatever the size of the file.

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
      const auto start = std::chrono::steady_clock::now();
      const ChildOutcome outcome = RunInChild(
          [&] {
            AddressSpaceLimit limit(1ull << 30);
            Bitmap bitmap;
            const bool loaded = loader.load(file.path, bitmap);
            return loaded == file.loads && (!loaded || MaxDifference(PictureOf(bitmap), PictureOf(compact)) == 0);
          },
          std::chrono::seconds(20));
      const auto took = std::chrono::steady_clock::now() - start;
      EXPECT_TRUE(outcome.finished) << "the load ended";
      EXPECT_TRUE(outcome.result) << (file.loads ? "loads as the compact file" : "is refused");
      EXPECT_LT(outcome.grownKilobytes, 64L << 10) << "kB grown";
      EXPECT_LT(took, std::chrono::seconds(3));
    }
  }
}

// The facts of a BMP file come from its headers at any size of file: those of an 18 MB picture once
// were refused (its rows were read first, and no more than 16 MB were) while the picture loaded.
// Rows cut short are still found out, from the file's size, unread.
TEST(BmpFiles, TheFactsOfALargeFileComeFromItsHeaders) {
  TempDir dir;
  const std::string colour = dir.Path("colour.bmp"), grey = dir.Path("grey.bmp"), far = dir.Path("far.bmp"),
                    cut = dir.Path("cut.bmp");
  std::vector<BYTE> bytes = BlankBmp(2600, 2450, 24, 300);
  ASSERT_GT(bytes.size(), 18u << 20);
  WriteBytes(colour, bytes);
  bytes.pop_back();
  WriteBytes(cut, bytes);
  bytes = BlankBmp(4500, 4300, 8, 200);
  ASSERT_GT(bytes.size(), 18u << 20);
  Put32(bytes, 22, static_cast<DWORD>(-4300));  // rows top-down
  WriteBytes(grey, bytes);
  ASSERT_TRUE(WriteFarBmp(far, BlankBmp(16, 16, 8, 96), 3ull << 30));

  using Facts = std::function<bool(const std::string&, FileInfo&)>;
  const struct {
    const char* what;
    Facts facts;
    bool holdsTheFile;
  } functions[] = {
      {"GetFileInfo", [](const std::string& path, FileInfo& info) { return GetFileInfo(Wide(path).c_str(), info); }, false},
      {"GetOpenFileInfo",
       [](const std::string& path, FileInfo& info) { return GetOpenFileInfo(ReadOnly(path).fd, info); }, false},
      {"GetMemoryInfo",
       [](const std::string& path, FileInfo& info) {
         const std::vector<BYTE> file = ReadAll(path);
         return GetMemoryInfo(file.data(), file.size(), info);
       },
       true},
  };
  const struct {
    const char* what;
    std::string path;
    bool fitsInMemory;
    bool told;
    int width, height, bitsPerPixel, dpi;
  } files[] = {
      {"18 MB of colour", colour, true, true, 2600, 2450, 24, 300},
      {"18 MB of grey, top-down", grey, true, true, 4500, 4300, 8, 200},
      {"16 x 16 with its rows at 3 GB", far, false, true, 16, 16, 8, 96},
      {"18 MB of colour cut by a byte", cut, true, false, 0, 0, 0, 0},
  };
  for (const auto& function : functions) {
    for (const auto& file : files) {
      if (function.holdsTheFile && !file.fitsInMemory) continue;
      SCOPED_TRACE(std::string(file.what) + ", " + function.what);
      FileInfo info;
      const bool told = function.facts(file.path, info);
      EXPECT_EQ(told, file.told);
      if (!told || !file.told) continue;
      EXPECT_EQ(info.format, kFormatBmp);
      EXPECT_EQ(info.width, file.width);
      EXPECT_EQ(info.height, file.height);
      EXPECT_EQ(info.bitsPerPixel, file.bitsPerPixel);
      EXPECT_EQ(info.xResolution, file.dpi);
      EXPECT_EQ(info.yResolution, file.dpi);
      EXPECT_EQ(info.pageCount, 1);
    }
  }
}
