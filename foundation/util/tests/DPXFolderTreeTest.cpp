#include "foundation/util/DPXFolderTree.h"
#include "platform/core/beneath.h"
#include "platform/core/tests/GrowWhileCopied.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

void Link(const TestFolder& folder, const std::string& target, const std::string& link) {
  ASSERT_EQ(::symlink(target.c_str(), folder.Native(link).c_str()), 0) << link;
}

// tree/: a.txt, sub/b.txt, sub/deeper/c.txt, sub2/a.txt, and links that lead out of the tree
// (to outside/, which holds a file that must never be touched) and back into it.
void MakeTree(const TestFolder& folder) {
  folder.MakeFolder("tree/sub/deeper");
  folder.MakeFolder("tree/sub2");
  folder.MakeFolder("outside");
  folder.Write("tree/a.txt", "a");
  folder.Write("tree/sub/b.txt", "b");
  folder.Write("tree/sub/deeper/c.txt", "c");
  folder.Write("tree/sub2/a.txt", "a2");
  folder.Write("outside/keep.txt", "keep");
  folder.Write("outside/target.txt", "outside");
  Link(folder, folder.Native("outside"), "tree/sub/out");
  Link(folder, folder.Native("outside/keep.txt"), "tree/keep-link.txt");
  Link(folder, folder.Native("tree"), "tree/sub2/loop");
}

}  // namespace

TEST(DPXFolderTree, TellsFilesFromFolders) {
  TestFolder folder;
  MakeTree(folder);
  struct Case {
    const char* path;
    BOOL file;
    BOOL folderFound;
  };
  const Case cases[] = {
      {"tree/a.txt", TRUE, FALSE},  {"tree/A.TXT", TRUE, FALSE}, {"tree/sub", FALSE, TRUE}, {"tree/*.txt", TRUE, FALSE},
      {"tree/sub/*", TRUE, TRUE},   {"tree/nothing", FALSE, FALSE}, {"tree/sub2/*.txt", TRUE, FALSE},
      {"tree/sub/deeper/*.none", FALSE, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DPXFileExists(folder.Wide(c.path)), c.file) << c.path;
    EXPECT_EQ(DPXFolderExists(folder.Wide(c.path)), c.folderFound) << c.path;
  }
  EXPECT_FALSE(DPXFileExists(nullptr));
  EXPECT_FALSE(DPXFolderExists(nullptr));
}

TEST(DPXFolderTree, FindsAFileNearestFirstWithoutFollowingLinks) {
  TestFolder folder;
  MakeTree(folder);
  struct Case {
    const char* name;
    BOOL found;
    const char* path;
  };
  const Case cases[] = {
      {"a.txt", TRUE, "tree/a.txt"},  // the folder's own file wins over sub2/a.txt
      {"C.TXT", TRUE, "tree/sub/deeper/c.txt"},
      {"b.txt", TRUE, "tree/sub/b.txt"},
      {"target.txt", FALSE, ""},  // only reachable through the link out of the tree
      {"keep-link.txt", TRUE, "tree/keep-link.txt"},
      {"missing.txt", FALSE, ""},
  };
  for (const Case& c : cases) {
    CString out = u"stale";
    EXPECT_EQ(DPXFindFileInTree(folder.Wide("tree"), CString::FromUtf8(c.name), out), c.found) << c.name;
    EXPECT_EQ(out, c.found ? folder.Wide(c.path) : CString()) << c.name;
  }
  CString out = u"stale";
  EXPECT_FALSE(DPXFindFileInTree(u"  ", u"a.txt", out));
  EXPECT_TRUE(out.IsEmpty());
}

TEST(DPXFolderTree, DeletesATreeButNothingALinkLeadsTo) {
  TestFolder folder;
  MakeTree(folder);
  DPXDeleteFolderTree(folder.Wide("tree/"));
  EXPECT_FALSE(folder.Exists("tree"));
  EXPECT_EQ(folder.Names("outside"), (std::set<std::string>{"keep.txt", "target.txt"}));

  // A folder that is itself a link loses the link, not what it leads to.
  Link(folder, folder.Native("outside"), "link");
  DPXDeleteFolderTree(folder.Wide("link"));
  EXPECT_FALSE(folder.Exists("link"));
  EXPECT_EQ(folder.Names("outside"), (std::set<std::string>{"keep.txt", "target.txt"}));

  DPXDeleteFolderTree(nullptr);
  DPXDeleteFolderTree(u"   ");
  DPXDeleteFolderTree(folder.Wide("missing"));
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"outside"}));
}

TEST(DPXFolderTree, CopiesATreeIntoAnotherFolder) {
  TestFolder folder;
  MakeTree(folder);
  folder.MakeFolder("copy");
  folder.Write("copy/a.txt", "to be overwritten");
  folder.Write("copy/extra.txt", "stays");
  ASSERT_TRUE(DPXCopyFolderTree(folder.Wide("tree"), folder.Wide("copy/")));
  EXPECT_EQ(folder.Names("copy"), (std::set<std::string>{"a.txt", "extra.txt", "sub", "sub2"})) << "links are not copied";
  EXPECT_EQ(folder.Read("copy/a.txt"), "a");
  EXPECT_EQ(folder.Read("copy/extra.txt"), "stays");
  EXPECT_EQ(folder.Read("copy/sub/deeper/c.txt"), "c");
  EXPECT_EQ(folder.Names("copy/sub"), (std::set<std::string>{"b.txt", "deeper"}));
  EXPECT_EQ(folder.Names("copy/sub2"), (std::set<std::string>{"a.txt"}));
}

// A tree's bound counted each file at the size it had when its copy began: a file that a writer
// grew while it was copied, within what was left of the bound, let the files after it pass the
// bound of the whole tree. Bounded at 64 MB in all, a file of 32 MB grown to 60 MB meanwhile and
// one of 16 MB after it are refused.
TEST(DPXFolderTree, ABoundedCopyCountsAFileGrownWhileItIsCopiedAtTheSizeOfItsCopy) {
  TestFolder folder;
  DPXFolderCopyBounds bounds;
  bounds.mostTotalBytes = 64u << 20;
  bool raced = false;
  for (int attempt = 0; attempt < 5 && !raced; ++attempt) {
    std::error_code ignored;
    std::filesystem::remove_all(folder.Native("copy"), ignored);
    folder.MakeFolder("tree");
    folder.MakeFolder("copy");
    folder.Write("tree/a", std::string(32u << 20, 'a'));
    folder.Write("tree/b", std::string(16u << 20, 'b'));
    beneath::Descriptor from(beneath::OpenFolder(folder.Native("tree"))), to(beneath::OpenFolder(folder.Native("copy")));
    ASSERT_TRUE(from && to);
    GrowWhileCopied writer(folder.Native("copy"), folder.Native("tree/a"), (off_t(60) << 20) - 1);
    errno = 0;
    const BOOL copied = DPXCopyFolderContents(from.Get(), to.Get(), bounds);
    const int error = errno;
    ASSERT_TRUE(writer.Grown()) << "the source was not grown";
    struct stat a {};
    raced = !copied || ::stat(folder.Native("copy/a").c_str(), &a) != 0 || a.st_size != off_t(32) << 20;
    if (!raced) continue;
    EXPECT_FALSE(copied) << "copied " << a.st_size << " bytes of a, and b";
    EXPECT_EQ(error, EFBIG) << std::strerror(error);
    EXPECT_FALSE(folder.Exists("copy/b")) << "the file after the grown one was copied past the bound";
  }
  EXPECT_TRUE(raced) << "every copy was done before its source grew";
}

// A copy kept the mode of its source, set-uid and set-gid bits included: a program planted in a
// tree came out of the copy as its copier's own, still set-uid. A copy has its source's
// permissions less the umask and never a set-id or sticky bit.
TEST(DPXFolderTree, CopiesCarryNoSetIdBits) {
  const mode_t mask = ::umask(027);
  TestFolder folder;
  folder.MakeFolder("tree/sub");
  folder.Write("tree/tool", "#!/bin/sh\nid\n");
  folder.Write("tree/sub/private", "mine");
  ::chmod(folder.Native("tree/tool").c_str(), 06755);
  ::chmod(folder.Native("tree/sub/private").c_str(), 0600);
  ::chmod(folder.Native("tree/sub").c_str(), 03777);
  ASSERT_TRUE(DPXCopyFolderTree(folder.Wide("tree"), folder.Wide("copy")));
  const auto mode = [&](const std::string& relative) {
    struct stat st {};
    return ::lstat(folder.Native(relative).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  EXPECT_EQ(mode("copy/tool"), 0750u);
  EXPECT_EQ(mode("copy/sub/private"), 0600u);
  EXPECT_EQ(mode("copy/sub"), 0750u);
  EXPECT_EQ(folder.Read("copy/tool"), "#!/bin/sh\nid\n");
  ::umask(mask);
}

TEST(DPXFolderTree, CopiesOnlyBetweenDifferentFolders) {
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    BOOL result;
    const char* copied;  // a file that must exist afterwards, or null for no copy at all
  };
  const Case cases[] = {
      {"the same folder", "a", "a/", TRUE, nullptr},
      {"the same folder through ..", "a", "a/sub/..", TRUE, nullptr},
      {"the same folder through a link", "a", "alias", TRUE, nullptr},
      {"the same folder through a parent", "a", "B/../a", TRUE, nullptr},
      {"into itself", "a", "a/b", FALSE, nullptr},
      {"into itself through a link", "a", "alias/new", FALSE, nullptr},
      {"a name that starts like the source", "a", "ab", TRUE, "ab/f.txt"},
      {"a folder whose name differs only in case", "a", "A", TRUE, "A/f.txt"},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    folder.MakeFolder("a/sub");
    folder.MakeFolder("A");
    folder.MakeFolder("B");
    folder.Write("a/f.txt", "f");
    Link(folder, folder.Native("a"), "alias");
    EXPECT_EQ(DPXCopyFolderTree(folder.Wide(c.source), folder.Wide(c.target)), c.result) << c.what;
    if (c.copied) {
      EXPECT_EQ(folder.Read(c.copied), "f") << c.what;
    } else {
      EXPECT_EQ(folder.Names("a"), (std::set<std::string>{"f.txt", "sub"})) << c.what;
    }
  }
  TestFolder folder;
  EXPECT_TRUE(DPXCopyFolderTree(folder.Wide("gone"), folder.Wide("gone/")));
  EXPECT_FALSE(folder.Exists("gone")) << "a missing folder copied onto itself is not made";
  EXPECT_FALSE(DPXCopyFolderTree(nullptr, u"/tmp"));
  EXPECT_FALSE(DPXCopyFolderTree(u"/tmp", u" "));
}

TEST(DPXFolderTree, CopyStopsAtTheFirstFailure) {
  TestFolder folder;
  folder.MakeFolder("src");
  folder.Write("src/a.txt", "a");
  folder.Write("src/b.txt", std::string(4096, 'b'));
  folder.Write("dst", "a file where the target folder should be");
  EXPECT_FALSE(DPXCopyFolderTree(folder.Wide("src"), folder.Wide("dst")));
  EXPECT_EQ(folder.Read("dst"), "a file where the target folder should be");
}

// The walkers used to name every file by its whole path, so a tree deeper than a path can be
// (4,096 bytes) was neither copied nor deleted, and each level cost a walk from the root.
TEST(DPXFolderTree, CopiesAndDeletesATreeDeeperThanAPathCanName) {
  TestFolder folder;
  const std::string name(100, 'n');
  constexpr size_t kDepth = 60;  // 6,000 bytes of path below the tree
  ASSERT_TRUE(MakeFolderChain(folder.Native("tree"), kDepth, name));
  ASSERT_TRUE(DPXCopyFolderTree(folder.Wide("tree"), folder.Wide("copy")));
  EXPECT_EQ(ReadChainLeaf(folder.Native("copy"), kDepth, name), "bottom");
  for (const char* tree : {"copy", "tree"}) {
    DPXDeleteFolderTree(folder.Wide(tree));
    EXPECT_FALSE(folder.Exists(tree)) << tree;
  }
}

// A pipe in a tree used to be opened for its copy, which waited for a writer for ever. Pipes are
// left out; a link in place of the target, or of a folder in it, is never written through.
TEST(DPXFolderTree, CopyLeavesPipesOutAndNeverWritesThroughALink) {
  TestFolder folder;
  MakeTree(folder);
  PipeGuard pipe(folder.Native("tree/sub/pipe"));
  ASSERT_TRUE(pipe.Made());
  ASSERT_TRUE(DPXCopyFolderTree(folder.Wide("tree"), folder.Wide("copy")));
  EXPECT_FALSE(pipe.Released()) << "the copy waited on the pipe";
  EXPECT_EQ(folder.Names("copy/sub"), (std::set<std::string> {"b.txt", "deeper"}));

  struct Case {
    const char* what;
    const char* link;  // made to lead to outside/, with the folder "into" made first unless it is the link
  };
  const Case cases[] = {
      {"the target is a link", "into"},
      {"a folder of the target is a link", "into/sub"},
  };
  for (const Case& c : cases) {
    if (std::string(c.link) != "into") folder.MakeFolder("into");
    Link(folder, folder.Native("outside"), c.link);
    EXPECT_FALSE(DPXCopyFolderTree(folder.Wide("tree"), folder.Wide("into"))) << c.what;
    EXPECT_EQ(folder.Names("outside"), (std::set<std::string> {"keep.txt", "target.txt"})) << c.what;
    DPXDeleteFolderTree(folder.Wide("into"));
    ASSERT_FALSE(folder.Exists("into")) << c.what;
  }

  // A link in a file's place is replaced by the copy; the file it led to stays as it was.
  folder.MakeFolder("into");
  Link(folder, folder.Native("outside/keep.txt"), "into/a.txt");
  EXPECT_TRUE(DPXCopyFolderTree(folder.Wide("tree"), folder.Wide("into")));
  EXPECT_EQ(folder.Read("into/a.txt"), "a");
  EXPECT_EQ(folder.Read("outside/keep.txt"), "keep");
}

// A source whose file and folder are exchanged with links to another user's files while the tree
// is copied, thousands of times a second: each name is opened once without following a link and
// copied from what was opened, so the copies hold the tree's files or leave them out, and never
// anything the links lead to.
TEST(DPXFolderTree, ACopyOfASourceSwappedWithLinksNeverHoldsWhatTheyLeadTo) {
  TestFolder folder;
  MakeTree(folder);
  std::filesystem::create_directories(folder.Native("outside/sub"));
  folder.Write("outside/sub/b.txt", "outside");
  Link(folder, folder.Native("outside/target.txt"), "tree/.a.swap");
  Link(folder, folder.Native("outside/sub"), "tree/.sub.swap");
  std::atomic<bool> stop { false };
  std::thread swapper([&] {
    const int tree = ::open(folder.Native("tree").c_str(), O_RDONLY | O_DIRECTORY);
    while (!stop) {
      ::renameat2(tree, "a.txt", tree, ".a.swap", RENAME_EXCHANGE);
      ::renameat2(tree, "sub", tree, ".sub.swap", RENAME_EXCHANGE);
    }
    ::close(tree);
  });
  int copies = 0, wins = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2); copies < 500 && std::chrono::steady_clock::now() < end; ++copies) {
    DPXCopyFolderTree(folder.Wide("tree"), folder.Wide("copy"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Native("copy")))
      if (entry.is_regular_file() && !entry.is_symlink() && folder.Read("copy/" + std::filesystem::relative(entry.path(), folder.Native("copy")).string()) == "outside")
        ++wins;
    DPXDeleteFolderTree(folder.Wide("copy"));
  }
  stop = true;
  swapper.join();
  EXPECT_GT(copies, 20);
  EXPECT_EQ(wins, 0) << "of " << copies << " copies";
  EXPECT_EQ(folder.Read("outside/target.txt"), "outside");
}
