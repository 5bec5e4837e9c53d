// Who may do what in a shared store: names of batches, readers who may not write, lock files
// planted by others who may.

#include "StoreFixture.h"

#include "batchstore/CQVBDEInfoFormat.h"
#include "batchstore/CQVBDEJournal.h"
#include "foundation/util/CQVGPMLock.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Access = StoreFixture;

// Runs `checks` in a child process that may only read what the test made (as an unprivileged
// user when the tests run as root, whom no folder mode stops) and answers the names of the checks
// that failed there.
std::vector<std::string> AsReader(const std::function<std::vector<std::string>()>& checks) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return { "no pipe" };
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    bool dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
    std::string failed;
    for (const std::string& what : dropped ? checks() : std::vector<std::string> { "could not become a reader" }) failed += what + "\n";
    (void)!::write(pipeEnds[1], failed.data(), failed.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::vector<std::string> failed;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) failed.push_back(text.substr(start, end - start));
  if (!WIFEXITED(status)) failed.push_back("the reader died");
  return failed;
}

void SetMode(const std::string& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; }

}  // namespace

// The job-name rule (at most 20 characters, no "-", "+", "&") used to stand for batch names too,
// while the batch list showed every folder: "Scan-01" was listed and then refused by every call.
TEST_F(Access, BatchNamesAreRefusedOnlyWhenTheyLeadOutsideTheStore) {
  m_folder.MakeFolder("outside");
  m_folder.Write("outside/keep", "x");
  const char16_t* taken[] = { u"Scan-01", u"a+b", u"Smith & Sons", u"123456789012345678901", u"\u00dcbersicht 2024", u"(old) [1]" };
  for (const char16_t* name : taken) {
    SCOPED_TRACE(CString(name).ToUtf8());
    ASSERT_TRUE(m_store.CreateBatch(name));
    CQVBDEFS store;
    store.GetHelper().SetJobRootDir(m_folder.Wide());
    store.GetHelper().SetActiveBatch(name);
    EXPECT_TRUE(store.CreateDocument(1));
    CQVBDEIDList list;
    EXPECT_TRUE(store.GetDocumentList(list));
    EXPECT_EQ(IdItems(list), std::vector<ULONG> { 1 });
    EXPECT_TRUE(Batches().count(name));
  }
  const char16_t* refused[] = { u"..", u".", u"../outside", u"a/b", u"a\\b", u"/tmp", u"", u"   ", u"B1.old", u"B1.lck", u"a*", u"a?b", u"a\tb" };
  for (const char16_t* name : refused) {
    SCOPED_TRACE(CString(name).ToUtf8());
    EXPECT_FALSE(m_store.CreateBatch(name));
    EXPECT_FALSE(m_store.DeleteBatch(name));
    EXPECT_FALSE(m_store.RenameBatch(u"B1", name));
    CQVBDEFS other;
    other.GetHelper().SetJobRootDir(m_folder.Wide("B1"));
    other.GetHelper().SetActiveBatch(name);
    CString dir;
    EXPECT_FALSE(other.GetBatchDir(dir));
  }
  EXPECT_TRUE(m_folder.Exists("outside/keep"));
  EXPECT_TRUE(m_folder.Exists("B1"));

  // Folders that no call reaches are not listed; every listed name is one the calls take.
  for (const char* folder : { "with.dot", " padded", "tail ", "star*", "tab\tbed" }) m_folder.MakeFolder(folder);
  for (const CString& name : Batches()) {
    SCOPED_TRACE(name.ToUtf8());
    EXPECT_TRUE(CQVBDEFS::IsValidBatchName(name));
    CQVBDEFS store;
    store.GetHelper().SetJobRootDir(m_folder.Wide());
    store.GetHelper().SetActiveBatch(name);
    ULONG low = 0, high = 0;
    EXPECT_TRUE(store.GetDocumentRange(low, high));
    EXPECT_TRUE(m_folder.Exists(name.ToUtf8()));
  }
  EXPECT_EQ(Batches().size(), std::size(taken) + 2) << "the batches made, B1 and the folder outside";
}

TEST_F(Access, AMissingBatchListsAsEmpty) {
  CQVBDEFS store;
  store.GetHelper().SetJobRootDir(m_folder.Wide());
  store.GetHelper().SetActiveBatch(u"Gone");
  CQVBDEIDList list;
  list.SetSize(2);
  EXPECT_TRUE(store.GetDocumentList(list));
  EXPECT_EQ(list.GetSize(), 0);
  ULONG low = 0, high = 7;
  EXPECT_TRUE(store.GetDocumentRange(low, high));
  EXPECT_EQ(low, 100000000u);
  EXPECT_EQ(high, 0u);
  EXPECT_FALSE(m_folder.Exists("Gone")) << "reading makes nothing";
  EXPECT_FALSE(m_folder.Exists("Gone.lck"));
  store.GetHelper().SetJobRootDir(m_folder.Wide("no root"));
  EXPECT_TRUE(store.GetDocumentList(list)) << "nor is it there when its job root is missing";
  EXPECT_EQ(list.GetSize(), 0);
  EXPECT_TRUE(store.DeleteBatch(u"Gone"));
  store.GetHelper().SetJobRootDir(m_folder.Wide());
  store.GetHelper().SetActiveBatch(u"a/b");
  EXPECT_FALSE(store.GetDocumentList(list)) << "a name against the rule is no missing batch";
}

// Every read of a batch took its lock, which needs write access to the job root: a published or
// read-only store could be listed by its owner only.
TEST_F(Access, AStoreThatMayOnlyBeReadIsListed) {
  Build({ { 1, { { 1, { 1, 2 } } } }, { 4, {} } });
  m_folder.MakeFolder("Halfway");
  m_folder.Write(std::string("Halfway/") + CQVBDEJournal::kRecordName, "a change a writer must finish");
  CQVGPMLock writer;
  ASSERT_TRUE(writer.LockFile(m_folder.Wide("Busy"), 0));
  for (const char* folder : { "", "B1", "Halfway" }) SetMode(m_folder.Native(folder), 0555);
  const std::vector<std::string> failed = AsReader([&] {
    std::vector<std::string> failed;
    auto check = [&](bool ok, const char* what) {
      if (!ok) failed.push_back(what);
    };
    CQVBDEFS store;
    store.GetHelper().SetJobRootDir(m_folder.Wide());
    store.GetHelper().SetActiveBatch(u"B1");
    CQVBDEIDList list;
    check(store.GetDocumentList(list) && IdItems(list) == std::vector<ULONG> { 1, 4 }, "document list");
    ULONG low = 0, high = 0;
    check(store.GetDocumentRange(low, high) && low == 1 && high == 4, "document range");
    check(store.GetPageList(1, list) && IdItems(list) == std::vector<ULONG> { 1 }, "page list");
    check(store.GetImageList(1, 1, list) && IdItems(list) == std::vector<ULONG> { 1, 2 }, "image list");
    check(store.GetImageRange(1, 1, low, high) && low == 1 && high == 2, "image range");
    store.GetHelper().SetActiveBatch(u"Halfway");
    check(!store.GetDocumentList(list), "a batch with an interrupted change is not read halfway");
    CQVGPMLock reader;
    check(!reader.LockFile(m_folder.Wide("Busy"), 0) && GetLastError() == ERROR_SHARING_VIOLATION,
          "a writer's lock that the reader may not open reads as held");
    return failed;
  });
  for (const char* folder : { "", "B1", "Halfway" }) SetMode(m_folder.Native(folder), 0755);
  EXPECT_EQ(failed, std::vector<std::string> {});
  EXPECT_FALSE(m_folder.Exists("B1.lck"));
}

// Lock files used to be opened with create and truncate, following links: whoever could write the
// job root planted "<batch>.lck" or "<info file>.lck" as a link, and the next change of the batch
// emptied the file it led to.
TEST_F(Access, ALinkPlantedAsLockFileStopsTheCallAndLeavesItsTargetAsItWas) {
  Build({ { 1, { { 1, { 1 } } } } });
  m_folder.Write("victim", "another user's data");
  const auto plant = [&](const std::string& lockFile) { std::filesystem::create_symlink(m_folder.Native("victim"), m_folder.Native(lockFile)); };
  plant("B1.lck");
  const auto before = Images();
  CQVBDEIDList list;
  EXPECT_FALSE(m_store.CreateDocument(2));
  EXPECT_FALSE(m_store.RemoveDocument(1));
  EXPECT_FALSE(m_store.GetDocumentList(list));
  EXPECT_EQ(Images(), before);
  EXPECT_EQ(m_folder.Read("victim"), "another user's data");

  plant("B1/00000001/document.info.lck");
  CQVBDEDocumentInfoFormat info;
  ASSERT_TRUE(m_store.ConnectDocumentInfoFile(info, 1));
  EXPECT_FALSE(info.SetDocumentType(u"Invoice"));
  plant("B1/00000001/00000001/00000001.info.lck");
  CQVBDEImageInfoFormat imageInfo;
  ASSERT_TRUE(m_store.ConnectImageInfoFile(imageInfo, 1, 1, 1));
  EXPECT_FALSE(imageInfo.SetRemarkType(2));
  EXPECT_EQ(m_folder.Read("victim"), "another user's data");
  EXPECT_FALSE(m_folder.Exists("B1/00000001/document.info"));
  EXPECT_FALSE(m_folder.Exists("B1/00000001/00000001/00000001.info"));
}
