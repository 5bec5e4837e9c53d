// Opening published batches by every open mode, their display names, and the current document.

#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/tests/BatchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Builds a batch of five documents, 00012345 to 00012349, with two fields. Each number's last
// digit and the two digits before it name its folder, so 00012347 lives in 7/34, as
// OnlyResultsOpen shows when that folder goes missing. The twelfth field of each index line (3, 2,
// 4, 1, 1) matches how many pages the tests expect for each document.
BatchFiles Invoices(const std::string& name = "Invoices") {
  BatchFiles files;
  files.header = Header(name, {"Customer", "Invoice No"});
  files.index = "001;1;00012345;B;D;0;0;0;0;0;0;3;0;ACME;INV-1\r\n"
                "001;1;00012346;B;D;0;0;0;0;0;0;2;0;Baker;INV-2\r\n"
                "001;1;00012347;B;D;0;0;0;0;0;0;4;0;Cole;INV-3\r\n"
                "001;1;00012348;B;D;0;0;0;0;0;0;1;0;Dunn;INV-4\r\n"
                "001;1;00012349;B;D;0;0;0;0;0;0;1;0;Eton;INV-5\r\n";
  files.folders = {"5/34", "6/34", "7/34", "8/34", "9/34"};
  // Page files are named by the number's first five digits and a page number from 001. 5/34 holds
  // all three pages of 00012345. 7/34 lacks page 003 of the four, so only 001 and 002 are shown.
  // 9/34 has no files, so 00012349 shows none.
  files.images = {"5/34/00012001.TIF", "5/34/00012002.TIF", "5/34/00012003.TIF",
                  // a stray file between the pages and one in another letter case
                  "6/34/00012001.TIF", "6/34/00012001A.TIF", "6/34/00012002.tif",
                  // a gap: the page after it is not the document's
                  "7/34/00012001.TIF", "7/34/00012002.TIF", "7/34/00012004.TIF",
                  // another document's pages in the same folder
                  "8/34/00011001.TIF"};
  return files;
}

// Returns the names as plain strings so that a whole list can be compared in one expectation.
std::vector<std::string> DisplayNames(const CIBSPlant& plant) {
  CDPXStringList names;
  plant.GetBatchDisplayNames(names);
  return Texts(names);
}

}  // namespace

// Each case loads a fresh plant. A root opened alone is named "folder [batch name]", while a
// folder of roots names each batch by its header name alone. A root list skips blank entries and
// roots that are not valid.
TEST(PlantOpening, EveryOpenMode) {
  TempFolder folder;
  Invoices().Write(folder.Path() / "one");
  Invoices("Contracts").Write(folder.Path() / "two");
  BatchFiles broken = Invoices();
  broken.Write(folder.Path() / "three");
  // Without its index file, "three" is no longer a valid root, so every mode must pass it over.
  fs::remove(folder.Path() / "three/DOC_CD/Database/index.dat");
  // A plain file among the roots, which the folder mode must not take for a batch.
  WriteBytes(folder.Path() / "a file", "x");
  // The index files of the profile's batch lie elsewhere; its root is given as its image folder.
  Invoices("Elsewhere").Write(folder.Path() / "four");
  // With its index folder moved away, "four" is not a valid root by itself; only the profile below
  // can open it.
  fs::rename(folder.Path() / "four/DOC_CD/Database", folder.Path() / "index files");
  // The profile's Root names the image folder, with a trailing separator. Index and IndexHdr point
  // straight at the moved files.
  const std::string profile = "[Orbel]\r\nRoot = " + (folder.Path() / "four/DOC_CD/DATA/").string() +
                              "\r\nIndex = " + (folder.Path() / "index files/index.dat").string() +
                              "\r\nIndexHdr = " + (folder.Path() / "index files/indexhdr.dat").string() + "\r\n";
  WriteBytes(folder.Path() / "open.dps", profile);
  WriteBytes(folder.Path() / "no root.dps", "[Orbel]\r\nIndex = x\r\nIndexHdr = y\r\n");
  WriteBytes(folder.Path() / "missing root.dps", "[Orbel]\r\nRoot = /nonexistent/\r\nIndex = x\r\nIndexHdr = y\r\n");

  const struct {
    const char* what;
    int mode;
    CString location;
    bool opened;
    std::vector<std::string> names;
  } cases[] = {
      {"one root", CIBSPlant::openRoot, folder.Wide("one"), true, {"one [Invoices]"}},
      {"one root with its separator", CIBSPlant::openRoot, folder.Wide("one") + u"/", true, {"one [Invoices]"}},
      {"a root without an index", CIBSPlant::openRoot, folder.Wide("three"), false, {}},
      {"a folder of roots, by name", CIBSPlant::openFolder, folder.Wide(), true, {"Invoices", "Contracts"}},
      {"a folder without roots", CIBSPlant::openFolder, folder.Wide("one/DOC_CD"), false, {}},
      {"a missing folder", CIBSPlant::openFolder, folder.Wide("nothing"), false, {}},
      {"a list of roots", CIBSPlant::openRootList, folder.Wide("two") + u"; ;" + folder.Wide("three") + u";" + folder.Wide("one"),
       true, {"two [Contracts]", "one [Invoices]"}},
      {"an empty list", CIBSPlant::openRootList, u"", false, {}},
      {"a profile", CIBSPlant::openProfile, folder.Wide("open.dps"), true, {"Elsewhere"}},
      {"a profile without a root", CIBSPlant::openProfile, folder.Wide("no root.dps"), false, {}},
      {"a profile whose root is missing", CIBSPlant::openProfile, folder.Wide("missing root.dps"), false, {}},
      {"a missing profile", CIBSPlant::openProfile, folder.Wide("none.dps"), false, {}},
      {"an unknown mode", 7, folder.Wide("one"), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CIBSPlant plant;
    // SetOpenMode accepts every case, even mode 7 and an empty list; a bad location shows only
    // when Load returns false.
    EXPECT_TRUE(plant.SetOpenMode(c.mode, c.location));
    EXPECT_EQ(plant.Load() != FALSE, c.opened);
    EXPECT_EQ(plant.GetState(), c.opened ? CIBSPlant::stateOpened : CIBSPlant::stateClosed);
    EXPECT_EQ(DisplayNames(plant), c.names);
  }

  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openProfile, folder.Wide("open.dps"));
  ASSERT_TRUE(plant.Load());
  // The Root given as ".../four/DOC_CD/DATA/" comes back as the batch root "four/".
  EXPECT_EQ(plant.GetBatch(0)->GetRoot(), folder.Wide("four") + u"/");
  int searched = 0;
  int hits = 0;
  plant.SetDocumentPattern(u"*");
  // The pattern "*" finds all five documents through the index files named in the profile.
  plant.Search(searched, hits);
  EXPECT_EQ(hits, 5);
}

// Removing any one of the four parts of the layout makes the root invalid.
TEST(PlantOpening, ValidRoot) {
  const struct {
    const char* what;
    const char* remove;
    bool valid;
  } cases[] = {
      {"the whole layout", nullptr, true},
      {"no image folder", "DOC_CD/DATA", false},
      {"no index folder", "DOC_CD/Database", false},
      {"no index", "DOC_CD/Database/index.dat", false},
      {"no header", "DOC_CD/Database/indexhdr.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Invoices().Write(folder.Path());
    if (c.remove) fs::remove_all(folder.Path() / c.remove);
    EXPECT_EQ(CIBSPlant::IsValidRoot(folder.Wide()) != FALSE, c.valid);
  }
  TempFolder folder;
  Invoices().Write(folder.Path());
  fs::remove(folder.Path() / "DOC_CD/Database/index.dat");
  // A folder in place of the index file does not count as an index, and an empty path is never a
  // valid root.
  fs::create_directory(folder.Path() / "DOC_CD/Database/index.dat");
  EXPECT_FALSE(CIBSPlant::IsValidRoot(folder.Wide()));
  EXPECT_FALSE(CIBSPlant::IsValidRoot(u""));
}

// A batch copied from a disc may have its names in any letter case.
TEST(PlantOpening, NamesInAnyLetterCase) {
  TempFolder folder;
  BatchFiles files = Invoices();
  files.Write(folder.Path() / "staging");
  fs::create_directories(folder.Path() / "copy");
  // Moves the whole layout into "copy" with lower-case names, then gives the folders and the index
  // file other cases again.
  fs::rename(folder.Path() / "staging/DOC_CD", folder.Path() / "copy/doc_cd");
  fs::rename(folder.Path() / "copy/doc_cd/DATA", folder.Path() / "copy/doc_cd/data");
  fs::rename(folder.Path() / "copy/doc_cd/Database", folder.Path() / "copy/doc_cd/DATABASE");
  fs::rename(folder.Path() / "copy/doc_cd/DATABASE/index.dat", folder.Path() / "copy/doc_cd/DATABASE/INDEX.DAT");
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openRoot, folder.Wide("copy"));
  ASSERT_TRUE(plant.Load());
  int searched = 0;
  int hits = 0;
  plant.SetDocumentPattern(u"*");
  plant.Search(searched, hits);
  EXPECT_EQ(hits, 5);
  CDPXStringList paths;
  ASSERT_TRUE(plant.GetResult(0)->CollectImageFiles(paths));
  // The first result's three pages are found even though the folder names differ in case from the
  // layout the batch was written with.
  EXPECT_EQ(paths.GetCount(), 3);
}

TEST(PlantOpening, DisplayNamesAreUnique) {
  TempFolder folder;
  Invoices("Same").Write(folder.Path() / "a");
  Invoices("Same").Write(folder.Path() / "b");
  BatchFiles damaged = Invoices("Same");
  // A one-line header: the batch is still counted, but it gets no display name.
  damaged.header = "only one line\r\n";
  damaged.Write(folder.Path() / "c");
  Invoices("Other").Write(folder.Path() / "d");
  Invoices("Same").Write(folder.Path() / "e");
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
  ASSERT_TRUE(plant.Load());
  EXPECT_EQ(plant.GetBatchCount(), 5);
  // Repeated names get " (2)", " (3)" in batch order. The damaged batch at index 2 is skipped, so
  // the batch at index 4 becomes "Same (3)".
  EXPECT_EQ(DisplayNames(plant), (std::vector<std::string> {"Same", "Same (2)", "Other", "Same (3)"}));
  EXPECT_EQ(plant.FindBatch(u"Same (2)"), plant.GetBatch(1));
  EXPECT_EQ(plant.FindBatch(u"Same (3)"), plant.GetBatch(4));
  // The lookup is by exact name, so a different letter case finds nothing.
  EXPECT_EQ(plant.FindBatch(u"same"), nullptr);
}

TEST(PlantOpening, FieldNamesBySelection) {
  TempFolder folder;
  BatchFiles first = Invoices("First");
  first.header = Header("First", {"Customer", "Date"});
  first.Write(folder.Path() / "a");
  BatchFiles second = Invoices("Second");
  second.header = Header("Second", {"Date", "Amount", "customer"});
  second.Write(folder.Path() / "b");
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
  ASSERT_TRUE(plant.Load());
  CDPXStringList names;
  // Selection 0 with no name gives every batch's fields once each. "Date" appears once, but
  // "customer" stays beside "Customer" because names differ by case.
  EXPECT_EQ(plant.GetFieldNames(0, u"", names), 4);
  EXPECT_EQ(Texts(names), (std::vector<std::string> {"Customer", "Date", "Amount", "customer"}));
  // With selection 1, only the named batch's fields are given. A name no batch has, or selection
  // -1, gives none.
  EXPECT_EQ(plant.GetFieldNames(1, u"Second", names), 3);
  EXPECT_EQ(plant.GetFieldNames(1, u"Third", names), 0);
  EXPECT_EQ(plant.GetFieldNames(-1, u"Second", names), 0);
}

// A header of more fields than any form has would make the search dialogs build a row and a
// column per field: the batch is left out, and the user told which one. One at the cap is read.
TEST(PlantOpening, ABatchOfMoreFieldsThanTheCapIsLeftOutAndNamed) {
  TempFolder folder;
  std::vector<std::string> fields;
  for (int i = 0; i < CIBSBatch::kMostFields; ++i) fields.push_back("F" + std::to_string(i));
  BatchFiles atCap = Invoices("At the cap");
  atCap.header = Header("At the cap", fields);
  atCap.Write(folder.Path() / "a");
  fields.push_back("One more");
  BatchFiles beyond = Invoices("Beyond");
  beyond.header = Header("Beyond", fields);
  beyond.Write(folder.Path() / "b");

  CIBSPlant plant;
  RecordingWindows windows;
  plant.SetWindowLink(&windows);
  plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
  ASSERT_TRUE(plant.Load());
  EXPECT_EQ(DisplayNames(plant), (std::vector<std::string> {"At the cap"}));
  CDPXStringList names;
  EXPECT_EQ(plant.GetFieldNames(0, u"", names), CIBSBatch::kMostFields);
  // The last of the 20000 fields is still found by name, at index kMostFields - 1.
  EXPECT_EQ(plant.GetBatch(0)->FindField(u"F19999"), CIBSBatch::kMostFields - 1);
  EXPECT_FALSE(plant.GetBatch(0)->HasTooManyFields());
  // The oversized batch is still loaded at index 1, yet it has no display name.
  EXPECT_TRUE(plant.GetBatch(1)->HasTooManyFields());
  ASSERT_EQ(windows.boxes.size(), 1u);
  // RecordingWindows records a box as its kind, the message id and each placeholder with its
  // value. The root is given with its trailing separator.
  EXPECT_EQ(windows.boxes[0], "error MSG_ERR_TOOMANYFIELDS <%batchroot%>=" + (folder.Path() / "b").string() +
                                  "/ <%mostfields%>=20000");
}

// Loads one batch and searches it with "*" before each test, so that all five documents are
// results. The browser and windows fakes record what the plant shows. m_plant is declared last, so
// it is destroyed first, before the fakes it points to.
class PlantDocuments : public ::testing::Test {
protected:
  void SetUp() override {
    BatchFiles files = Invoices();
    // An invalid line that carries the number of a valid one comes first.
    files.index = "001;1;00012346;B;D;0;0;0;0;0\r\n" + files.index;
    files.Write(m_folder.Path() / "A");
    // The browser and window link are set before Load so that everything the plant shows is
    // recorded from the start.
    m_plant.SetBrowser(&m_browser);
    m_plant.SetWindowLink(&m_windows);
    m_plant.SetOpenMode(CIBSPlant::openFolder, m_folder.Wide());
    ASSERT_TRUE(m_plant.Load());
    m_plant.SetDocumentPattern(u"*");
    int searched = 0;
    int hits = 0;
    m_plant.Search(searched, hits);
    // Still five hits: the invalid line carrying 00012346 becomes no result, so the valid line
    // with that number is the one that opens.
    ASSERT_EQ(hits, 5);
  }

  std::string Current() const {
    CString number;
    m_plant.GetCurrentDocumentNumber(number);
    return number.ToUtf8();
  }

  // Keeps only file names, so the expectations do not depend on where the temporary folder lies.
  std::vector<std::string> ImageNames() const {
    std::vector<std::string> names;
    for (const std::string& path : m_browser.images) names.push_back(fs::path(path).filename().string());
    return names;
  }

  TempFolder m_folder;
  FakeBrowser m_browser;
  RecordingWindows m_windows;
  CIBSPlant m_plant;
};

TEST_F(PlantDocuments, OpenShowsTheImagesInPageOrder) {
  // No document is current until one is opened.
  EXPECT_EQ(m_plant.GetCurrentDocument(), nullptr);
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012345"));
  EXPECT_EQ(Current(), "00012345");
  EXPECT_EQ(m_plant.GetState(), CIBSPlant::stateShown);
  EXPECT_EQ(ImageNames(), (std::vector<std::string> {"00012001.TIF", "00012002.TIF", "00012003.TIF"}));
  EXPECT_EQ(m_browser.position, 0);
  // Opening refreshes the title once. The wait cursor is shown and then taken down again, leaving
  // its depth at 0.
  EXPECT_EQ(m_windows.titleRefreshes, 1);
  EXPECT_GT(m_windows.waitCursors, 0);
  EXPECT_EQ(m_windows.waitDepth, 0);
  CString name;
  EXPECT_TRUE(m_plant.GetCurrentBatchDisplayName(name));
  EXPECT_EQ(name, u"Invoices");

  // A stray file beside the pages and names in another letter case; then a gap.
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012346"));
  // The stray 00012001A.TIF is left out, and the lower-case ".tif" still counts as page 002.
  EXPECT_EQ(ImageNames(), (std::vector<std::string> {"00012001.TIF", "00012002.tif"}));
  // Moves on to 00012347, whose page count is 4. Page 003 is missing, so only the two pages before
  // the gap are shown.
  ASSERT_TRUE(m_plant.NextDocument());
  EXPECT_EQ(ImageNames(), (std::vector<std::string> {"00012001.TIF", "00012002.TIF"}));
  EXPECT_TRUE(m_windows.boxes.empty());
}

TEST_F(PlantDocuments, NextAndPreviousStopAtTheEnds) {
  // With no document open there is nothing to move from.
  EXPECT_FALSE(m_plant.NextDocument());
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012345"));
  // At the first result, Previous still succeeds and stays on 00012345. Next at the last result
  // does the same below.
  EXPECT_TRUE(m_plant.PreviousDocument());
  EXPECT_EQ(Current(), "00012345");
  EXPECT_TRUE(m_plant.NextDocument());
  EXPECT_EQ(Current(), "00012346");
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012349"));
  EXPECT_TRUE(m_plant.NextDocument());
  EXPECT_EQ(Current(), "00012349");
  EXPECT_TRUE(m_plant.PreviousDocument());
  EXPECT_EQ(Current(), "00012348");
}

TEST_F(PlantDocuments, DocumentWithoutImagesSaysSo) {
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012349"));
  EXPECT_EQ(Current(), "00012349");
  EXPECT_TRUE(m_browser.images.empty());
  // Opening the same document again repeats the box, so two identical boxes are expected.
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012349"));
  const std::string box = "info MSG_INFO_NOIMAGEFILES <%batchname%>=Invoices <%docnumber%>=00012349";
  EXPECT_EQ(m_windows.boxes, (std::vector<std::string> {box, box}));
  // Pages of another document in the same folder are not this one's.
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012348"));
  // The only file in 8/34 begins with 00011, so it is not shown as a page of 00012348.
  EXPECT_TRUE(m_browser.images.empty());
}

TEST_F(PlantDocuments, OnlyResultsOpen) {
  EXPECT_FALSE(m_plant.OpenDocument(u"Invoices", u"00099999"));
  EXPECT_FALSE(m_plant.OpenDocument(u"Other", u"00012345"));
  // An unknown number, or a batch name the plant does not have, is not a result and cannot be
  // opened.
  EXPECT_FALSE(m_plant.IsResultDocument(u"Invoices", u"00099999"));
  EXPECT_TRUE(m_plant.IsResultDocument(u"Invoices", u"00012346"));
  // 00012346 is result 1: the invalid line read first added no result ahead of it.
  EXPECT_EQ(m_plant.CheckDocumentFolder(u"Invoices", u"00012346"), m_plant.GetResult(1));
  EXPECT_EQ(m_plant.GetCurrentDocument(), nullptr);
  // The failed opens empty the browser and leave no document current.
  EXPECT_GT(m_browser.emptied, 0);

  // A folder that went away after the search.
  fs::remove_all(m_folder.Path() / "A/DOC_CD/DATA/7/34");
  // The search found the document, but its folder is gone by the time it is opened: an error box
  // names that folder.
  EXPECT_FALSE(m_plant.OpenDocument(u"Invoices", u"00012347"));
  ASSERT_EQ(m_windows.boxes.size(), 1u);
  EXPECT_EQ(m_windows.boxes[0], "error MSG_ERR_DOCUMENTFOLDER_UNEXIST <%docfolder%>=" + (m_folder.Path() / "A/DOC_CD/DATA/7/34").string());

  CDPXStringList names;
  // The one loaded batch gives one display name.
  EXPECT_EQ(m_plant.GetResultBatchDisplayNames(names), 1);
  CDPXStringList values;
  // The call replaces the names filled in before with the batch's field names, and puts the first
  // result's values beside them.
  ASSERT_TRUE(m_plant.GetDocumentFieldValues(m_plant.GetResult(0), names, values));
  EXPECT_EQ(Texts(names), (std::vector<std::string> {"Customer", "Invoice No"}));
  EXPECT_EQ(Texts(values), (std::vector<std::string> {"ACME", "INV-1"}));
  EXPECT_FALSE(m_plant.GetDocumentFieldValues(nullptr, names, values));
}

TEST_F(PlantDocuments, CloseAndSearchLeaveNoCurrentDocument) {
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012345"));
  int searched = 0;
  int hits = 0;
  // A new search drops the shown document, both in the plant and in the browser.
  m_plant.Search(searched, hits);
  EXPECT_EQ(m_plant.GetCurrentDocument(), nullptr);
  EXPECT_EQ(m_browser.document, nullptr);
  // The shown batch searched again by itself: its document is no longer shown.
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012346"));
  // Searching only the batch that is shown drops its document as well, and the results are rebuilt
  // to the same five.
  m_plant.SearchBatches(searched, hits, m_plant.FindBatch(u"Invoices"));
  EXPECT_EQ(hits, 5);
  EXPECT_EQ(m_plant.GetResultCount(), 5);
  EXPECT_EQ(m_plant.GetCurrentDocument(), nullptr);
  EXPECT_EQ(m_browser.document, nullptr);
  ASSERT_TRUE(m_plant.OpenDocument(u"Invoices", u"00012345"));
  m_plant.Close();
  EXPECT_EQ(m_plant.GetState(), CIBSPlant::stateClosed);
  EXPECT_EQ(m_plant.GetCurrentDocument(), nullptr);
  EXPECT_EQ(m_browser.document, nullptr);
  // Close leaves no batches loaded; the open mode set before still lets Load reopen them.
  EXPECT_EQ(m_plant.GetBatchCount(), 0);
  ASSERT_TRUE(m_plant.Load());
  m_plant.Search(searched, hits);
  EXPECT_EQ(m_plant.GetCurrentDocument(), nullptr);
}

TEST_F(PlantDocuments, WithoutWindowsNothingShows) {
  // Without a browser and a window link, nothing can be shown: opening and moving fail.
  m_plant.SetBrowser(nullptr);
  m_plant.SetWindowLink(nullptr);
  EXPECT_FALSE(m_plant.OpenDocument(u"Invoices", u"00012345"));
  EXPECT_FALSE(m_plant.NextDocument());
  fs::remove_all(m_folder.Path() / "A/DOC_CD/DATA/7/34");
  // The missing folder now gives no document.
  EXPECT_EQ(m_plant.CheckDocumentFolder(u"Invoices", u"00012347"), nullptr);
}
