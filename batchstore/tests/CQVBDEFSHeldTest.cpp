// A store call acts on what stands in the batch when it holds the batch's lock, and on nothing it
// reached before: a write that waited while another station renumbered lands where its numbers
// point now, and deleting a batch removes the folder it holds, whatever is put at its names.
#include "StoreFixture.h"

#include "batchstore/CQVBDEJournal.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/tests/RemovalSwap.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

// What a renumbering step runs first, once: started from the journal's seam, so it runs while the
// renumbering call holds the batch's lock.
std::function<void()> g_whileLocked;

int RunWhileLocked(int, bool after) {
  if (!after && g_whileLocked) std::exchange(g_whileLocked, nullptr)();
  return 0;
}

struct Writer {
  const char* what;
  std::function<BOOL(CQVBDEFS&, CQVBitmapHandle&)> run;
  // The file the write makes in the page its numbers point to when it succeeds; null for one that
  // removes a file.
  const char* made;
};

class HeldBatch : public StoreFixture {
protected:
  // Document 1 with an empty page 1 and a page 2 whose image 1 has every file the store writes.
  void MakePages(CQVBitmapHandle& picture, QVBDEIMAGEINFO& info) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder.Native("B1"), ignored);
    ASSERT_TRUE(m_store.CreateBatch(u"B1") && m_store.CreateDocument(1) && m_store.CreatePage(1, 1) && m_store.CreatePage(1, 2));
    ASSERT_TRUE(m_store.CreateImage(1, 2, 1, picture, info));
    ASSERT_TRUE(m_store.CreatePreviewImageDirect(1, 2, 1, picture));
    ASSERT_TRUE(m_store.CreateThumbImageDirect(1, 2, 1, picture));
    ASSERT_TRUE(m_store.SetImageRemarks(u"the old page's remark", 1, 2, 1));
  }

  // Every file of a page folder with a digest of its bytes.
  std::map<std::string, size_t> Files(const std::string& page) const {
    std::map<std::string, size_t> files;
    for (const std::string& name : m_folder.Names(Batch(page))) files[name] = std::hash<std::string> {}(m_folder.Read(Batch(page + "/" + name)));
    return files;
  }
};

}  // namespace

// A write that waited for the lock used to keep the page folder it had opened before: while
// another station inserted a page before page 2, CreateImage(1, 2, 1) reported success and
// overwrote the image of the old page 2, by then page 3.
TEST_F(HeldBatch, AWriteWaitingForTheLockWhileAPageIsInsertedLeavesTheMovedPageAlone) {
  CQVBitmapHandle old, fresh;
  ASSERT_TRUE(old.Create(40, 30, 24) && fresh.Create(64, 48, 24));
  for (int x = 0; x < 64; ++x) fresh.SetPixelColor(x, x % 48, RGB(200, 10, 10));
  QVBDEIMAGEINFO info;
  info.compression = 3;
  const std::vector<Writer> writers = {
    { "CreateImage", [](CQVBDEFS& s, CQVBitmapHandle& b) { return s.CreateImage(1, 2, 1, b); }, "00000001.tif" },
    { "CreateImage with its record", [&](CQVBDEFS& s, CQVBitmapHandle& b) { return s.CreateImage(1, 2, 1, b, info); }, "00000001.tif" },
    { "UpdateImage", [](CQVBDEFS& s, CQVBitmapHandle& b) { return s.UpdateImage(1, 2, 1, b); }, "00000001.tif" },
    { "UpdateImageInfo", [&](CQVBDEFS& s, CQVBitmapHandle&) { return s.UpdateImageInfo(1, 2, 1, info); }, "00000001.tif" },
    { "CreatePreviewImageDirect", [](CQVBDEFS& s, CQVBitmapHandle& b) { return s.CreatePreviewImageDirect(1, 2, 1, b); }, "00000001.preview" },
    { "CreatePreviewImage", [](CQVBDEFS& s, CQVBitmapHandle& b) { return s.CreatePreviewImage(1, 2, 1, b); }, "00000001.preview" },
    { "DiscardPreviewImage", [](CQVBDEFS& s, CQVBitmapHandle&) { return s.DiscardPreviewImage(1, 2, 1); }, nullptr },
    { "CreateThumbImageDirect", [](CQVBDEFS& s, CQVBitmapHandle& b) { return s.CreateThumbImageDirect(1, 2, 1, b); }, "00000001.thumb" },
    { "CreateThumbImage", [](CQVBDEFS& s, CQVBitmapHandle& b) { return s.CreateThumbImage(1, 2, 1, b); }, "00000001.thumb" },
    { "DiscardThumbImage", [](CQVBDEFS& s, CQVBitmapHandle&) { return s.DiscardThumbImage(1, 2, 1); }, nullptr },
    { "SetImageRemarks", [](CQVBDEFS& s, CQVBitmapHandle&) { return s.SetImageRemarks(u"written while waiting", 1, 2, 1); }, "00000001.remarks" },
    { "SetImageRemarks with a blank text", [](CQVBDEFS& s, CQVBitmapHandle&) { return s.SetImageRemarks(u" ", 1, 2, 1); }, nullptr },
  };
  for (const Writer& writer : writers) {
    info.reserved0 = 0;
    MakePages(old, info);
    // What the writers store differs from what the page holds.
    info.reserved0 = 7;
    const auto page = Files("00000001/00000002");
    BOOL written = FALSE;
    std::thread waiting;
    // The insert's first step runs while it holds the lock: the writer starts then, and is given
    // time to reach the lock and wait for it.
    g_whileLocked = [&] {
      waiting = std::thread([&] {
        CQVBDEFS store;
        store.GetHelper().SetJobRootDir(m_folder.Wide());
        store.GetHelper().SetActiveBatch(u"B1");
        written = writer.run(store, fresh);
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    CQVBDEJournal::s_hook = RunWhileLocked;
    const BOOL inserted = m_store.InsertPage(1, 2);
    CQVBDEJournal::s_hook = nullptr;
    if (waiting.joinable()) waiting.join();
    ASSERT_TRUE(inserted) << writer.what;

    EXPECT_EQ(Pages(1), (std::vector<ULONG> { 1, 2, 3 })) << writer.what;
    EXPECT_EQ(Files("00000001/00000003"), page) << writer.what << ": the old page 2, now page 3, was changed";
    // The write lands in the page its numbers point to now (the new, empty page 2), or fails.
    const auto now = Files("00000001/00000002");
    if (written && writer.made) {
      EXPECT_EQ(now.count(writer.made), 1u) << writer.what;
    } else {
      EXPECT_TRUE(now.empty()) << writer.what;
    }
  }
}

// DeleteBatch set the batch aside under a name anybody can predict, checked that the folder there
// was the one it held, and then removed whatever stood at that name: a neighbour who swapped
// another batch in right after the check had that batch deleted.
TEST_F(HeldBatch, DeleteBatchRemovesOnlyTheFolderItHoldsWhateverIsSwappedInAtItsAsideName) {
  Build({ { 1, { { 1, { 1, 2 } } } } });
  m_folder.MakeFolder("B2/00000001/00000001");
  m_folder.Write("B2/batch.info", "");
  m_folder.Write("B2/00000001/00000001/00000001.tif", "another batch's page");
  BOOL deleted = FALSE;
  std::string aside;
  {
    RemovalSwap swap("B1.deleted-", "B1.elsewhere", "B2");
    deleted = m_store.DeleteBatch(u"B1");
    aside = swap.At();
  }
  ASSERT_FALSE(aside.empty()) << "the batch was not removed as a tree";

  // The folder held is emptied but stands elsewhere: the delete says so.
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(m_folder.Exists("B1"));
  EXPECT_EQ(m_folder.Read(aside + "/00000001/00000001/00000001.tif"), "another batch's page") << "the batch swapped in was deleted";
  EXPECT_EQ(m_folder.Names("B1.elsewhere"), (std::set<std::string> {})) << "the batch held kept what it held";
}

// A neighbour who dropped an entry into the batch's aside folder while it was being emptied left
// the batch there, and DeleteBatch still reported success; every later delete of that batch name
// in the process was refused, since its aside name was taken. The delete now fails while anything
// is left, and the next one takes a fresh aside name.
TEST_F(HeldBatch, DeleteBatchFailsWhileANeighboursEntryIsLeftAndALaterDeleteOfTheNameWorks) {
  Build({ { 1, { { 1, { 1, 2 } } } } });
  static std::string s_dropped;
  s_dropped.clear();
  g_treeRemovalHook = [](int folder, const char* name, bool emptied) {
    if (!emptied || !std::string(name).starts_with("B1.deleted-")) return;
    const int fd = ::openat(folder, (std::string(name) + "/dropped").c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0 && ::close(fd) == 0) s_dropped = name;
  };
  const BOOL deleted = m_store.DeleteBatch(u"B1");
  g_treeRemovalHook = nullptr;
  ASSERT_FALSE(s_dropped.empty()) << "no entry was dropped while the batch was emptied";

  EXPECT_FALSE(deleted) << "the batch is left with the neighbour's entry";
  EXPECT_FALSE(m_folder.Exists("B1"));
  EXPECT_EQ(m_folder.Names(s_dropped), (std::set<std::string> { "dropped" }));

  ASSERT_TRUE(m_store.CreateBatch(u"B1") && m_store.CreateDocument(1));
  EXPECT_TRUE(m_store.DeleteBatch(u"B1")) << "the aside name left behind blocked the delete";
  EXPECT_FALSE(m_folder.Exists("B1"));
  EXPECT_EQ(m_folder.Names(s_dropped), (std::set<std::string> { "dropped" })) << "the earlier leftover was touched";
}
