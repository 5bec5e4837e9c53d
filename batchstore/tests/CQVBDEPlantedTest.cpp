// What somebody who may write a shared batch can plant in it: links that lead to another user's
// files, pipes under the names of the store's files, an intent record too large to be one. The
// store acts only on names inside the batch that are not links, never waits for a pipe, and reads
// a record only within its bound.

#include "StoreFixture.h"

#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/CQVBDEInfoFormat.h"
#include "batchstore/CQVBDEJournal.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/tests/InChild.h"
#include "foundation/util/tests/Swapper.h"
#include "platform/core/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

class Planted : public StoreFixture {
protected:
  // Another user's files beside the batch: what a link planted in the batch leads to.
  void MakeVictim() {
    std::error_code ignored;
    fs::remove_all(m_folder.Native("victim"), ignored);
    m_folder.MakeFolder("victim/.ssh");
    m_folder.MakeFolder("victim/00000001");
    m_folder.MakeFolder("victim/00000002");
    m_folder.Write("victim/.ssh/id", "secret key");
    m_folder.Write("victim/.ssh/id.tif", "not an image of the batch");
    m_folder.Write("victim/00000001/00000001.tif", "the victim's page");
    m_folder.Write("victim/notes", "the victim's notes");
  }
  // Every file and folder below the victim's folder with the contents of the files.
  std::map<std::string, std::string> Victim() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(m_folder.Native("victim"))) {
      const std::string relative = fs::relative(entry.path(), m_folder.Native("victim")).string();
      files[relative] = entry.is_regular_file() ? m_folder.Read("victim/" + relative) : "<folder>";
    }
    return files;
  }
  // A batch built afresh for one case of a table, beside the victim's files as they were made.
  void Fresh(const BatchTree& tree) {
    std::error_code ignored;
    fs::remove_all(BatchNative(), ignored);
    m_folder.MakeFolder("B1");
    Build(tree);
    MakeVictim();
  }
  void Link(const std::string& target, const std::string& at) { fs::create_symlink(m_folder.Native(target), m_folder.Native(at)); }
  std::string BatchNative() const { return m_folder.Native("B1"); }
};

}  // namespace

// A batch holding "evil -> the victim's home" and a record that moves "evil/.ssh" moved the
// victim's keys into the shared batch as soon as the victim listed the documents.
TEST_F(Planted, AnIntentRecordThatPassesALinkIsSetAsideAndMovesNothing) {
  struct Case {
    const char* what;
    std::string record;
    bool trashIsLink { false };
  };
  const std::string forward = "QVBDE intent 1\nF0000000000\n";
  const Case cases[] = {
    { "a folder taken out of a linked folder", forward + "F\tevil/.ssh\tstolen\n" },
    { "a folder put into a linked folder", forward + "F\t00000001\tevil/moved\n" },
    { "an undo that puts a folder into a linked folder", "QVBDE intent 1\nB0000000001\nF\tevil/moved\t00000001\n" },
    { "an image taken out of a linked folder", forward + "I\tevil/.ssh/id\t00000001/00000001/00000002\n" },
    { "a folder deleted into a trash that is a link", forward + "F\t00000002\tbatch.trash/1\n", true },
    { "a link moved as a document", forward + "F\tevil\t00000003\n" },
    { "a harmless first step before a link", forward + "F\t00000002\t00000003\nF\t00000003\tevil/moved\n" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({ { 1, { { 1, { 1 } } } }, { 2, {} } });
    Link("victim", "B1/evil");
    if (c.trashIsLink) Link("victim", "B1/batch.trash");
    const auto victim = Victim();
    const auto images = Images();
    m_folder.Write("B1/batch.intent", c.record);

    CQVBDEIDList list;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(m_store.GetDocumentList(list));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    EXPECT_EQ(Victim(), victim);
    EXPECT_EQ(Images(), images);
    EXPECT_FALSE(m_folder.Exists("B1/stolen"));
    EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
    EXPECT_EQ(m_folder.Read("B1/batch.intent.damaged"), c.record);
    EXPECT_TRUE(fs::is_symlink(m_folder.Native("B1/evil")));
    EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2 })) << "the batch is read again at once";
  }
}

// A document folder that is a link to another user's folder: the store's own changes moved,
// renamed, made and deleted folders in there.
TEST_F(Planted, ChangesOfTheTreeNeverStepThroughALinkedDocument) {
  struct Case {
    const char* what;
    std::function<BOOL(CQVBDEFS&)> change;
  };
  ULONG made = 0;
  const Case cases[] = {
    { "MovePages out of it", [](CQVBDEFS& s) { return s.MovePages(2, 0, 1); } },
    { "MergeDocuments of it", [](CQVBDEFS& s) { return s.MergeDocuments(2, 1); } },
    { "SplitDocumentToLast of it", [&](CQVBDEFS& s) { return s.SplitDocumentToLast(2, 1, made); } },
    { "InsertPage in it", [](CQVBDEFS& s) { return s.InsertPage(2, 1); } },
    { "RemovePage in it", [](CQVBDEFS& s) { return s.RemovePage(2, 1); } },
    { "DeletePage in it", [](CQVBDEFS& s) { return s.DeletePage(2, 1); } },
    { "CreatePage in it", [](CQVBDEFS& s) { return s.CreatePage(2, 7); } },
    { "MovePage into it", [](CQVBDEFS& s) { return s.MovePage(1, 1, 2, 1); } },
    { "InsertImage in its page", [](CQVBDEFS& s) { return s.InsertImage(2, 1, 1); } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({ { 1, { { 1, { 1 } }, { 2, { 1 } } } } });
    Link("victim", "B1/00000002");
    const auto victim = Victim();
    const auto images = Images();

    EXPECT_FALSE(c.change(m_store));
    EXPECT_EQ(Victim(), victim);
    EXPECT_EQ(Images(), images);
    EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
    EXPECT_TRUE(fs::is_symlink(m_folder.Native("B1/00000002")));
  }
}

// "batch.intent.new" was opened with create-and-truncate: a link planted there turned a victim's
// file into an intent record.
TEST_F(Planted, AnIntentRecordIsNeverWrittenThroughALinkBesideIt) {
  MakeVictim();
  Build({ { 1, {} } });
  Link("victim/notes", "B1/batch.intent.new");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(m_store.InsertDocument(1));
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2, 3, 4, 5, 6 }));
  {
    const beneath::Descriptor batch(beneath::OpenFolder(BatchNative()));
    CQVBDEJournal journal(batch.Get());
    EXPECT_TRUE(journal.Run({ { CQVBDEJournal::stepMakeFolder, "", "00000050" } }));
    EXPECT_TRUE(journal.Recover());
  }
  EXPECT_TRUE(m_folder.Exists("B1/00000050"));
  EXPECT_EQ(m_folder.Read("victim/notes"), "the victim's notes");
  EXPECT_EQ(fs::read_symlink(m_folder.Native("B1/batch.intent.new")), m_folder.Native("victim/notes"));

  // A record a killed writer left half written is its own file and goes; nothing else does.
  m_folder.Write(std::string("B1/") + CQVBDEJournal::kFreshPrefix + "4242-1", "QVBDE intent 1\n");
  EXPECT_TRUE(m_store.InsertDocument(1));
  EXPECT_FALSE(m_folder.Exists(std::string("B1/") + CQVBDEJournal::kFreshPrefix + "4242-1"));
  EXPECT_TRUE(fs::is_symlink(m_folder.Native("B1/batch.intent.new")));
}

// A pipe under the name of a file of the store kept the call waiting for a writer for ever.
TEST_F(Planted, PipesUnderTheStoresFileNamesFailWithoutWaiting) {
  struct Case {
    const char* what;
    std::string pipe;
    std::function<bool(CQVBDEFS&)> call;  // whether the call failed as it should
  };
  const Case cases[] = {
    { "document.info on writing the type", "B1/00000001/document.info",
      [](CQVBDEFS& s) { return !s.SetDocumentType(u"Invoice", 1); } },
    { "document.info on reading the type", "B1/00000001/document.info",
      [](CQVBDEFS& s) {
        CString type;
        return s.GetDocumentType(type, 1) && type.IsEmpty();
      } },
    { "an index file", "B1/00000001/document.0.index",
      [](CQVBDEFS& s) {
        CQVBDEIndexItemList list;
        return !s.LoadDocumentIndexData(list, 1, 0);
      } },
    { "an image's remarks", "B1/00000001/00000001/00000001.remarks",
      [](CQVBDEFS& s) {
        CString text;
        return !s.GetImageRemarks(text, 1, 1, 1);
      } },
    { "an image's preview", "B1/00000001/00000001/00000001.preview",
      [](CQVBDEFS& s) {
        CQVBitmapHandle bitmap;
        return !s.LoadPreviewImage(1, 1, 1, bitmap);
      } },
    { "the intent record", "B1/batch.intent",
      [](CQVBDEFS& s) {
        CQVBDEIDList list;
        return !s.GetDocumentList(list) && GetLastError() == ERROR_FILE_CORRUPT && s.GetDocumentList(list);
      } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({ { 1, { { 1, { 1 } } } } });
    ASSERT_EQ(::mkfifo(m_folder.Native(c.pipe).c_str(), 0666), 0);
    const ChildOutcome outcome = RunInChild([&] { return c.call(m_store); }, kDeadline);
    EXPECT_TRUE(outcome.finished) << "the call waited for the pipe";
    EXPECT_TRUE(outcome.result);
  }
}

// A 2 GB sparse "batch.intent" was read whole into memory (anything up to 8 GB was).
TEST_F(Planted, AnIntentRecordLargerThanItsBoundIsSetAsideUnread) {
  Build({ { 1, {} }, { 2, {} } });
  const std::string record = m_folder.Native("B1/batch.intent");
  m_folder.Write("B1/batch.intent", "QVBDE intent 1\nF0000000000\n");
  ASSERT_EQ(::truncate(record.c_str(), off_t(2) << 30), 0);
  const ChildOutcome outcome = RunInChild(
      [&] {
        CQVBDEIDList list;
        return !m_store.GetDocumentList(list) && GetLastError() == ERROR_FILE_CORRUPT && m_store.GetDocumentList(list) &&
               list.GetSize() == 2;
      },
      kDeadline);
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.result);
  EXPECT_LT(outcome.grownKilobytes, 512 * 1024) << "the record was read into memory";
  EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
  EXPECT_EQ(fs::file_size(m_folder.Native("B1/batch.intent.damaged")), std::uintmax_t(2) << 30);

  // A plan whose record would be larger than that bound is never begun.
  fs::remove(m_folder.Native("B1/batch.intent.damaged"));
  const beneath::Descriptor batch(beneath::OpenFolder(BatchNative()));
  CQVBDEJournal journal(batch.Get());
  const std::string huge(CQVBDEJournal::kMaxRecordSize, 'a');
  EXPECT_FALSE(journal.Run({ { CQVBDEJournal::stepMakeFolder, "", "00000003" }, { CQVBDEJournal::stepMakeFolder, "", huge } }));
  EXPECT_FALSE(m_folder.Exists("B1/00000003"));
  EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
}

// The info files are read, changed and saved: a "document.info" planted as a link to another
// user's file brought that file's lines into the shared batch with the document type.
TEST_F(Planted, AnInfoFileThatIsALinkIsNeitherReadNorReplaced) {
  struct Case {
    const char* what;
    std::string file;
    std::function<BOOL(CQVBDEFS&)> set;
  };
  const Case cases[] = {
    { "the document type", "B1/00000001/document.info", [](CQVBDEFS& s) { return s.SetDocumentType(u"Invoice", 1); } },
    { "an image's remark type", "B1/00000001/00000001/00000001.info",
      [](CQVBDEFS& s) {
        CQVBDEImageInfoFormat info;
        return s.ConnectImageInfoFile(info, 1, 1, 1) && info.SetRemarkType(3);
      } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({ { 1, { { 1, { 1 } } } } });
    m_folder.Write("victim/notes", "[Private]\r\nPin = 1234\r\n");
    Link("victim/notes", c.file);
    EXPECT_FALSE(c.set(m_store));
    EXPECT_EQ(m_folder.Read("victim/notes"), "[Private]\r\nPin = 1234\r\n");
    EXPECT_TRUE(fs::is_symlink(m_folder.Native(c.file)));
  }
}

// "mv 00000002 old; ln -s ~victim/private 00000002": the listing stated through the link and
// listed it as a document, GetDocumentType read the victim's "document.info" and SetDocumentType
// replaced it with the victim's keys and the new type.
TEST_F(Planted, ADocumentFolderThatIsALinkIsNeitherListedReadNorWritten) {
  Fresh({ { 1, { { 1, { 1 } } } }, { 2, { { 1, { 1 } } } } });
  m_folder.Write("victim/00000002/document.info", "[Document Type]\r\nType = Private\r\nPin = 1234\r\n");
  m_folder.MakeFolder("victim/00000002/00000001");
  m_folder.Write("victim/00000002/00000001/00000001.remarks", "the victim's remark");
  fs::rename(m_folder.Native("B1/00000002"), m_folder.Native("B1/old"));
  Link("victim/00000002", "B1/00000002");
  const auto victim = Victim();
  const auto mode = fs::status(m_folder.Native("victim/00000002/document.info")).permissions();
  struct stat before {};
  ASSERT_EQ(::stat(m_folder.Native("victim/00000002/document.info").c_str(), &before), 0);

  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1 }));
  ULONG low = 0, high = 0;
  EXPECT_TRUE(m_store.GetDocumentRange(low, high));
  EXPECT_EQ(high, 1u);
  CQVBDEIDList pages;
  EXPECT_FALSE(m_store.GetPageList(2, pages) && pages.GetSize() > 0);
  CString type;
  EXPECT_FALSE(m_store.GetDocumentType(type, 2));
  EXPECT_TRUE(type.IsEmpty()) << type.ToUtf8();
  EXPECT_FALSE(m_store.SetDocumentType(u"Invoice", 2));
  CString remark;
  EXPECT_FALSE(m_store.GetImageRemarks(remark, 2, 1, 1));
  EXPECT_TRUE(remark.IsEmpty()) << remark.ToUtf8();
  EXPECT_FALSE(m_store.SetImageRemarks(u"Checked", 2, 1, 1));

  struct stat after {};
  ASSERT_EQ(::stat(m_folder.Native("victim/00000002/document.info").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the victim's file was replaced";
  EXPECT_EQ(Victim(), victim);
  EXPECT_EQ(fs::status(m_folder.Native("victim/00000002/document.info")).permissions(), mode);
  EXPECT_FALSE(m_folder.Exists("victim/00000002/document.info.lck"));
  // The real documents read and write as ever.
  EXPECT_TRUE(m_store.SetDocumentType(u"Invoice", 1));
  EXPECT_TRUE(m_store.GetDocumentType(type, 1));
  EXPECT_EQ(type, CString(u"Invoice"));
}

// Setting the type checked "document.info" with lstat and then loaded it by name: a loop that
// swaps it with a link to a private file made 142 of 3,000 calls read that file, whose lines the
// save then wrote into the batch. Here a second process swaps the two names as fast as it can
// while this one sets the type: no line of the private file ever reaches the batch.
TEST_F(Planted, AnInfoFileSwappedWithALinkWhileTheTypeIsSetNeverBringsItsLinesIn) {
  Fresh({ { 1, { { 1, { 1 } } } } });
  m_folder.Write("victim/notes", "[Document Type]\r\nType = Private\r\nPin = 1234\r\n");
  ASSERT_TRUE(m_store.SetDocumentType(u"Start", 1));
  const std::string folder = m_folder.Native("B1/00000001");
  const auto victim = Victim();

  const pid_t swapper = StartSwapping(folder, "document.info", m_folder.Native("victim/notes"));
  ASSERT_GT(swapper, 0);
  int calls = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3); calls < 3000 && std::chrono::steady_clock::now() < end; ++calls)
    m_store.SetDocumentType(calls % 2 ? u"Invoice" : u"Letter", 1);
  StopSwapping(swapper);

  EXPECT_GT(calls, 100);
  EXPECT_EQ(Victim(), victim);
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      EXPECT_EQ(m_folder.Read("B1/00000001/" + entry.path().filename().string()).find("Pin"), std::string::npos) << entry.path();
    }
  }
}

// A 1 GB sparse "document.info" grew the process past 3 GB: info files are read only within
// their bound, checked on the open file before anything is read.
TEST_F(Planted, AnInfoFileLargerThanItsBoundIsRefusedUnread) {
  Fresh({ { 1, { { 1, { 1 } } } } });
  for (const char* file : { "B1/00000001/document.info", "B1/batch.info" }) {
    m_folder.Write(file, "[Document Type]\r\nType = Huge\r\n");
    ASSERT_EQ(::truncate(m_folder.Native(file).c_str(), off_t(1) << 30), 0);
  }
  const ChildOutcome outcome = RunInChild(
      [&] {
        CString type;
        CQVBDEBatchInfoFormat batch;
        return m_store.GetDocumentType(type, 1) && type.IsEmpty() && !m_store.SetDocumentType(u"Invoice", 1) &&
               m_store.ConnectBatchInfoFile(batch) && batch.IsTooLarge();
      },
      std::chrono::seconds(2));
  EXPECT_TRUE(outcome.finished) << "the refusal took longer than two seconds";
  EXPECT_TRUE(outcome.result);
  EXPECT_LT(outcome.grownKilobytes, 100 * 1024) << "the file was read into memory";
  EXPECT_EQ(fs::file_size(m_folder.Native("B1/00000001/document.info")), std::uintmax_t(1) << 30);
}

// An image's files were read by their names: a remark, an image or an index file swapped with a
// link to a private file after the listing was read through it. A second process swaps the
// remarks with a link as fast as it can while this one reads them: no read sees the private text.
TEST_F(Planted, AnImageFileSwappedWithALinkIsNeverReadThroughIt) {
  Fresh({ { 1, { { 1, { 1 } } } } });
  m_folder.Write("victim/notes", "the victim's notes");
  ASSERT_TRUE(m_store.SetImageRemarks(u"checked", 1, 1, 1));
  const std::string folder = m_folder.Native("B1/00000001/00000001");
  const pid_t swapper = StartSwapping(folder, "00000001.remarks", m_folder.Native("victim/notes"));
  ASSERT_GT(swapper, 0);
  int reads = 0, wins = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2); reads < 5000 && std::chrono::steady_clock::now() < end; ++reads) {
    CString text;
    if (m_store.GetImageRemarks(text, 1, 1, 1) && text.Find(u"victim") >= 0) ++wins;
  }
  StopSwapping(swapper);
  EXPECT_GT(reads, 100);
  EXPECT_EQ(wins, 0) << "of " << reads << " reads";
}
