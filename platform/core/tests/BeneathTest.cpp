// Files and folders reached beneath an open folder: every way out of the folder (a link on the
// way or at the end, "..", an absolute path) is refused, with the kernel's resolution and with
// the walk one name at a time that stands in for it on older kernels, and what is opened is
// checked for its kind and its size before anything is read.

#include "platform/core/beneath.h"
#include "platform/core/tests/GrowWhileCopied.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Beneath : public ::testing::TestWithParam<bool> {
protected:
  Beneath() {
    beneath::ResolveByWalking(GetParam());
    m_folder.MakeFolder("root/docs/pages");
    m_folder.MakeFolder("private");
    m_folder.Write("root/docs/document.info", "store");
    m_folder.Write("private/document.info", "private");
    fs::create_directory_symlink(m_folder.Native("private"), m_folder.Native("root/linked"));
    fs::create_symlink(m_folder.Native("private/document.info"), m_folder.Native("root/docs/linked.info"));
    fs::create_directory_symlink("..", m_folder.Native("root/docs/up"));
    ::mkfifo(m_folder.Native("root/docs/pipe").c_str(), 0600);
    m_root.Reset(beneath::OpenFolder(m_folder.Native("root")));
  }
  ~Beneath() override { beneath::ResolveByWalking(false); }

  TestFolder m_folder;
  beneath::Descriptor m_root;
};

}  // namespace

TEST_P(Beneath, OpensOnlyWhatLiesBeneathWithoutALinkAndOfTheKindAsked) {
  ASSERT_TRUE(m_root);
  struct Case {
    const char* what;
    const char* relative;
    bool folder;
    int error;  // 0: opens
  };
  const Case cases[] = {
    { "a file below", "docs/document.info", false, 0 },
    { "a folder below", "docs/pages", true, 0 },
    { "a linked folder on the way", "linked/document.info", false, ELOOP },
    { "a linked folder at the end", "linked", true, ELOOP },
    { "a linked file", "docs/linked.info", false, ELOOP },
    { "a link to the folder above", "docs/up/docs/document.info", false, ELOOP },
    { "a dot-dot", "docs/../../private/document.info", false, EINVAL },
    { "an absolute path", "/etc/passwd", false, EINVAL },
    { "an empty name", "docs//document.info", false, EINVAL },
    { "a file where a folder is wanted", "docs/document.info", true, ENOTDIR },
    { "a folder where a file is wanted", "docs/pages", false, EISDIR },
    { "a pipe, without waiting for a writer", "docs/pipe", false, EINVAL },
    { "a missing name", "docs/none", false, ENOENT },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    beneath::Descriptor fd(c.folder ? beneath::OpenFolderAt(m_root.Get(), c.relative) : beneath::OpenFileAt(m_root.Get(), c.relative));
    EXPECT_EQ(static_cast<bool>(fd), c.error == 0);
    if (c.error) {
      EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
  }
  std::string bytes;
  beneath::Descriptor file(beneath::OpenFileAt(m_root.Get(), "docs/document.info"));
  ASSERT_TRUE(beneath::ReadAll(file.Get(), 0, bytes));
  EXPECT_EQ(bytes, "store");
}

TEST_P(Beneath, AFileLargerThanItsBoundIsRefusedBeforeItIsRead) {
  m_folder.Write("root/docs/huge", "x");
  ASSERT_EQ(::truncate(m_folder.Native("root/docs/huge").c_str(), off_t(1) << 32), 0);
  errno = 0;
  EXPECT_LT(beneath::OpenFileAt(m_root.Get(), "docs/huge", 1u << 20), 0);
  EXPECT_EQ(errno, EFBIG);
  beneath::Descriptor fd(beneath::OpenFileAt(m_root.Get(), "docs/huge"));
  std::string bytes;
  EXPECT_FALSE(beneath::ReadAll(fd.Get(), 1u << 20, bytes));
  EXPECT_EQ(errno, EFBIG);
  beneath::Descriptor docs(beneath::OpenFolderAt(m_root.Get(), "docs"));
  EXPECT_FALSE(beneath::CopyFileTo(fd.Get(), docs.Get(), "copy", 1u << 20));
  EXPECT_FALSE(m_folder.Names("root/docs").count("copy"));
  EXPECT_EQ(m_folder.Names("root/docs").size(), 6u) << "a temporary copy was left";
}

TEST_P(Beneath, WritesReplaceALinkAtTheNameAndListingsLeaveLinksOut) {
  beneath::Descriptor docs(beneath::OpenFolderAt(m_root.Get(), "docs"));
  ASSERT_TRUE(beneath::ReplaceAt(docs.Get(), "linked.info", "new"));
  EXPECT_FALSE(fs::is_symlink(m_folder.Native("root/docs/linked.info")));
  EXPECT_EQ(m_folder.Read("root/docs/linked.info"), "new");
  EXPECT_EQ(m_folder.Read("private/document.info"), "private");
  std::vector<std::string> names;
  ASSERT_TRUE(beneath::List(m_root.Get(), names));
  EXPECT_EQ(names, std::vector<std::string> { "docs" });
  ASSERT_TRUE(beneath::List(m_root.Get(), names, true));
  EXPECT_EQ(names, (std::vector<std::string> { "docs", "linked" }));
  // Links left out still count toward a bound: a folder flooded with links is read no further.
  errno = 0;
  EXPECT_FALSE(beneath::List(m_root.Get(), names, false, 1));
  EXPECT_EQ(errno, E2BIG);
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, Beneath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Walking" : "Kernel"; });

// A copy kept its source's mode: a set-uid program planted in a shared folder came out of a copy
// as its reader's own, still set-uid. A copy takes the mode it is given, less the umask; a file
// with holes (as `cp --sparse=always` or a restore leave them) was refused: it is copied byte for
// byte, its holes kept; a listing stops at its bound.
TEST_P(Beneath, ACopyTakesTheModeItIsGivenKeepsHolesAndListsNoMoreThanItsBound) {
  const mode_t mask = ::umask(022);
  beneath::Descriptor docs(beneath::OpenFolderAt(m_root.Get(), "docs"));
  struct Case {
    mode_t source;
    mode_t given;
    mode_t made;
  };
  for (const Case& c : { Case { 06755, 0666, 0644 }, Case { 04700, 0600, 0600 }, Case { 01777, 0777, 0755 }, Case { 0600, 0666, 0644 } }) {
    SCOPED_TRACE(c.source);
    m_folder.Write("root/docs/tool", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(m_folder.Native("root/docs/tool").c_str(), c.source), 0);
    beneath::Descriptor in(beneath::OpenFileAt(docs.Get(), "tool"));
    ASSERT_TRUE(beneath::CopyFileTo(in.Get(), docs.Get(), "copy", 0, true, c.given));
    struct stat st {};
    ASSERT_EQ(::lstat(m_folder.Native("root/docs/copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.made);
    EXPECT_EQ(m_folder.Read("root/docs/copy"), "#!/bin/sh\n");
  }
  // Data, a hole of 8 MB, data, and a hole at the end: 16 MB in all.
  {
    beneath::Descriptor made(::open(m_folder.Native("root/docs/holes").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    ASSERT_EQ(::pwrite(made.Get(), "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(made.Get(), "middle", 6, off_t(8) << 20), 6);
    ASSERT_EQ(::ftruncate(made.Get(), off_t(16) << 20), 0);
  }
  const std::string source = m_folder.Read("root/docs/holes");
  beneath::Descriptor holes(beneath::OpenFileAt(docs.Get(), "holes"));
  ASSERT_TRUE(beneath::CopyFileTo(holes.Get(), docs.Get(), "copied holes"));
  EXPECT_TRUE(m_folder.Read("root/docs/copied holes") == source) << "the copy holds other bytes";
  struct stat from {}, copied {};
  ASSERT_EQ(::stat(m_folder.Native("root/docs/holes").c_str(), &from), 0);
  ASSERT_EQ(::stat(m_folder.Native("root/docs/copied holes").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_size, off_t(16) << 20);
  if (from.st_blocks * 512 < from.st_size / 2) {
    EXPECT_LE(copied.st_blocks, from.st_blocks + 64) << "the holes were written out";
  }
  // A bound below the file's size still refuses it before anything is written.
  errno = 0;
  EXPECT_FALSE(beneath::CopyFileTo(holes.Get(), docs.Get(), "bounded", 1 << 20));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_FALSE(m_folder.Exists("root/docs/bounded"));
  ASSERT_EQ(::unlinkat(docs.Get(), "copied holes", 0), 0);

  std::vector<std::string> names;
  errno = 0;
  EXPECT_FALSE(beneath::List(docs.Get(), names, true, 3));
  EXPECT_EQ(errno, E2BIG);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(beneath::List(docs.Get(), names, true, 8));
  EXPECT_EQ(names.size(), 8u);
  ::umask(mask);
}

// The bound of a copy counted the bytes it read, not the size it made: a source of 32 MB, bounded
// at 200 MB, that a writer grew by one byte 1 TiB out while it was copied came out as a copy of
// 1 TiB (a hole and the byte). The copy now fails and leaves nothing behind.
TEST(BeneathCopy, ASourceGrownFarOutWhileItIsCopiedIsRefusedAtTheBound) {
  TestFolder folder;
  folder.MakeFolder("docs");
  beneath::Descriptor docs(beneath::OpenFolder(folder.Native("docs")));
  ASSERT_TRUE(docs);
  constexpr off_t kData = off_t(32) << 20;
  constexpr unsigned long long kBound = 200ull << 20;
  bool raced = false;
  for (int attempt = 0; attempt < 5 && !raced; ++attempt) {
    // An attempt the writer did not catch made a whole copy, which is not this attempt's.
    ::unlink(folder.Native("docs/copy").c_str());
    folder.Write("docs/growing", std::string(static_cast<size_t>(kData), 'd'));
    beneath::Descriptor in(beneath::OpenFileAt(docs.Get(), "growing", kBound));
    ASSERT_TRUE(in);
    GrowWhileCopied writer(folder.Native("docs"), folder.Native("docs/growing"), off_t(1) << 40);
    errno = 0;
    const bool copied = beneath::CopyFileTo(in.Get(), docs.Get(), "copy", kBound);
    const int error = errno;
    ASSERT_TRUE(writer.Grown()) << "the source was not grown";
    struct stat st {};
    raced = !copied || ::stat(folder.Native("docs/copy").c_str(), &st) != 0 || st.st_size != kData;
    if (!raced) continue;
    EXPECT_FALSE(copied) << "a copy of " << st.st_size << " bytes was made";
    EXPECT_EQ(error, EFBIG) << std::strerror(error);
    EXPECT_EQ(folder.Names("docs"), (std::set<std::string> { "growing" })) << "a copy or its temporary file was left";
  }
  EXPECT_TRUE(raced) << "every copy was done before its source grew";
}
