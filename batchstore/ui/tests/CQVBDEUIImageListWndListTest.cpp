// The thumbnail list and the picture cache: order and duplicates, the filter on depth and
// image-info kind against a real store, refilling from the store, derived item classes, the
// cache's keys, take-over and mark-and-discard, and both under several threads at once.

#include "batchstore/ui/CQVBDEUIImageListWndCache.h"
#include "batchstore/ui/CQVBDEUIImageListWndItem.h"
#include "batchstore/ui/CQVBDEUIImageListWndList.h"
#include "ThumbStore.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

using Address = std::pair<ULONG, ULONG>;

// Collects each item's page and image in list order. A failed GetAddress fails the test but still
// appends the zeros it started with.
std::vector<Address> Addresses(CQVBDEUIImageListWndList& list) {
  std::vector<Address> out;
  for (int i = 0; i < list.GetCount(); ++i) {
    ULONG page = 0, image = 0;
    EXPECT_TRUE(list.GetAddress(i, page, image));
    out.emplace_back(page, image);
  }
  return out;
}

TEST(ThumbnailList, KeepsAddressesInOrderWithoutDuplicates) {
  CQVBDEUIImageListWndList list;
  // InsertItem returns the index the item ends up at, in address order: (2,5) goes to 0, (1,9)
  // goes in before it at 0, (2,1) lands between at 1, and (3,1) lands at the end at 3.
  EXPECT_EQ(list.InsertItem(2, 5, FALSE), 0);
  EXPECT_EQ(list.InsertItem(1, 9, FALSE), 0);
  EXPECT_EQ(list.InsertItem(2, 1, FALSE), 1);
  EXPECT_EQ(list.InsertItem(3, 1, FALSE), 3) << "a later address goes to the end";
  EXPECT_EQ(Addresses(list), (std::vector<Address> {{1, 9}, {2, 1}, {2, 5}, {3, 1}}));
  // A duplicate returns the index of the item already there and adds nothing, so the count stays
  // at four.
  EXPECT_EQ(list.InsertItem(2, 1, FALSE), 1) << "the one already there";
  EXPECT_EQ(list.GetCount(), 4);

  // Each pair holds a 0 or the value 100000000 in the page or the image, and each is refused with
  // kFailed.
  for (const auto& [page, image] : std::vector<Address> {{0, 1}, {1, 0}, {100000000, 1}, {1, 100000000}}) {
    SCOPED_TRACE(testing::Message() << page << "/" << image);
    EXPECT_EQ(list.InsertItem(page, image, FALSE), CQVBDEUIImageListWndList::kFailed);
  }
  EXPECT_EQ(list.FindItem(2, 5), 2);
  EXPECT_EQ(list.FindItem(2, 4), -1);
  // A lookup by address and a lookup by index give the same item pointer. Index 4 is one past the
  // last of four items, so it gives nullptr.
  EXPECT_EQ(list.GetItem(2, 5), list.GetItem(2));
  EXPECT_EQ(list.GetItem(7, 7), nullptr);
  EXPECT_EQ(list.GetItem(4), nullptr);

  // All bits of the flags value read back, not only bit 0.
  EXPECT_TRUE(list.SetFlags(1, 0x81));
  DWORD flags = 0;
  EXPECT_TRUE(list.GetFlags(1, flags));
  EXPECT_EQ(flags, 0x81u);
  EXPECT_FALSE(list.SetFlags(9, 1));
  // Deleting index 1 removes (2,1). Three items are left after that, so index 3 is past the end.
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_FALSE(list.DeleteItem(3));
  EXPECT_EQ(Addresses(list), (std::vector<Address> {{1, 9}, {2, 5}, {3, 1}}));
  // Empties the list and returns TRUE.
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetCount(), 0);
}

// A document of images of every depth and kind the filter knows, and one it does not.
class FilteredStore : public ::testing::Test {
protected:
  // Each Add gives page, image, bit depth and kind, as the trailing comments say.
  void SetUp() override {
    store.Add(1, 1, 1, 0);   // 1 bit, no kind
    store.Add(1, 2, 8, 1);   // 8 bits, kind 1
    store.Add(2, 1, 24, 2);  // 24 bits, kind 2
    store.Add(2, 2, 24, 3);  // 24 bits, kind 3
    store.Add(3, 1, 8, 9);   // 8 bits, a kind of its own
    // The list reads the store through m_helper, so a Refresh with no filter sees exactly these
    // five images.
    store.Address(list.m_helper);
  }
  ThumbStore store;
  CQVBDEUIImageListWndList list;
};

TEST_F(FilteredStore, RefreshKeepsTheImagesTheFilterPasses) {
  struct Case {
    const char* what;
    DWORD filter;
    std::vector<Address> kept;
  } cases[] = {
      {"no filter", 0xFFFFFFFF, {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}}},
      {"1 bit only, any kind", 0x31, {{1, 1}}},
      {"8 and 24 bits, any kind", 0x36, {{1, 2}, {2, 1}, {2, 2}, {3, 1}}},
      {"every depth, kind 1: kind 3 passes with either bit", 0x17, {{1, 1}, {1, 2}, {2, 2}, {3, 1}}},
      {"every depth, kind 2", 0x27, {{1, 1}, {2, 1}, {2, 2}, {3, 1}}},
      {"nothing set: the known depths all fail", 0x00, {}},
      {"24 bits, no kind: kinds 1 to 3 fail", 0x04, {}},
  };
  // The cases read the filter bits this way: 0x01, 0x02 and 0x04 allow 1, 8 and 24 bits, and 0x10
  // and 0x20 allow kinds 1 and 2. Kind 3 passes when either kind bit is set. Kinds 0 and 9 pass
  // whatever kind bits are set, as (1,1) and (3,1) show.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refresh replaces the whole list, so each case's result does not depend on the case before
    // it. For example, 0x31 after 0xFFFFFFFF leaves only (1,1).
    ASSERT_TRUE(list.SetFilter(c.filter));
    EXPECT_TRUE(list.Refresh());
    EXPECT_EQ(Addresses(list), c.kept);
  }
}

TEST_F(FilteredStore, AnInsertWithTheCheckMeetsTheFilter) {
  // 0x31 allows 1-bit images only. (2,1) is 24 bits, so it is refused and nothing is added.
  ASSERT_TRUE(list.SetFilter(0x31));
  EXPECT_EQ(list.InsertItem(2, 1, TRUE), CQVBDEUIImageListWndList::kFilteredOut);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.InsertItem(1, 1, TRUE), 0);
  // Without the check, (2,1) goes in after (1,1) at index 1 even though the filter would refuse
  // it.
  EXPECT_EQ(list.InsertItem(2, 1, FALSE), 1) << "unchecked, the filter is not asked";
}

TEST_F(FilteredStore, ReadsOnlyWhatTheFilterNeeds) {
  // A placeholder has neither depth nor record: it passes only a filter that reads neither.
  store.Add(4, 1, 0, -1);
  // 0x37 sets all three depth bits and both kind bits. (4,1) passes without its depth or kind
  // being looked at.
  ASSERT_TRUE(list.SetFilter(0x37));
  EXPECT_EQ(list.InsertItem(4, 1, TRUE), 0);
  // 0x07 drops the kind bits, so the kind has to be read. (4,2) has nothing stored to read, and it
  // fails.
  ASSERT_TRUE(list.SetFilter(0x07));
  EXPECT_EQ(list.InsertItem(4, 2, TRUE), CQVBDEUIImageListWndList::kFilteredOut) << "the kind is read";
  // 0x33 leaves out 24 bits, so the depth has to be read. (4,3) has no depth, and it fails.
  ASSERT_TRUE(list.SetFilter(0x33));
  EXPECT_EQ(list.InsertItem(4, 3, TRUE), CQVBDEUIImageListWndList::kFilteredOut) << "the depth is read";
}

TEST_F(FilteredStore, RefreshFailsEmptyWithoutADocumentToRead) {
  // An item put in by hand is dropped when Refresh fails. The list ends empty, not left with its
  // old contents.
  ASSERT_EQ(list.InsertItem(9, 9, FALSE), 0);
  list.m_helper.SetActiveDocument(7);
  EXPECT_FALSE(list.Refresh());
  EXPECT_EQ(list.GetCount(), 0);
  // A batch the store lacks fails the same way, even with a document number the store has.
  list.m_helper.SetActiveBatch(u"Missing");
  list.m_helper.SetActiveDocument(ThumbStore::kDocument);
  EXPECT_FALSE(list.Refresh());
}

class TaggedItem : public CQVBDEUIImageListWndItem {
  DECLARE_DYNCREATE(TaggedItem)
};
IMPLEMENT_DYNCREATE(TaggedItem, CQVBDEUIImageListWndItem)

TEST_F(FilteredStore, MakesItemsOfTheClassItIsGiven) {
  // SetItemClass refuses a class that does not derive from the item class, and a null class. After
  // a valid class is set, both Refresh and InsertItem create TaggedItem objects.
  EXPECT_FALSE(list.SetItemClass(RUNTIME_CLASS(CQVBDEUIImageListWndCache))) << "not an item";
  EXPECT_FALSE(list.SetItemClass(nullptr));
  ASSERT_TRUE(list.SetItemClass(RUNTIME_CLASS(TaggedItem)));
  ASSERT_TRUE(list.Refresh());
  ASSERT_EQ(list.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(list.GetItem(i)->IsKindOf(RUNTIME_CLASS(TaggedItem)));
  EXPECT_EQ(list.InsertItem(5, 5, FALSE), 5);
  EXPECT_TRUE(list.GetItem(5)->IsKindOf(RUNTIME_CLASS(TaggedItem)));
}

void Picture(CQVBitmapHandle& bitmap, int width) { ASSERT_TRUE(bitmap.Create(width, 10, 24)); }

TEST(ThumbnailCache, TakesPicturesOverAndKeepsOneEntryAKey) {
  CQVBDEUIImageListWndCache cache;
  CQVBitmapHandle first;
  Picture(first, 11);
  // SetImage takes over the bitmap, leaving the caller's handle empty, and returns the cache's
  // entry for that key.
  CQVBitmapHandle* cached = cache.SetImage(1, 2, first);
  ASSERT_NE(cached, nullptr);
  EXPECT_TRUE(first.IsEmpty()) << "taken over";
  EXPECT_EQ(cached->GetWidth(), 11);
  CQVBitmapHandle second;
  Picture(second, 22);
  // A second SetImage on the same key reuses the same entry. The earlier pointer now shows width
  // 22, and the count stays at 1.
  EXPECT_EQ(cache.SetImage(1, 2, second), cached) << "the same entry";
  EXPECT_EQ(cached->GetWidth(), 22);
  EXPECT_EQ(cache.GetCount(), 1);
  // Page and image are not interchangeable: (2,1) is a different key from (1,2).
  EXPECT_EQ(cache.GetImage(2, 1), nullptr);

  CQVBitmapHandle third;
  Picture(third, 33);
  // The cache refuses the same out-of-range values as the list, a page of 0 or an image of
  // 100000000. It returns nullptr and leaves the bitmap untouched.
  EXPECT_EQ(cache.SetImage(0, 1, third), nullptr);
  EXPECT_EQ(cache.SetImage(1, 100000000, third), nullptr);
  EXPECT_EQ(third.GetWidth(), 33) << "a refused picture stays the caller's";
  EXPECT_EQ(cache.GetImage(0, 1), nullptr);
  // Discarding or marking a key that has no entry still returns TRUE.
  EXPECT_TRUE(cache.DiscardImage(5, 5)) << "an absent entry is no failure";
  EXPECT_TRUE(cache.MarkImage(5, 5, TRUE));
}

TEST(ThumbnailCache, MarkAndDiscardLeavesExactlyTheUnmarked) {
  CQVBDEUIImageListWndCache cache;
  for (ULONG image = 1; image <= 6; ++image) {
    CQVBitmapHandle bitmap;
  Picture(bitmap, int(image));
    ASSERT_NE(cache.SetImage(1, image, bitmap), nullptr);
  }
  // All six entries are marked and then 2, 3 and 6 are unmarked. DiscardMarkedImages drops only
  // the marked 1, 4 and 5.
  ASSERT_TRUE(cache.MarkAllImages(TRUE));
  for (ULONG image : {2u, 3u, 6u}) ASSERT_TRUE(cache.MarkImage(1, image, FALSE));
  ASSERT_TRUE(cache.DiscardMarkedImages());
  EXPECT_EQ(cache.GetCount(), 3);
  for (ULONG image = 1; image <= 6; ++image)
    EXPECT_EQ(cache.GetImage(1, image) != nullptr, image == 2 || image == 3 || image == 6) << image;
  ASSERT_TRUE(cache.DiscardImage(1, 3));
  EXPECT_EQ(cache.GetImage(1, 3), nullptr);
  ASSERT_TRUE(cache.DiscardAllImages());
  EXPECT_EQ(cache.GetCount(), 0);
}

// Worker threads fill the list and the cache while another reads: the result is the same as
// filled one at a time.
TEST(ThumbnailListAndCache, StaySoundUnderSeveralThreads) {
  CQVBDEUIImageListWndList list;
  CQVBDEUIImageListWndCache cache;
  // Four writer threads each make 50 inserts, for 200 inserts in all, and a fifth thread only
  // reads.
  constexpr int kThreads = 4;
  constexpr ULONG kPerThread = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (ULONG n = 0; n < kPerThread; ++n) {
        // Interleaved and partly shared addresses: page n % 7 + 1, image spread over the threads.
        const ULONG page = (n * 13 + t) % 7 + 1;
        // (n * 4 + t) % 120 + 1 covers images 1 to 120 once while n is below 30 and wraps after
        // that. For example, t = 0 with n = 30 gives image 1 again, so later inserts can land on
        // addresses already taken.
        const ULONG image = (n * kThreads + t) % 120 + 1;
        list.InsertItem(page, image, FALSE);
        CQVBitmapHandle bitmap;
  Picture(bitmap, 4);
        cache.SetImage(page, image, bitmap);
        // Every entry is unmarked while other threads are still adding entries.
        cache.MarkAllImages(FALSE);
      }
    });
  // The reader calls only reading methods, and its results are not checked. It exists to run at
  // the same time as the writers.
  threads.emplace_back([&] {
    for (int n = 0; n < 200; ++n) {
      const int count = list.GetCount();
      if (count > 0) list.GetItem(count - 1);
      cache.GetImage(1, 1);
    }
  });
  for (std::thread& thread : threads) thread.join();

  // The expected list is built on one thread with the same formulas. The list keeps address order
  // and drops duplicates, so the order of inserts does not change the result, and the threaded
  // list has to match it exactly.
  CQVBDEUIImageListWndList expected;
  for (int t = 0; t < kThreads; ++t)
    for (ULONG n = 0; n < kPerThread; ++n) expected.InsertItem((n * 13 + t) % 7 + 1, (n * kThreads + t) % 120 + 1, FALSE);
  const std::vector<Address> got = Addresses(list);
  EXPECT_EQ(got, Addresses(expected));
  // Each insert is paired with one SetImage on the same address, and nothing is discarded. The
  // cache therefore holds one entry for each list item.
  EXPECT_EQ(cache.GetCount(), list.GetCount());
}

}  // namespace
