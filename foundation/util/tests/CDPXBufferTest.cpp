/*
 * Tests of the heap (CDPXMemBuffer) and global-memory (CDPXGMemBuffer) buffers and of the
 * whole-file helpers. Most checks run on both kinds through ForBothKinds, using the CDPXBuffer
 * reference; attaching, copying and moving are tried per kind. The file tests work in a
 * TestFolder. The bounded-read test runs each read in a child process with a time limit, so a read
 * that blocks or grows memory shows up in the outcome instead of stopping the suite.
 */
#include "foundation/util/CDPXBuffer.h"
#include "platform/core/CFile.h"
#include "foundation/util/tests/InChild.h"
#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Runs a check on both kinds of buffer.
template <class Check>
void ForBothKinds(Check check) {
  {
    SCOPED_TRACE("heap buffer");
    CDPXMemBuffer buffer;
    check(buffer);
  }
  {
    SCOPED_TRACE("global buffer");
    CDPXGMemBuffer buffer;
    check(buffer);
  }
}

// GlobalFlags gives GMEM_INVALID_HANDLE for a freed handle, so this tells whether a block is still
// allocated.
bool IsLiveBlock(HGLOBAL block) { return GlobalFlags(block) != GMEM_INVALID_HANDLE; }

}  // namespace

TEST(CDPXBuffer, AllocatesZeroedBlocksAndFailsOnZero) {
  ForBothKinds([](CDPXBuffer& buffer) {
    LPBYTE block = buffer.AllocAndLock(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(buffer.GetSize(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0) << i;
    EXPECT_EQ(buffer.GetPtr(15), block + 15);
    // Offsets are checked against the size: 15 is the last byte of 16, and 16 is past the end.
    EXPECT_EQ(buffer.GetPtr(16), nullptr);
    EXPECT_FALSE(buffer.Alloc(0));
    EXPECT_EQ(buffer.GetSize(), 0u) << "the old block is freed before the size is checked";
    EXPECT_EQ(buffer.GetPtr(0), nullptr);
    EXPECT_EQ(buffer.Lock(), nullptr);
  });
}

TEST(CDPXBuffer, GrowingKeepsTheBytesAndZeroFillsTheRest) {
  ForBothKinds([](CDPXBuffer& buffer) {
    LPBYTE block = buffer.AllocAndLock(256);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 256; ++i) block[i] = static_cast<BYTE>(i + 1);
    // Growing by 128 gives 384 bytes: the first 256 keep the values 1 to 256, and the 128 added
    // read 0.
    block = buffer.GrowAndLock(128);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(buffer.GetSize(), 384u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(block[i], static_cast<BYTE>(i + 1)) << i;
    for (int i = 256; i < 384; ++i) ASSERT_EQ(block[i], 0) << i;
    // Shrinking to 10 keeps the first ten bytes, so the byte at offset 9 still holds 10 (9 + 1).
    EXPECT_TRUE(buffer.ReAlloc(10));
    EXPECT_EQ(buffer.GetPtr(9)[0], 10);
    EXPECT_FALSE(buffer.ReAlloc(0));
    EXPECT_EQ(buffer.GetSize(), 10u) << "a failed resize keeps the block";
    EXPECT_EQ(buffer.GrowAndLock(0xFFFFFFFFu), nullptr) << "the size would pass 32 bits";
    // The refused growth leaves the 10-byte block as it was.
    EXPECT_EQ(buffer.GetSize(), 10u);
    buffer.Free();
    EXPECT_NE(buffer.GrowAndLock(4), nullptr) << "an empty buffer allocates";
    EXPECT_EQ(buffer.GetSize(), 4u);
  });
}

TEST(CDPXBuffer, HeapBufferAttachesAndDetaches) {
  CDPXMemBuffer buffer;
  void* block = std::calloc(8, 1);
  // A zero size and a null block with a size are both refused.
  EXPECT_FALSE(buffer.Attach(block, 0));
  EXPECT_FALSE(buffer.Attach(nullptr, 8));
  ASSERT_TRUE(buffer.Attach(block, 8));
  EXPECT_TRUE(buffer.Attach(block, 8)) << "the block already held";
  EXPECT_EQ(buffer.GetPtr(7), static_cast<LPBYTE>(block) + 7);
  // Detach hands the block back and empties the buffer, so the buffer will not free it.
  EXPECT_EQ(buffer.Detach(), block);
  EXPECT_EQ(buffer.GetSize(), 0u);
  // Attaching null with size 0 is accepted and leaves the buffer empty.
  EXPECT_TRUE(buffer.Attach(nullptr, 0));
  std::free(block);  // the buffer let go of it: freeing here is the only release
}

TEST(CDPXBuffer, GlobalBufferAttachesAndDetaches) {
  // A block of zero bytes, so that Attach can be seen to refuse an empty block.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 12);
  {
    CDPXGMemBuffer buffer;
    EXPECT_FALSE(buffer.Attach(empty));
    ASSERT_TRUE(buffer.Attach(block));
    EXPECT_EQ(buffer.GetSize(), 12u);
    // A marker in the last byte, read back when the block is attached again below.
    buffer.Lock()[11] = 0x5A;
    EXPECT_TRUE(buffer.Attach(block)) << "attaching the block already held keeps it";
    EXPECT_TRUE(IsLiveBlock(block));
    EXPECT_EQ(buffer.Detach(), block);
    // A second Detach finds nothing held.
    EXPECT_EQ(buffer.Detach(), nullptr);
    // The low byte of GlobalFlags is the lock count, so 0 means no lock is left on the block.
    EXPECT_EQ(GlobalFlags(block) & 0xFF, 0u) << "handed out unlocked";
  }
  ASSERT_TRUE(IsLiveBlock(block)) << "the destructor freed a detached block";
  {
    CDPXGMemBuffer buffer;
    ASSERT_TRUE(buffer.Attach(block));
    EXPECT_EQ(buffer.GetPtr(11)[0], 0x5A);
    EXPECT_TRUE(buffer.Attach(nullptr));
    EXPECT_FALSE(IsLiveBlock(block)) << "attaching another block frees the old one";
    EXPECT_EQ(buffer.GetSize(), 0u);
  }
  // The zero-byte block was never taken by a buffer, so it is freed here.
  GlobalFree(empty);
}

TEST(CDPXBuffer, GlobalBufferCopiesAndMoves) {
  CDPXGMemBuffer source;
  LPBYTE bytes = source.AllocAndLock(4);
  std::memcpy(bytes, "abcd", 4);

  CDPXGMemBuffer copy;
  ASSERT_TRUE(copy.Copy(source));
  ASSERT_EQ(copy.GetSize(), 4u);
  EXPECT_EQ(std::memcmp(copy.Lock(), "abcd", 4), 0);
  copy.Lock()[0] = 'X';
  EXPECT_EQ(source.GetPtr(0)[0], 'a') << "a copy has its own block";

  // Copying and moving a buffer onto itself keep its size and contents, including the 'X' written
  // above.
  EXPECT_TRUE(copy.Copy(copy));
  EXPECT_EQ(copy.GetSize(), 4u) << "copying itself keeps the block";
  copy.MoveFrom(copy);
  EXPECT_EQ(copy.GetPtr(0)[0], 'X') << "moving from itself keeps the block";

  CDPXGMemBuffer moved;
  // Moving takes the block: the source is left empty, with nothing to detach.
  moved.MoveFrom(source);
  EXPECT_EQ(source.GetSize(), 0u);
  EXPECT_EQ(source.Detach(), nullptr);
  ASSERT_EQ(moved.GetSize(), 4u);
  EXPECT_EQ(moved.GetPtr(3)[0], 'd');

  CDPXGMemBuffer nothing;
  EXPECT_TRUE(moved.Copy(nothing));
  EXPECT_EQ(moved.GetSize(), 0u) << "copying an empty buffer empties this one";
}

TEST(CDPXBuffer, CopiesGlobalBlocks) {
  // A null handle, a zero-byte block and a freed handle all give null.
  EXPECT_EQ(DPXCopyGlobal(nullptr), nullptr);
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  EXPECT_EQ(DPXCopyGlobal(empty), nullptr);
  GlobalFree(empty);
  HGLOBAL stale = GlobalAlloc(GMEM_MOVEABLE, 4);
  GlobalFree(stale);
  EXPECT_EQ(DPXCopyGlobal(stale), nullptr);

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(block), "xyz", 3);
  GlobalUnlock(block);
  // The copy is a new handle of the same three bytes, and each block is freed on its own.
  HGLOBAL copy = DPXCopyGlobal(block);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, block);
  EXPECT_EQ(GlobalSize(copy), 3u);
  EXPECT_EQ(std::memcmp(GlobalLock(copy), "xyz", 3), 0);
  GlobalUnlock(copy);
  GlobalFree(copy);
  GlobalFree(block);
}

TEST(CDPXBuffer, ReadsAndWritesWholeFiles) {
  TestFolder folder;
  folder.Write("five", "12345");
  folder.Write("empty", "");
  struct Case {
    const char* name;
    bool ok;
    const char* contents;
  };
  // A five-byte file, an empty file (read with no bytes), a missing file and an empty name. The
  // last two fail and leave the buffer empty.
  const Case cases[] = {{"five", true, "12345"}, {"empty", true, ""}, {"missing", false, ""}, {"", false, ""}};
  for (const Case& c : cases) {
    ForBothKinds([&](CDPXBuffer& buffer) {
      buffer.Alloc(3);  // what was there goes in any case
      EXPECT_EQ(DPXReadFileToBuffer(folder.Wide(c.name), buffer) != FALSE, c.ok) << c.name;
      // GetPtr(0) is null for an empty buffer, so a null pointer with size 0 stands for no bytes.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetPtr(0) ? buffer.GetPtr(0) : LPBYTE()), buffer.GetSize()),
                c.contents)
          << c.name;
    });
  }

  CDPXGMemBuffer buffer;
  std::memcpy(buffer.AllocAndLock(3), "abc", 3);
  EXPECT_TRUE(DPXWriteBufferToFile(buffer, folder.Wide("five")));
  EXPECT_EQ(folder.Read("five"), "abc");
  buffer.Free();
  // Writing a freed buffer succeeds and truncates the file to zero bytes.
  EXPECT_TRUE(DPXWriteBufferToFile(buffer, folder.Wide("five")));
  EXPECT_TRUE(folder.Exists("five"));
  EXPECT_EQ(folder.Read("five"), "") << "an empty buffer writes an empty file";
  // A file in a folder that does not exist cannot be written.
  EXPECT_FALSE(DPXWriteBufferToFile(buffer, folder.Wide("missing/x")));
}

TEST(CDPXBuffer, AFailedWriteKeepsTheFileThatWasThere) {
  TestFolder folder;
  folder.Write("data", "old");
  CDPXMemBuffer buffer;
  buffer.AllocAndLock(4096);
  {
    FileSizeLimit limit(100);
    EXPECT_FALSE(DPXWriteBufferToFile(buffer, folder.Wide("data")));
  }
  // The 4096-byte write fails under the file size limit. The file keeps "old", and no other name
  // is left beside it.
  EXPECT_EQ(folder.Read("data"), "old");
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"data"}));
}

TEST(CDPXBuffer, RefusesFilesBeyondThirtyTwoBits) {
  // A sparse file of 5 GiB costs no disk; reading it must fail at once, without allocating.
  TestFolder folder;
  {
    CFile file(folder.Wide("huge"), CFile::modeCreate | CFile::modeWrite);
    // 5 << 30 bytes is 5 GiB, a size that 32 bits cannot hold.
    file.SetLength(5ULL << 30);
  }
  CDPXMemBuffer buffer;
  EXPECT_FALSE(DPXReadFileToBuffer(folder.Wide("huge"), buffer));
  EXPECT_EQ(buffer.GetSize(), 0u);
}

// Dock states and plug-in data were read whole by their name: through a link planted there, from
// a pipe (waiting for a writer for ever) and up to 4 GB of a sparse file. Only a plain file within
// the caller's bound is read.
TEST(CDPXBuffer, AWholeFileIsReadOnlyFromAPlainFileWithinItsBound) {
  TestFolder folder;
  const VictimHome victim(folder);
  folder.Write("state", "0123456789");
  struct Case {
    const char* what;
    std::function<bool()> plant;
    ULONGLONG most;
    bool read;
  };
  const auto plant = [&](Plant kind) { return [&folder, &victim, kind] { return PlantAt(folder, "state", kind, victim); }; };
  // A bound of 10 reads the ten-byte file exactly, and 9 refuses it. The other cases put something
  // else at "state" under a 1 MiB bound; only the set-uid file, still a plain file, is read.
  const Case cases[] = {
    { "a file at its bound", [] { return true; }, 10, true },
    { "a file past its bound", [] { return true; }, 9, false },
    { "a link to a private file", plant(Plant::LinkToFile), 1u << 20, false },
    { "a link to a private folder", plant(Plant::LinkToFolder), 1u << 20, false },
    { "a named pipe", plant(Plant::Fifo), 1u << 20, false },
    { "a sparse file of 1 GB", plant(Plant::Sparse), 1u << 20, false },
    { "a set-uid file", plant(Plant::SetUid), 1u << 20, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.plant());
    // Each read runs in a child with a two-second limit. It passes only when the result is as
    // expected, the secret does not appear, and a failed read leaves the buffer empty.
    const ChildOutcome outcome = RunInChild(
        [&] {
          CDPXGMemBuffer buffer;
          const BOOL read = DPXReadFileToBuffer(folder.Wide("state"), buffer, c.most);
          const std::string bytes(reinterpret_cast<const char*>(buffer.GetPtr(0) ? buffer.GetPtr(0) : LPBYTE()), buffer.GetSize());
          return (read != FALSE) == c.read && bytes.find(VictimHome::kSecret) == std::string::npos && (read || bytes.empty());
        },
        std::chrono::seconds(2));
    EXPECT_TRUE(outcome.finished) << "the read waited";
    EXPECT_TRUE(outcome.result);
    // The child grows by less than 100 MiB (100 * 1024 KB), so the 1 GB sparse file was not
    // allocated.
    EXPECT_LT(outcome.grownKilobytes, 100 * 1024);
    // Each plant is undone before the next case replaces "state".
    UnplantAt(folder, "state");
  }
}
