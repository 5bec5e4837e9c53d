// Damaged files: every loader refuses or survives cut and scrambled input without reading past
// what it was given (the files are loaded from memory blocks of their exact size).

#include "platform/imaging/File.h"
#include "platform/imaging/tests/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace imaging;
using namespace imaging::test;

namespace {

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

// A gigabyte of holes behind a page's header is refused unread, not taken as a gigabyte of zeros.
TEST(HostileFiles, ASparseFileIsRefusedUnread) {
  TempDir dir;
  const std::string page = dir.Path("page.tif");
  const std::vector<BYTE> header = ReadAll(TestFile("G4.TIF"));
  const int fd = ::open(page.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
  const auto start = std::chrono::steady_clock::now();
  Bitmap bitmap;
  EXPECT_FALSE(LoadOpenFile(fd, bitmap));
  FileInfo info;
  EXPECT_FALSE(GetFileInfo(Wide(page).c_str(), info));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ::close(fd);
}

}  // namespace
