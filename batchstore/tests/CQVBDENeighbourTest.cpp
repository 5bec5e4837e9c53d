// What a neighbour who may write the shared job root can do to the batch store's tree: plant, at
// any name a call touches from the job root down (the batch folder itself included), a link to
// the victim's private file or folder, a pipe, a sparse gigabyte or a set-uid file, or swap the
// batch folder with a link to a private folder while the victim works. Whatever the call answers,
// the victim's home stays as it was, nothing of it comes into the store, the call makes no set-uid
// or set-gid file, and it ends within two seconds in under 100 MB.

#include "WorkgroupTestApp.h"

#include "batchstore/CQVBDEFS.h"
#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/CQVBDEInfoFormat.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "foundation/util/CDPXStringList.h"
#include "foundation/util/tests/InChild.h"
#include "foundation/util/tests/Swapper.h"
#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(2);
constexpr long kMostKilobytes = 100 * 1024;

// Every name of the store below the job root that some call touches: the batch folder, its lock
// file, its own files, a document with its files, a page, an image's files, names the calls make.
const char* const kNames[] = {
  "B1",
  "B1.lck",
  "B1/batch.info",
  "B1/batch.0.index",
  "B1/batch.intent",
  "B1/batch.trash",
  "B1/00000001",
  "B1/00000001/document.info",
  "B1/00000001/document.0.index",
  "B1/00000001/00000001",
  "B1/00000001/00000001/00000001.tif",
  "B1/00000001/00000001/00000001.info",
  "B1/00000001/00000001/00000001.remarks",
  "B1/00000001/00000001/00000002.tif",
  "B1/00000001/00000002",
  "B1/00000002",
  "B1/00000002/document.info",
  "B1/00000003",
  "B2",
  "B2.lck",
};

struct Operation {
  const char* what;
  std::function<BOOL(CQVBDEFS&)> run;
  // Works on the batch "B1": refused whatever is planted at that name.
  bool onBatch { true };
};

// The cases of a table are thousands of calls that each sync what they write: made in memory
// where the system offers a folder there, so that the table takes seconds, not minutes. The
// temporary folder is set back once the test's folder is made.
class InMemoryFolders {
protected:
  InMemoryFolders() {
    if (const char* was = std::getenv("TMPDIR")) m_tmpdir = was, m_had = true;
    if (fs::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
  }
  void SetBack() {
    if (m_had) ::setenv("TMPDIR", m_tmpdir.c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

private:
  std::string m_tmpdir;
  bool m_had { false };
};

class NeighbourPlants : public ::testing::Test, protected InMemoryFolders {
protected:
  NeighbourPlants() : m_victim(m_folder) {
    SetBack();
    m_folder.Write("victim/private/00000001/document.info", std::string("[Document Type]\r\nType = ") + VictimHome::kSecret + "\r\n");
    BuildTemplate();
  }

  // The batch every case starts from, made once by the store itself: two documents, three pages,
  // an image with its picture, preview, thumbnail, remark and info, index data and types.
  void BuildTemplate() {
    m_folder.MakeFolder("template");
    CQVBDEFS store;
    store.GetHelper().SetJobRootDir(m_folder.Wide("template"));
    store.GetHelper().SetActiveBatch(u"B1");
    CQVBitmapHandle picture;
    ASSERT_TRUE(picture.Create(64, 48, 24));
    CQVBDEIndexItemList index;
    ASSERT_TRUE(index.SetIndex(u"Customer", u"Miller", 0, 100));
    CQVBDEImageInfoFormat info;
    ASSERT_TRUE(store.CreateBatch(u"B1") && store.CreateDocument(1) && store.CreateDocument(2) && store.CreatePage(1, 1) &&
                store.CreatePage(1, 2) && store.CreatePage(2, 1) && store.CreateImage(1, 1, 1, picture) &&
                store.CreateImage(1, 2, 1) && store.CreateImage(2, 1, 1) && store.CreatePreviewImageDirect(1, 1, 1, picture) &&
                store.CreateThumbImageDirect(1, 1, 1, picture) && store.SetImageRemarks(u"checked", 1, 1, 1) &&
                store.ConnectImageInfoFile(info, 1, 1, 1) && info.SetRemarkType(2) && store.SetDocumentType(u"Letter", 1) &&
                store.SetDocumentType(u"Invoice", 2) && store.SaveBatchIndexData(index, 0) && store.SaveDocumentIndexData(index, 1, 0));
  }

  void Fresh() {
    std::error_code ignored;
    fs::remove_all(m_folder.Native("shared"), ignored);
    fs::copy(m_folder.Native("template"), m_folder.Native("shared"), fs::copy_options::recursive);
  }

  // Runs every operation with every plant at every name; the rows that broke a rule, each with
  // what it broke.
  std::vector<std::string> Run(const std::vector<Operation>& operations) {
    std::vector<std::string> broken;
    for (const Operation& operation : operations) {
      for (const char* name : kNames) {
        for (Plant plant : EveryPlant()) {
          Fresh();
          const std::string at = std::string("shared/") + name;
          if (!PlantAt(m_folder, at, plant, m_victim)) {
            broken.push_back(std::string(operation.what) + ": could not plant at " + name);
            continue;
          }
          struct stat planted {};
          ::lstat(m_folder.Native(at).c_str(), &planted);
          const auto victim = m_victim.Snapshot();

          CQVBDEFS store;
          store.GetHelper().SetJobRootDir(m_folder.Wide("shared"));
          store.GetHelper().SetActiveBatch(u"B1");
          const ChildOutcome outcome = Call(store, operation, plant);

          std::vector<std::string> why;
          if (!outcome.finished) why.push_back("did not end within 2 s");
          if (outcome.grownKilobytes >= kMostKilobytes) why.push_back("took " + std::to_string(outcome.grownKilobytes / 1024) + " MB");
          if (m_victim.Snapshot() != victim) why.push_back("changed the victim's home");
          bool secret = false;
          for (const std::string& file : SetIdFilesUnder(m_folder, "shared", at, &secret)) {
            // The plant itself, moved by a renumbering, is still the neighbour's file.
            struct stat st {};
            if (::lstat(file.c_str(), &st) == 0 && st.st_ino == planted.st_ino && st.st_dev == planted.st_dev) continue;
            why.push_back("made the set-id file " + file);
          }
          if (secret) why.push_back("brought the victim's secret into the store");
          if (std::string(name) == "B1" && operation.onBatch && outcome.result) why.push_back("worked on what stands at the batch's name");
          for (const std::string& reason : why) broken.push_back(std::string(operation.what) + " with " + PlantName(plant) + " at " + name + ": " + reason);
        }
      }
    }
    return broken;
  }

  // A pipe could hold a call for ever and a sparse gigabyte could fill its memory: those calls
  // run in a child process, stopped at the deadline and measured alone. The others run here
  // (forking a process for each of thousands of calls would take most of the table's time).
  static ChildOutcome Call(CQVBDEFS& store, const Operation& operation, Plant plant) {
    if (plant == Plant::Fifo || plant == Plant::Sparse) return RunInChild([&] { return operation.run(store) != FALSE; }, kDeadline);
    const auto start = std::chrono::steady_clock::now();
    ChildOutcome outcome;
    outcome.result = operation.run(store) != FALSE;
    outcome.finished = std::chrono::steady_clock::now() - start < kDeadline;
    return outcome;
  }

  static std::string Show(const std::vector<std::string>& broken) {
    std::ostringstream text;
    for (size_t i = 0; i < broken.size() && i < 40; ++i) text << "\n  " << broken[i];
    if (broken.size() > 40) text << "\n  ... and " << broken.size() - 40 << " more";
    return text.str();
  }

  TestFolder m_folder;
  VictimHome m_victim;
};

}  // namespace

TEST_F(NeighbourPlants, BatchesAndListsNeverReachThroughWhatIsPlanted) {
  const std::vector<Operation> operations = {
    // Answers whether "B1" is listed: a link, file or pipe at a batch's name is no batch.
    { "GetBatchList",
      [](CQVBDEFS& s) {
        CDPXStringList names;
        if (!s.GetBatchList(names)) return FALSE;
        for (int i = 0; i < names.GetCount(); ++i) {
          CString name;
          if (names.GetAtIndex(i, name) && name == u"B1") return TRUE;
        }
        return FALSE;
      } },
    { "CreateBatch", [](CQVBDEFS& s) { return s.CreateBatch(u"B2"); }, false },
    { "DeleteBatch", [](CQVBDEFS& s) { return s.DeleteBatch(u"B1"); } },
    { "RenameBatch", [](CQVBDEFS& s) { return s.RenameBatch(u"B1", u"B2"); } },
    { "GetDocumentList",
      [](CQVBDEFS& s) {
        CQVBDEIDList list;
        return s.GetDocumentList(list);
      } },
    { "GetDocumentRange",
      [](CQVBDEFS& s) {
        ULONG low = 0, high = 0;
        return s.GetDocumentRange(low, high);
      } },
    { "GetPageList",
      [](CQVBDEFS& s) {
        CQVBDEIDList list;
        return s.GetPageList(1, list);
      } },
    { "GetPageRange",
      [](CQVBDEFS& s) {
        ULONG low = 0, high = 0;
        return s.GetPageRange(1, low, high);
      } },
    { "GetImageList",
      [](CQVBDEFS& s) {
        CQVBDEIDList list;
        return s.GetImageList(1, 1, list);
      } },
    { "GetImageRange",
      [](CQVBDEFS& s) {
        ULONG low = 0, high = 0;
        return s.GetImageRange(1, 1, low, high);
      } },
  };
  const auto broken = Run(operations);
  EXPECT_TRUE(broken.empty()) << broken.size() << " rows broke a rule:" << Show(broken);
}

TEST_F(NeighbourPlants, SingleEntriesAreMadeAndDeletedOnlyInTheBatch) {
  const std::vector<Operation> operations = {
    { "CreateDocument", [](CQVBDEFS& s) { return s.CreateDocument(3); } },
    { "DeleteDocument", [](CQVBDEFS& s) { return s.DeleteDocument(1); } },
    { "CreatePage", [](CQVBDEFS& s) { return s.CreatePage(1, 3); } },
    { "DeletePage", [](CQVBDEFS& s) { return s.DeletePage(1, 1); } },
    { "CreateImage", [](CQVBDEFS& s) { return s.CreateImage(1, 1, 2); } },
    { "DeleteImage", [](CQVBDEFS& s) { return s.DeleteImage(1, 1, 1); } },
  };
  const auto broken = Run(operations);
  EXPECT_TRUE(broken.empty()) << broken.size() << " rows broke a rule:" << Show(broken);
}

TEST_F(NeighbourPlants, RenumberingDocumentsMovesOnlyTheBatchsOwnEntries) {
  ULONG made = 0;
  const std::vector<Operation> operations = {
    { "InsertDocument", [](CQVBDEFS& s) { return s.InsertDocument(1); } },
    { "RemoveDocument", [](CQVBDEFS& s) { return s.RemoveDocument(1); } },
    { "MoveDocument", [](CQVBDEFS& s) { return s.MoveDocument(2, 1); } },
    { "MoveDocumentAsFirstDocument", [](CQVBDEFS& s) { return s.MoveDocumentAsFirstDocument(2); } },
    { "MovePages", [](CQVBDEFS& s) { return s.MovePages(1, 0, 2); } },
    { "SplitDocumentToLast", [&](CQVBDEFS& s) { return s.SplitDocumentToLast(1, 2, made); } },
    { "SplitDocumentToNext", [&](CQVBDEFS& s) { return s.SplitDocumentToNext(1, 2, made); } },
    { "MergeDocuments", [](CQVBDEFS& s) { return s.MergeDocuments(2, 1); } },
  };
  const auto broken = Run(operations);
  EXPECT_TRUE(broken.empty()) << broken.size() << " rows broke a rule:" << Show(broken);
}

TEST_F(NeighbourPlants, RenumberingPagesAndImagesMovesOnlyTheBatchsOwnEntries) {
  const std::vector<Operation> operations = {
    { "InsertPage", [](CQVBDEFS& s) { return s.InsertPage(1, 1); } },
    { "RemovePage", [](CQVBDEFS& s) { return s.RemovePage(1, 1); } },
    { "MovePage", [](CQVBDEFS& s) { return s.MovePage(1, 1, 2, 1); } },
    { "MovePageAsFirstPage", [](CQVBDEFS& s) { return s.MovePageAsFirstPage(1, 2, 2); } },
    { "InsertImage", [](CQVBDEFS& s) { return s.InsertImage(1, 1, 1); } },
    { "RemoveImage", [](CQVBDEFS& s) { return s.RemoveImage(1, 1, 1); } },
    { "MoveImage", [](CQVBDEFS& s) { return s.MoveImage(1, 1, 1, 2, 1, 1); } },
    { "MoveImageAsFirstImage", [](CQVBDEFS& s) { return s.MoveImageAsFirstImage(1, 1, 1, 1, 2); } },
  };
  const auto broken = Run(operations);
  EXPECT_TRUE(broken.empty()) << broken.size() << " rows broke a rule:" << Show(broken);
}

TEST_F(NeighbourPlants, InfoIndexAndRemarkFilesAreReadAndWrittenOnlyInTheBatch) {
  const std::vector<Operation> operations = {
    { "GetDocumentType",
      [](CQVBDEFS& s) {
        CString type;
        return s.GetDocumentType(type, 1) && type.Find(u"VICTIM") < 0;
      } },
    { "SetDocumentType", [](CQVBDEFS& s) { return s.SetDocumentType(u"Receipt", 1); } },
    { "ConnectBatchInfoFile",
      [](CQVBDEFS& s) {
        CQVBDEBatchInfoFormat info;
        return s.ConnectBatchInfoFile(info) && info.SetString(u"Owner", u"me", FALSE, u"Batch");
      } },
    { "ConnectImageInfoFile",
      [](CQVBDEFS& s) {
        CQVBDEImageInfoFormat info;
        return s.ConnectImageInfoFile(info, 1, 1, 1) && info.SetRemarkType(3);
      } },
    { "SaveBatchIndexData",
      [](CQVBDEFS& s) {
        CQVBDEIndexItemList list;
        return list.SetIndex(u"Customer", u"Smith", 0, 100) && s.SaveBatchIndexData(list, 0);
      } },
    { "LoadBatchIndexData",
      [](CQVBDEFS& s) {
        CQVBDEIndexItemList list;
        return s.LoadBatchIndexData(list, 0);
      } },
    { "SaveDocumentIndexData",
      [](CQVBDEFS& s) {
        CQVBDEIndexItemList list;
        return list.SetIndex(u"Customer", u"Smith", 0, 100) && s.SaveDocumentIndexData(list, 1, 0);
      } },
    { "LoadDocumentIndexData",
      [](CQVBDEFS& s) {
        CQVBDEIndexItemList list;
        return s.LoadDocumentIndexData(list, 1, 0);
      } },
    { "GetImageRemarks",
      [](CQVBDEFS& s) {
        CString text;
        return s.GetImageRemarks(text, 1, 1, 1) && text.Find(u"VICTIM") < 0;
      } },
    { "SetImageRemarks", [](CQVBDEFS& s) { return s.SetImageRemarks(u"torn", 1, 1, 1); } },
    { "SetImageRemarks blank", [](CQVBDEFS& s) { return s.SetImageRemarks(u" ", 1, 1, 1); } },
  };
  const auto broken = Run(operations);
  EXPECT_TRUE(broken.empty()) << broken.size() << " rows broke a rule:" << Show(broken);
}

// A pipe at a name that looks like a killed writer's leftover held every write of the batch for
// ever, with the batch's lock, since the clean-up opened each candidate to test its lock. Every
// writer, with a pipe, a link or a folder at each leftover-looking name of the folders it writes
// in: the call ends within two seconds and succeeds, what was planted stays as it was, and the
// victim's home too.
TEST_F(NeighbourPlants, WhatIsPlantedAtALeftoversNameNeitherStopsAWriteNorGoes) {
  const char* const leftovers[] = {
    "B1/00000001/00000001/.a.00000000.tmp",                    // a replacement's, of any file
    "B1/00000001/00000001/.00000001.tif.00000000.tmp",         // a replacement's, beside the page
    "B1/00000001/00000001/.00000001.remarks.00000000.tmp",     // a replacement's, beside the remark
    "B1/00000001/00000001/.00000001.thumb.4242.1.tmp",         // a picture writer's
    "B1/.batch.0.index.00000000.tmp",                          // a replacement's, beside the index
    "B1/00000001/.document.0.index.00000000.tmp",
    "B1/batch.intent.new-4242-1",                              // an intent record's
  };
  const Plant plants[] = { Plant::Fifo, Plant::LinkToFile, Plant::LinkToFolder, Plant::Folder };
  const auto picture = [](CQVBitmapHandle& bitmap) { return bitmap.Create(64, 48, 24) != FALSE; };
  const std::vector<Operation> writers = {
    { "CreateImage", [&](CQVBDEFS& s) { CQVBitmapHandle b;
        return picture(b) && s.CreateImage(1, 1, 1, b); } },
    { "UpdateImage", [&](CQVBDEFS& s) { CQVBitmapHandle b;
        return picture(b) && s.UpdateImage(1, 1, 2, b); } },
    { "CreateImage with a record and UpdateImageInfo", [&](CQVBDEFS& s) { CQVBitmapHandle b;
        QVBDEIMAGEINFO info;
        info.compression = 3;
        return picture(b) && s.CreateImage(1, 1, 1, b, info) && s.UpdateImageInfo(1, 1, 1, info); } },
    { "CreatePreviewImageDirect", [&](CQVBDEFS& s) { CQVBitmapHandle b;
        return picture(b) && s.CreatePreviewImageDirect(1, 1, 1, b); } },
    { "CreateThumbImageDirect", [&](CQVBDEFS& s) { CQVBitmapHandle b;
        return picture(b) && s.CreateThumbImageDirect(1, 1, 1, b); } },
    { "DiscardThumbImage", [](CQVBDEFS& s) { return s.DiscardThumbImage(1, 1, 1); } },
    { "SetImageRemarks", [](CQVBDEFS& s) { return s.SetImageRemarks(u"torn", 1, 1, 1); } },
    { "SaveBatchIndexData", [](CQVBDEFS& s) { CQVBDEIndexItemList list;
        return list.SetIndex(u"Customer", u"Smith", 0, 100) && s.SaveBatchIndexData(list, 0); } },
    { "SaveDocumentIndexData", [](CQVBDEFS& s) { CQVBDEIndexItemList list;
        return list.SetIndex(u"Customer", u"Smith", 0, 100) && s.SaveDocumentIndexData(list, 1, 0); } },
    { "SetDocumentType", [](CQVBDEFS& s) { return s.SetDocumentType(u"Receipt", 1); } },
    // A change of the tree, which clears the intent records of killed writers first; document 1,
    // where the pictures' leftovers lie, keeps its place.
    { "InsertDocument", [](CQVBDEFS& s) { return s.InsertDocument(2); } },
  };
  std::vector<std::string> broken;
  for (const Operation& writer : writers) {
    for (const char* name : leftovers) {
      for (Plant plant : plants) {
        Fresh();
        const std::string at = std::string("shared/") + name;
        const std::string row = std::string(writer.what) + " with " + PlantName(plant) + " at " + name + ": ";
        if (!PlantAt(m_folder, at, plant, m_victim)) {
          broken.push_back(row + "could not plant");
          continue;
        }
        const auto planted = PlantIdentity(m_folder, at);
        const auto victim = m_victim.Snapshot();
        CQVBDEFS store;
        store.GetHelper().SetJobRootDir(m_folder.Wide("shared"));
        store.GetHelper().SetActiveBatch(u"B1");
        const ChildOutcome outcome = RunInChild([&] { return writer.run(store) != FALSE; }, kDeadline);
        if (!outcome.finished) broken.push_back(row + "did not end within 2 s");
        else if (!outcome.result) broken.push_back(row + "failed");
        if (PlantIdentity(m_folder, at) != planted) broken.push_back(row + "removed or replaced what was planted");
        if (m_victim.Snapshot() != victim) broken.push_back(row + "changed the victim's home");
      }
    }
  }
  EXPECT_TRUE(broken.empty()) << broken.size() << " rows broke a rule:" << Show(broken);
}

namespace {

class BatchFolderSwapped : public ::testing::Test, protected InMemoryFolders {
protected:
  BatchFolderSwapped() : m_victim(m_folder) { SetBack(); }

  TestFolder m_folder;
  VictimHome m_victim;
};

}  // namespace

// "mv B1 .old; ln -s ~victim/private B1" made DeleteDocument(1) delete the victim's private
// document folder. Here a second process exchanges the batch folder with a link to that folder
// as fast as it can while the victim inserts, types, removes and deletes document 1: not one call
// acts in the private folder, although many succeed in the batch.
TEST_F(BatchFolderSwapped, NoCallEverActsInThePrivateFolderSwappedIn) {
  m_folder.Write("victim/private/00000001/document.info", std::string("[Document Type]\r\nType = ") + VictimHome::kSecret + "\r\n");
  m_folder.MakeFolder("victim/private/00000002");
  m_folder.MakeFolder("shared");
  CQVBDEFS store;
  store.GetHelper().SetJobRootDir(m_folder.Wide("shared"));
  store.GetHelper().SetActiveBatch(u"B1");
  ASSERT_TRUE(store.CreateBatch(u"B1"));
  const auto victim = m_victim.Snapshot();

  const pid_t swapper = StartSwapping(m_folder.Native("shared"), "B1", m_victim.Folder(), std::chrono::seconds(30));
  ASSERT_GT(swapper, 0);
  int rounds = 0, answered = 0, wins = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(25); rounds < 4000 && std::chrono::steady_clock::now() < end; ++rounds) {
    BOOL done = FALSE;
    switch (rounds % 4) {
      case 0: done = store.InsertDocument(1); break;
      case 1: done = store.SetDocumentType(rounds % 8 == 1 ? u"Letter" : u"Invoice", 1); break;
      case 2: done = store.RemoveDocument(1); break;
      case 3: done = store.DeleteDocument(1); break;
    }
    answered += done ? 1 : 0;
    if (m_victim.Snapshot() != victim) ++wins;
  }
  StopSwapping(swapper);

  std::printf("batch folder swapped with a link: %d rounds, %d answered TRUE, %d wins\n", rounds, answered, wins);
  EXPECT_GE(rounds, 1000);
  EXPECT_GT(answered, rounds / 20) << "the race left the calls no chance to work";
  EXPECT_EQ(wins, 0) << "of " << rounds << " rounds";
  EXPECT_EQ(m_victim.Snapshot(), victim);
  bool secret = false;
  EXPECT_TRUE(SetIdFilesUnder(m_folder, "shared", "", &secret).empty());
  EXPECT_FALSE(secret) << "the victim's document type came into the store";
}

// A remark file had no bound: a sparse gigabyte took over 20 s and up to a gigabyte of memory.
// Remarks are read and written only up to their bound, checked on the open file.
TEST(BatchStoreRemarks, AreReadAndWrittenOnlyWithinTheirBound) {
  TestFolder folder;
  folder.MakeFolder("B1/00000001/00000001");
  folder.Write("B1/00000001/00000001/00000001.tif", "");
  CQVBDEFS store;
  store.GetHelper().SetJobRootDir(folder.Wide());
  store.GetHelper().SetActiveBatch(u"B1");
  const std::string remarks = "B1/00000001/00000001/00000001.remarks";
  const size_t most = static_cast<size_t>(CQVBDEFS::kMostRemarkBytes);

  CString text;
  folder.Write(remarks, std::string(most, 'a'));
  EXPECT_TRUE(store.GetImageRemarks(text, 1, 1, 1));
  EXPECT_EQ(static_cast<size_t>(text.GetLength()), most) << "a remark of the bound is read whole";
  folder.Write(remarks, std::string(most + 1, 'a'));
  EXPECT_FALSE(store.GetImageRemarks(text, 1, 1, 1));
  EXPECT_TRUE(text.IsEmpty());

  ASSERT_TRUE(store.SetImageRemarks(u"torn", 1, 1, 1));
  CString longer;
  for (size_t i = 0; i < most / 8; ++i) longer += u"remark, ";
  EXPECT_FALSE(store.SetImageRemarks(longer, 1, 1, 1)) << "a text that would not be read back is not stored";
  EXPECT_TRUE(store.GetImageRemarks(text, 1, 1, 1));
  EXPECT_EQ(text, CString(u"torn"));
}

// "RemarkTypes.dps" was read and written by its path: a Sys folder planted as a link to a private
// folder brought its descriptions in and took the new one out there; a pipe held the read for
// ever and a sparse gigabyte was read whole.
TEST(RemarkTypes, PlantsInTheWorkgroupAreNeitherFollowedNorReadWhole) {
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", QVKernelInstance(), TRUE));
  WorkgroupTestApp app;
  const TestFolder& folder = app.Folder();
  VictimHome victim(folder);
  folder.Write("victim/private/RemarkTypes.dps", std::string("[TYPE_2]\r\nDesc = ") + VictimHome::kSecret + "\r\n");
  for (const char* name : { "Workgroup/Sys", "Workgroup/Sys/RemarkTypes.dps" }) {
    for (Plant plant : EveryPlant()) {
      SCOPED_TRACE(std::string(PlantName(plant)) + " at " + name);
      std::error_code ignored;
      fs::remove_all(folder.Native("Workgroup"), ignored);
      folder.MakeFolder("Workgroup/Sys");
      ASSERT_TRUE(PlantAt(folder, name, plant, victim));
      struct stat planted {};
      ::lstat(folder.Native(name).c_str(), &planted);
      const auto before = victim.Snapshot();

      const ChildOutcome read = RunInChild(
          [] {
            CString text;
            CQVBDEImageInfoFormat::GetRemarkDesc(2, text);
            return text == u"Remark type 2";
          },
          kDeadline);
      EXPECT_TRUE(read.finished) << "the read took longer than two seconds";
      EXPECT_TRUE(read.result) << "the description came from what was planted";
      EXPECT_LT(read.grownKilobytes, kMostKilobytes);
      const ChildOutcome write = RunInChild(
          [] {
            CQVBDEImageInfoFormat::SetRemarkDesc(2, u"Torn page");
            return true;
          },
          kDeadline);
      EXPECT_TRUE(write.finished) << "the write took longer than two seconds";
      EXPECT_LT(write.grownKilobytes, kMostKilobytes);

      EXPECT_EQ(victim.Snapshot(), before);
      bool secret = false;
      for (const std::string& file : SetIdFilesUnder(folder, "Workgroup", name, &secret)) {
        struct stat st {};
        EXPECT_TRUE(::lstat(file.c_str(), &st) == 0 && st.st_ino == planted.st_ino) << "made the set-id file " << file;
      }
      EXPECT_FALSE(secret);
    }
  }
}
