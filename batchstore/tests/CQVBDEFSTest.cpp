/*
 * Tests path building, batch management, ID-named listing, and the creation and deletion of
 * documents, pages and images. It also tests the per-document type and index files. The store
 * works on batch B1 under the fixture folder, and the file tree is set up or inspected directly
 * through m_folder.
 */
#include "StoreFixture.h"

#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/CQVBDEInfoFormat.h"
#include "foundation/util/CDPXStringList.h"

#include <set>

using Store = StoreFixture;

TEST_F(Store, PathsDescendWhileTheIdsAreValid) {
  CString base = m_folder.Wide() + u"/B1";
  struct Case {
    const char* what;
    ULONG document, page, image;
    CString expected;
  } cases[] = {
    { "batch only", 0, 5, 7, base },
    { "document, then a gap", 5, 0, 7, base + u"/00000005" },
    { "down to the image", 1, 2, 3, base + u"/00000001/00000002/00000003" },
    { "out of range ends the descent", 1, 100000000, 3, base + u"/00000001" },
  };
  // Path building descends from the batch while each ID is valid and stops at the first ID of 0 or
  // above 99999999. So page 0 or page 100000000 gives the document folder alone.
  for (const Case& c : cases) {
    // The output starts as "old" to show that each call overwrites it.
    CString out(u"old");
    EXPECT_TRUE(m_store.GetDir(out, c.document, c.page, c.image)) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
  CString out;
  // A negative index number is refused; 0 names batch.0.index.
  EXPECT_FALSE(m_store.GetBatchIndexFilePath(out, -1));
  EXPECT_TRUE(m_store.GetBatchIndexFilePath(out, 0));
  EXPECT_EQ(out, base + u"/batch.0.index");
  EXPECT_TRUE(m_store.GetDocumentIndexFilePath(out, 2, 3));
  EXPECT_EQ(out, base + u"/00000002/document.3.index");
  EXPECT_FALSE(m_store.GetPageDir(out, 1, 0));
  // A refused path also leaves the output empty.
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(m_store.GetThumbImageFilePath(out, 1, 2, 3));
  EXPECT_EQ(out, base + u"/00000001/00000002/00000003.thumb");

  m_store.GetHelper().SetJobRootDir(m_folder.Wide());  // no final separator
  // The batch name is trimmed and a separator added after the root, so the path still equals base.
  m_store.GetHelper().SetActiveBatch(u"  B1  ");
  EXPECT_TRUE(m_store.GetBatchDir(out));
  EXPECT_EQ(out, base);
  m_store.GetHelper().SetJobRootDir(u"");
  // With no job root, no batch folder can be formed.
  EXPECT_FALSE(m_store.GetBatchDir(out));
}

TEST_F(Store, BatchesAreCreatedListedRenamedAndDeleted) {
  // The name is trimmed; the checks after it show existing names are compared regardless of letter
  // case.
  EXPECT_TRUE(m_store.CreateBatch(u" B2 "));
  EXPECT_FALSE(m_store.CreateBatch(u"B2")) << "an existing batch";
  EXPECT_FALSE(m_store.CreateBatch(u"b2")) << "an existing batch in other letters";
  // The new batch's empty batch file reads as empty and takes keys.
  {
    // A second store on B2 reads the new batch's info file on its own.
    CQVBDEFS made;
    made.GetHelper().SetJobRootDir(m_folder.Wide());
    made.GetHelper().SetActiveBatch(u"B2");
    CQVBDEBatchInfoFormat info;
    ASSERT_TRUE(made.ConnectBatchInfoFile(info));
    CString value;
    EXPECT_FALSE(info.GetString(u"Key", value, FALSE, u"Batch"));
    EXPECT_TRUE(info.SetString(u"Key", u"value", FALSE, u"Batch"));
    CQVBDEBatchInfoFormat again;
    ASSERT_TRUE(made.ConnectBatchInfoFile(again));
    EXPECT_TRUE(again.GetString(u"Key", value, FALSE, u"Batch"));
    EXPECT_EQ(value, u"value");
  }
  m_folder.Write("file", "");
  m_folder.MakeFolder("with.dot");
  // A plain file and a folder with a dot in its name are not listed as batches.
  EXPECT_EQ(Batches(), (std::set<CString> { u"B1", u"B2" }));

  // Renaming to the same name in other letters succeeds and keeps the folder as B1.
  EXPECT_TRUE(m_store.RenameBatch(u"B1", u"b1")) << "the same batch";
  EXPECT_TRUE(m_folder.Exists("B1"));
  EXPECT_FALSE(m_store.RenameBatch(u"B1", u"B2")) << "an existing target is never replaced";
  Build({ { 1, { { 1, { 1 } } } } });
  EXPECT_TRUE(m_store.RenameBatch(u"B1", u"B3"));
  EXPECT_TRUE(m_folder.Exists("B3/00000001/00000001/00000001.tif"));
  EXPECT_TRUE(m_store.DeleteBatch(u"B3"));
  EXPECT_FALSE(m_folder.Exists("B3"));
  // A missing batch counts as deleted.
  EXPECT_TRUE(m_store.DeleteBatch(u"never")) << "a batch that is not there is deleted";

  CQVBDEFS noRoot;
  CDPXStringList names;
  // A store without a job root cannot list batches.
  EXPECT_FALSE(noRoot.GetBatchList(names));
}

TEST_F(Store, ListsTakeOnlyIdNamedEntries) {
  for (const char* folder : { "B1/00000002", "B1/00000010", "B1/1", "B1/0000000A", "B1/00000000", "B1/00000002/00000001" })
    m_folder.MakeFolder(folder);
  m_folder.Write("B1/00000003", "a file, not a document");
  m_folder.Write("B1/00000002/00000001/00000001.tif", "");
  m_folder.Write("B1/00000002/00000001/00000004.TIF", "");
  m_folder.Write("B1/00000002/00000001/00000002.preview", "");
  m_folder.MakeFolder("B1/00000002/00000001/00000003.tif");
  // Only folders named with eight decimal digits and a nonzero ID are documents; 1, 0000000A,
  // 00000000 and the file are skipped.
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 2, 10 }));
  // Images are .tif files of any letter case; a folder named .tif and a lone .preview are not
  // images.
  EXPECT_EQ(ImagesOf(2, 1), (std::vector<ULONG> { 1, 4 }));

  ULONG low = 0, high = 0;
  EXPECT_TRUE(m_store.GetDocumentRange(low, high));
  EXPECT_EQ(low, 2u);
  EXPECT_EQ(high, 10u);
  EXPECT_TRUE(m_store.GetPageRange(10, low, high));
  EXPECT_EQ(low, 100000000u);
  // Document 10 has no pages, and its range is reported with a low of 100000000 above a high of 0.
  EXPECT_EQ(high, 0u);
  CQVBDEIDList list;
  // Document 0 is not an ID, so its page list fails.
  EXPECT_FALSE(m_store.GetPageList(0, list));
}

// Creating over an existing entry used to empty it; it is refused and the entry kept.
TEST_F(Store, CreatingNeverEmptiesAnExistingEntry) {
  Build({ { 1, { { 1, { 1 } } } } });
  auto before = Images();
  EXPECT_FALSE(m_store.CreateDocument(1));
  EXPECT_FALSE(m_store.CreatePage(1, 1));
  EXPECT_FALSE(m_store.CreateImage(1, 1, 1));
  EXPECT_EQ(Images(), before);

  EXPECT_TRUE(m_store.CreateDocument(2));
  EXPECT_TRUE(m_store.CreatePage(2, 1));
  EXPECT_FALSE(m_store.CreatePage(3, 1)) << "no such document";
  m_folder.Write("B1/00000002/00000001/00000004.thumb", "left over");
  EXPECT_TRUE(m_store.CreateImage(2, 1, 4));
  // The leftover thumbnail at the new image's ID is removed, so only an empty .tif remains.
  EXPECT_EQ(m_folder.Names("B1/00000002/00000001"), (std::set<std::string> { "00000004.tif" }));
  EXPECT_EQ(m_folder.Read("B1/00000002/00000001/00000004.tif"), "");
  // ID 0 is refused.
  EXPECT_FALSE(m_store.CreateDocument(0));
}

TEST_F(Store, DeletingRemovesAWholeEntryAndLeavesAGap) {
  Build({ { 1, { { 1, { 1, 2 } }, { 2, { 1 } } } }, { 2, {} } });
  m_folder.Write("B1/00000001/00000001/00000004.thumb", "only a thumbnail");
  // An image with only a thumbnail still counts and is removed.
  EXPECT_TRUE(m_store.DeleteImage(1, 1, 4));
  EXPECT_FALSE(m_folder.Exists("B1/00000001/00000001/00000004.thumb"));
  EXPECT_TRUE(m_store.DeleteImage(1, 1, 1));
  // Image 2 keeps its ID: deleting leaves a gap instead of renumbering.
  EXPECT_EQ(m_folder.Names("B1/00000001/00000001"), (std::set<std::string> { "00000002.thumb", "00000002.tif" }));
  EXPECT_TRUE(m_store.DeletePage(1, 1));
  EXPECT_EQ(Pages(1), (std::vector<ULONG> { 2 }));
  EXPECT_TRUE(m_store.DeleteDocument(1));
  // A missing document counts as deleted.
  EXPECT_TRUE(m_store.DeleteDocument(7));
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 2 }));
  EXPECT_FALSE(m_folder.Exists("B1/batch.trash"));
  EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
}

TEST_F(Store, DocumentTypesAndIndexDataGoThroughTheirFiles) {
  Build({ { 1, {} } });
  CString type(u"old");
  EXPECT_TRUE(m_store.GetDocumentType(type, 1));
  // With no document.info, the type reads as empty and the call succeeds.
  EXPECT_TRUE(type.IsEmpty());
  EXPECT_TRUE(m_store.SetDocumentType(u"  Invoice  ", 1));
  EXPECT_TRUE(m_store.GetDocumentType(type, 1));
  EXPECT_EQ(type, u"Invoice");
  // The file starts with a UTF-8 byte order mark, holds the trimmed type under its section and
  // ends lines with CRLF.
  EXPECT_EQ(m_folder.Read("B1/00000001/document.info"), "\xEF\xBB\xBF[Document Type]\r\nType = Invoice\r\n");
  EXPECT_FALSE(m_store.SetDocumentType(u"x", 0));

  CQVBDEIndexItemList list;
  list.SetIndex(u"Number", u"4711", CQVBDEIndexItem::sourceOCR, 8500);
  EXPECT_TRUE(m_store.SaveDocumentIndexData(list, 1, 0));
  CQVBDEIndexItemList read;
  // A stale entry shows that a load replaces the list's contents.
  read.SetIndex(u"stale", u"", 0, 0);
  EXPECT_TRUE(m_store.LoadDocumentIndexData(read, 1, 0));
  CString value;
  int source = 0, accuracy = 0;
  ASSERT_EQ(read.GetCount(), 1);
  // The lookup by "number" finds the entry saved as "Number", so names match regardless of letter
  // case.
  EXPECT_TRUE(read.GetIndex(u"number", value, source, accuracy));
  EXPECT_EQ(value, u"4711");
  EXPECT_EQ(source, CQVBDEIndexItem::sourceOCR);
  EXPECT_EQ(accuracy, 8500);

  EXPECT_FALSE(m_store.LoadDocumentIndexData(read, 1, 5)) << "no such file";
  // A failed load leaves the list empty.
  EXPECT_EQ(read.GetCount(), 0);
  m_folder.Write("B1/batch.0.index", "[A]\r\nAccuracy = x\r\n\"v\"\r\n");
  read.SetIndex(u"stale", u"", 0, 0);
  // The accuracy "x" is not a number, so the load fails and again leaves the list empty.
  EXPECT_FALSE(m_store.LoadBatchIndexData(read, 0)) << "a bad accuracy fails the load";
  EXPECT_EQ(read.GetCount(), 0);
}
