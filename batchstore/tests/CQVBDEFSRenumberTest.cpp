/*
 * Tests how the store renumbers documents, pages and images when entries are moved, inserted,
 * removed, split and merged. Each test lays out batch B1 with the fixture's Build. It then checks
 * the IDs that Documents, Pages and ImagesOf list. It also checks that ImageAt at each new ID
 * equals Made for the ID that entry had when built, so content is seen to follow its entry.
 * Refused changes are checked to leave the images as they were, with no intent record or trash
 * behind.
 */
#include "StoreFixture.h"

#include <unistd.h>

using Renumbering = StoreFixture;

namespace {

// Pages 1..n of a document, each with one image.
PageImages PagesOneTo(ULONG n) {
  PageImages pages;
  // Each page maps to a list holding image 1; n of 0 gives an empty map.
  for (ULONG page = 1; page <= n; ++page) pages[page] = { 1 };
  return pages;
}

}  // namespace

TEST_F(Renumbering, MovesInsideOneDocumentShiftTheEntriesBetween) {
  // Entries between the source and the target shift by one, and gaps among them stay gaps: in
  // "over a gap" page 6 goes to 2, 2 shifts to 3 and 5 shifts into the freed 6.
  struct Case {
    const char* what;
    std::vector<ULONG> pages;
    ULONG page, target;  // target 0: as first page
    std::map<ULONG, ULONG> expected;  // page after the move -> page it was
  } cases[] = {
    { "to an earlier number", { 1, 2, 3, 4 }, 4, 2, { { 1, 1 }, { 2, 4 }, { 3, 2 }, { 4, 3 } } },
    { "to a later number", { 1, 2, 3, 4 }, 1, 3, { { 1, 2 }, { 2, 3 }, { 3, 1 }, { 4, 4 } } },
    { "to a free number", { 1, 2, 4 }, 1, 3, { { 2, 2 }, { 3, 1 }, { 4, 4 } } },
    { "as first page", { 1, 2, 3 }, 3, 0, { { 1, 3 }, { 2, 1 }, { 3, 2 } } },
    { "over a gap", { 1, 2, 5, 6 }, 6, 2, { { 1, 1 }, { 2, 6 }, { 3, 2 }, { 6, 5 } } },
    { "onto itself", { 1, 2 }, 2, 2, { { 1, 1 }, { 2, 2 } } },
  };
  for (const Case& c : cases) {
    // Each case rebuilds document 1, so pages left by an earlier case would otherwise remain.
    std::filesystem::remove_all(m_folder.Native("B1/00000001"));
    PageImages pages;
    for (ULONG page : c.pages) pages[page] = { 1 };
    Build({ { 1, pages } });
    // A target of 0 selects MovePageAsFirstPage instead of MovePage.
    EXPECT_TRUE(c.target ? m_store.MovePage(1, c.page, 1, c.target) : m_store.MovePageAsFirstPage(1, c.page, 1)) << c.what;
    std::vector<ULONG> expectedPages;
    // The expected map is ordered by its key, so expectedPages comes out ascending, as Pages lists
    // them.
    for (const auto& [now, was] : c.expected) {
      expectedPages.push_back(now);
      EXPECT_EQ(ImageAt(1, now, 1), Made(1, was, 1)) << c.what << ": page " << now;
    }
    EXPECT_EQ(Pages(1), expectedPages) << c.what;
  }
}

TEST_F(Renumbering, InsertShiftsOnlyTheRunUpToTheFirstGap) {
  Build({ { 1, { { 1, { 1, 2, 3, 5 } } } } });
  // Images 2 and 3 shift to 3 and 4, but 5 stays because 4 was free.
  EXPECT_TRUE(m_store.InsertImage(1, 1, 2));
  EXPECT_EQ(ImagesOf(1, 1), (std::vector<ULONG> { 1, 2, 3, 4, 5 }));
  EXPECT_EQ(ImageAt(1, 1, 2), "") << "the new, empty image";
  EXPECT_EQ(ImageAt(1, 1, 3), Made(1, 1, 2));
  EXPECT_EQ(ImageAt(1, 1, 4), Made(1, 1, 3));
  EXPECT_EQ(ImageAt(1, 1, 5), Made(1, 1, 5));
  // The thumbnail of image 3 moved to 4 along with its .tif.
  EXPECT_EQ(m_folder.Read("B1/00000001/00000001/00000004.thumb"), "thumb of " + Made(1, 1, 3)) << "files travel together";

  // Document 1 shifts to 2 and a new, empty document 1 takes its place.
  EXPECT_TRUE(m_store.InsertDocument(1));
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2 }));
  EXPECT_EQ(Pages(1), std::vector<ULONG> {});

  std::filesystem::remove_all(m_folder.Native("B1"));
  m_folder.MakeFolder("B1/99999999");
  // 99999999 is the highest eight-digit ID, so document 99999999 cannot shift and the insert is
  // refused.
  EXPECT_FALSE(m_store.InsertDocument(99999999)) << "no room after the last ID";
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 99999999 }));
}

TEST_F(Renumbering, RemoveClosesEveryLaterGap) {
  Build({ { 1, {} }, { 2, {} }, { 3, { { 1, { 1 } } } }, { 7, {} }, { 8, {} } });
  // Documents 3, 7 and 8 become 2, 3 and 4: the removal closes the gap it leaves and every later
  // gap too.
  EXPECT_TRUE(m_store.RemoveDocument(2));
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2, 3, 4 }));
  EXPECT_EQ(ImageAt(2, 1, 1), Made(3, 1, 1));
  EXPECT_FALSE(m_store.RemoveDocument(9));
  // The failed removal leaves no trash file behind.
  EXPECT_FALSE(m_folder.Exists("B1/batch.trash"));
}

TEST_F(Renumbering, MovesIntoAnotherParentLandAfterTheTarget) {
  Build({ { 1, PagesOneTo(3) }, { 2, PagesOneTo(5) } });
  // Page 2 of document 1 lands as page 4 of document 2, after target page 3, and pages 4 and 5
  // shift to 5 and 6; document 1's page 3 closes up to 2.
  EXPECT_TRUE(m_store.MovePage(1, 2, 2, 3));
  EXPECT_EQ(Pages(2), (std::vector<ULONG> { 1, 2, 3, 4, 5, 6 }));
  EXPECT_EQ(ImageAt(2, 4, 1), Made(1, 2, 1));
  EXPECT_EQ(ImageAt(2, 5, 1), Made(2, 4, 1));
  EXPECT_EQ(ImageAt(2, 6, 1), Made(2, 5, 1));
  EXPECT_EQ(Pages(1), (std::vector<ULONG> { 1, 2 }));
  EXPECT_EQ(ImageAt(1, 2, 1), Made(1, 3, 1));

  // The image of document 2, page 6 becomes image 1 of document 1, page 1, and that page's old
  // image 1 shifts to 2.
  EXPECT_TRUE(m_store.MoveImageAsFirstImage(2, 6, 1, 1, 1));
  EXPECT_EQ(ImagesOf(1, 1), (std::vector<ULONG> { 1, 2 }));
  EXPECT_EQ(ImageAt(1, 1, 1), Made(2, 5, 1));
  EXPECT_EQ(ImagesOf(2, 6), std::vector<ULONG> {});
  // Placed after image 99999998, the image takes the last ID, 99999999.
  EXPECT_TRUE(m_store.MoveImage(1, 1, 2, 2, 6, 99999998));
  EXPECT_EQ(ImagesOf(2, 6), (std::vector<ULONG> { 99999999 }));
  EXPECT_FALSE(m_store.MoveImage(1, 1, 1, 2, 6, 99999999)) << "after the last ID";
  EXPECT_FALSE(m_store.MovePage(1, 9, 2, 1)) << "no such page";
}

TEST_F(Renumbering, MovePagesSplitsAndMerges) {
  Build({ { 1, PagesOneTo(5) }, { 2, PagesOneTo(2) } });
  // Pages 3 to 5 of document 1 are appended to document 2 after its pages 1 and 2.
  EXPECT_TRUE(m_store.MovePages(1, 3, 2));
  EXPECT_EQ(Pages(1), (std::vector<ULONG> { 1, 2 }));
  EXPECT_EQ(Pages(2), (std::vector<ULONG> { 1, 2, 3, 4, 5 }));
  EXPECT_EQ(ImageAt(2, 3, 1), Made(1, 3, 1));
  EXPECT_FALSE(m_store.MovePages(1, 4, 2)) << "no such page";
  EXPECT_TRUE(m_store.CreateDocument(3));
  // The empty new document 3 moves into document 1 with no pages to carry.
  EXPECT_TRUE(m_store.MovePages(3, 0, 1)) << "a document without pages";

  std::filesystem::remove_all(m_folder.Native("B1"));
  Build({ { 1, {} }, { 2, {} }, { 3, PagesOneTo(3) }, { 4, {} }, { 5, {} } });
  ULONG made = 0;
  // Pages 2 and 3 of document 3 go into a new document 4 right after it, so documents 4 and 5
  // shift to 5 and 6.
  EXPECT_TRUE(m_store.SplitDocumentToNext(3, 2, made));
  EXPECT_EQ(made, 4u);
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2, 3, 4, 5, 6 }));
  EXPECT_EQ(Pages(3), (std::vector<ULONG> { 1 }));
  EXPECT_EQ(Pages(4), (std::vector<ULONG> { 1, 2 }));
  EXPECT_EQ(ImageAt(4, 2, 1), Made(3, 3, 1));

  // The new document comes after the last one, 6, so made is 7.
  EXPECT_TRUE(m_store.SplitDocumentToLast(4, 2, made));
  EXPECT_EQ(made, 7u);
  EXPECT_EQ(ImageAt(7, 1, 1), Made(3, 3, 1));

  std::filesystem::remove_all(m_folder.Native("B1"));
  Build({ { 1, PagesOneTo(1) }, { 2, PagesOneTo(2) }, { 3, PagesOneTo(1) }, { 4, PagesOneTo(1) } });
  // Document 3's page comes first in document 2, whose pages 1 and 2 become 2 and 3; document 3
  // goes, and document 4 closes up to 3.
  EXPECT_TRUE(m_store.MergeDocuments(2, 3));
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2, 3 }));
  EXPECT_EQ(Pages(2), (std::vector<ULONG> { 1, 2, 3 }));
  EXPECT_EQ(ImageAt(2, 1, 1), Made(3, 1, 1));
  EXPECT_EQ(ImageAt(2, 3, 1), Made(2, 2, 1));
  EXPECT_EQ(ImageAt(3, 1, 1), Made(4, 1, 1));
}

// Merging a document into itself used to move its pages onto themselves and then delete it.
TEST_F(Renumbering, ADocumentIsNeverMergedOrMovedIntoItself) {
  Build({ { 1, PagesOneTo(2) }, { 2, PagesOneTo(1) } });
  auto before = Images();
  EXPECT_FALSE(m_store.MergeDocuments(1, 1));
  EXPECT_FALSE(m_store.MovePages(1, 0, 1));
  EXPECT_FALSE(m_store.MovePages(1, 2, 1));
  EXPECT_EQ(Images(), before);
}

// Moves never delete their target first, so a target that is another name of the source (a
// link to it) cannot take the source's content with it.
TEST_F(Renumbering, MovesNeverDeleteWhatStandsAtTheTarget) {
  Build({ { 1, PagesOneTo(1) }, { 2, PagesOneTo(1) } });
  // The link at document ID 3 names document 1 by a relative path.
  ASSERT_EQ(::symlink("00000001", m_folder.Native("B1/00000003").c_str()), 0);
  // A link among the documents is no entry the store moves: the move is refused and undone, and
  // neither the link nor what it names is lost.
  EXPECT_FALSE(m_store.MoveDocument(1, 3));
  EXPECT_EQ(Contents(), (std::multiset<std::string> { Made(1, 1, 1), "thumb of " + Made(1, 1, 1), Made(2, 1, 1),
                                                      "thumb of " + Made(2, 1, 1) }));
  EXPECT_TRUE(std::filesystem::is_symlink(m_folder.Native("B1/00000003")));
  EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
}

TEST_F(Renumbering, LeftoverFilesAndForeignEntriesNeverMixWithMovedImages) {
  Build({ { 1, { { 1, { 1, 2 } } } }, { 2, {} } });
  // The thumbnail of an image whose ".tif" is gone would become the thumbnail of image 2 moved to 3.
  m_folder.Write("B1/00000001/00000001/00000003.thumb", "thumb of a deleted image");
  // Images 1 and 2 shift to 2 and 3; the leftover thumbnail at 3 must not survive the shift as
  // image 2's thumbnail.
  EXPECT_TRUE(m_store.InsertImage(1, 1, 1));
  EXPECT_EQ(m_folder.Read("B1/00000001/00000001/00000003.thumb"), "thumb of " + Made(1, 1, 2));
  EXPECT_EQ(Contents().count("thumb of a deleted image"), 0u);

  // A file where a document would be renamed to: the change is refused and undone, nothing replaced.
  m_folder.Write("B1/00000003", "not ours");
  auto before = Images();
  // Shifting documents 1 and 2 to 2 and 3 would meet the file at 00000003.
  EXPECT_FALSE(m_store.InsertDocument(1));
  EXPECT_EQ(Images(), before);
  EXPECT_EQ(m_folder.Read("B1/00000003"), "not ours");
  EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
}
