/*
 * Checks CQVGPMManager, a store of named entries (plain files, or folders) under a root directory,
 * with an optional extension. Open copies an entry into a working copy under TMPDIR and hands it
 * to a CQVGPMIO record through OnOpen. Close calls OnClose and copies the working copy back, and
 * Discard drops it. A ".lck" beside the entry keeps other writers out, while readers take no lock.
 * Record lets each test set its hooks, Store exposes root, extension and listing, and the IdStore
 * fixture gives each test its own root and temporary folder so leftover working copies show. The
 * later tests plant links, pipes, sparse files, set-id modes and racing renames in the store, and
 * check that nothing outside it is read, changed or brought in.
 */
#include "foundation/util/CQVGPMManager.h"
#include "foundation/util/tests/ChildProcess.h"
#include "foundation/util/tests/InChild.h"
#include "foundation/util/tests/RemovalSwap.h"
#include "foundation/util/tests/Swapper.h"
#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/RenameRefusal.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

CString Wide(const std::string& text) { return CString::FromUtf8(text); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binary mode, so the text is written byte for byte; an existing file is truncated.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in a folder, sorted.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  // Iterator errors are swallowed, so a missing folder yields an empty set.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename().string());
  return names;
}

// A record whose hooks the test sets.
class Record : public CQVGPMIO {
public:
  // The defaults accept every open and do nothing on close, so a test overrides only the hook it
  // checks.
  std::function<BOOL(const std::string&, BOOL)> onOpen = [](const std::string&, BOOL) { return TRUE; };
  std::function<void(const std::string&, BOOL, BOOL)> onClose = [](const std::string&, BOOL, BOOL) {};
  // Counts every OnClose call; a test uses it to show that a refused Close runs no hook.
  int closes { 0 };

  std::string WorkingPath() const {
    CString path;
    GetWorkingPath(path);
    return path.ToUtf8();
  }

protected:
  // The hook's answer becomes OnOpen's answer; FailedOpenHookCleansUp shows that FALSE makes Open
  // fail.
  BOOL OnOpen(LPCWSTR path, BOOL readOnly) override { return onOpen(CString(path).ToUtf8(), readOnly); }
  void OnClose(LPCWSTR path, BOOL readOnly, BOOL discard) override {
    ++closes;
    onClose(CString(path).ToUtf8(), readOnly, discard);
  }
};

class Store : public CQVGPMManager {
public:
  // The extension goes to the protected m_strExtension. The FullPath checks show it is trimmed and
  // appended after a dot, so " lay " gives ".lay".
  Store(int kind, const std::string& root, LPCWSTR extension = u"") : CQVGPMManager(kind) {
    SetRootDir(Wide(root));
    m_strExtension = extension;
  }
  std::string FullPath(LPCWSTR name) {
    CString path;
    // "<invalid>" stands in when GetFullPath rejects the name, so tests can compare plain strings.
    return GetFullPath(name, path) ? path.ToUtf8() : "<invalid>";
  }
  std::string List() {
    std::string names;
    CString name;
    // Reads indexes from 0 until IDList_Get fails and follows each name with a blank, for example
    // "alpha charlie delta ".
    for (int i = 0; IDList_Get(i, name); ++i) names += name.ToUtf8() + " ";
    return names;
  }
};

// Every test gets its own temporary folder for working copies, so leftovers show.
class IdStore : public ::testing::Test {
protected:
  IdStore() {
    m_folder.MakeFolder("tmp");
    m_folder.MakeFolder("store");
  }
  std::string Root() const { return m_folder.Native("store"); }
  std::set<std::string> WorkingCopies() const { return m_folder.Names("tmp"); }

  TestFolder m_folder;
  // Declared after m_folder, because members are built in declaration order and this initializer
  // calls m_folder.Native.
  ScopedEnvironment m_tmp { "TMPDIR", m_folder.Native("tmp").c_str() };
};

}  // namespace

TEST(IdNames, CheckID) {
  struct Case {
    LPCWSTR name;
    BOOL valid;
  };
  // Up to 20 characters are allowed (20 passes, 21 fails). Blanks around a name are ignored, while
  // blanks inside and non-ASCII letters are allowed. Empty, blank or null names, and names with
  // punctuation, path separators, wildcards or a tab, are refused.
  const Case cases[] = {
      {u"abc_1", TRUE},        {u"12345678901234567890", TRUE}, {u"123456789012345678901", FALSE},
      {u"  padded  ", TRUE},   {u"", FALSE},                    {u"   ", FALSE},
      {nullptr, FALSE},        {u"a.b", FALSE},                 {u"a-b", FALSE},
      {u"a+b", FALSE},         {u"a%b", FALSE},                 {u"a(b)", FALSE},
      {u"a[b]", FALSE},        {u"a{b}", FALSE},                {u"a/b", FALSE},
      {u"a\\b", FALSE},        {u"a:b", FALSE},                 {u"a*", FALSE},
      {u"a?", FALSE},          {u"a&b", FALSE},                 {u"a<b>", FALSE},
      {u"a|b", FALSE},         {u"a\"b", FALSE},                {u"a\tb", FALSE},
      {u"blank inside", TRUE}, {u"\u00dcberblick", TRUE},
  };
  CQVGPMManager store(CQVGPMManager::kindFile);
  // Streams the name into the failure message so a failing case is identifiable.
  for (const Case& c : cases) EXPECT_EQ(store.CheckID(c.name), c.valid) << CString(c.name);
  CString name(u"  Layout1 ");
  // NormalizeID trims the name in place.
  EXPECT_TRUE(store.NormalizeID(name));
  EXPECT_EQ(name, CString(u"Layout1"));
}

TEST_F(IdStore, EntriesAndLockFilesLieBesideEachOther) {
  Store folders(CQVGPMManager::kindFolder, Root());
  // The separator is supplied when the root lacks one, and the blanks around the name are dropped.
  EXPECT_EQ(folders.FullPath(u" Layout1 "), Root() + "/Layout1") << "a root without a trailing separator";
  // A root that already ends in a separator gives no doubled slash.
  Store files(CQVGPMManager::kindFile, Root() + "/", u" lay ");
  EXPECT_EQ(files.FullPath(u"Layout1"), Root() + "/Layout1.lay");
  EXPECT_EQ(files.FullPath(u"a.b"), "<invalid>");

  ASSERT_TRUE(folders.Create(u"Layout1"));
  Record record;
  ASSERT_TRUE(folders.Open(u"Layout1", &record, FALSE));
  // Opening for writing makes Layout1.lck beside the entry, and Close removes it.
  EXPECT_EQ(Names(Root()), (std::set<std::string>{"Layout1", "Layout1.lck"})) << "the writer holds Layout1.lck";
  EXPECT_TRUE(folders.Close(nullptr, &record));
  EXPECT_EQ(Names(Root()), std::set<std::string>{"Layout1"});
}

TEST_F(IdStore, CreateRefusesTakenNamesAndHeldLocks) {
  Store store(CQVGPMManager::kindFile, Root());
  ASSERT_TRUE(store.Create(u"Layout1"));
  EXPECT_TRUE(store.IDExist(u"Layout1"));
  // A newly created file entry exists with no content.
  EXPECT_EQ(ReadAll(Root() + "/Layout1"), "") << "a new entry is empty";
  EXPECT_FALSE(store.Create(u"Layout1"));
  // Names are compared without regard to case.
  EXPECT_FALSE(store.Create(u"layout1")) << "a name that differs only in case is taken";
  EXPECT_FALSE(store.Create(u"bad.name"));

  // While the child holds Layout2's lock, Create and Delete both fail and the entry does not read
  // as existing.
  ChildProcess holder({"hold", Root() + "/Layout2", "2000"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  EXPECT_FALSE(store.Create(u"Layout2")) << "another process holds the entry's lock";
  EXPECT_FALSE(store.Delete(u"Layout2"));
  EXPECT_FALSE(store.IDExist(u"Layout2"));

  CQVGPMManager unknown(3);
  unknown.SetRootDir(Wide(Root()));
  EXPECT_FALSE(unknown.Create(u"x"));
  EXPECT_FALSE(unknown.IDExist(u"Layout1"));
}

TEST_F(IdStore, WritersAreKeptOutAcrossProcessesAndCaseReadersAreNot) {
  Store store(CQVGPMManager::kindFile, Root());
  ASSERT_TRUE(store.Create(u"Layout1"));
  WriteAll(Root() + "/Layout1", "v1");
  ChildProcess holder({"hold", Root() + "/Layout1", "3000"});
  ASSERT_EQ(holder.ReadLine(), "locked");

  Record writer;
  EXPECT_FALSE(store.Open(u"Layout1", &writer, FALSE));
  // Another spelling of the name must meet the same lock the child holds.
  EXPECT_FALSE(store.Open(u"LAYOUT1", &writer, FALSE)) << "another spelling of the entry takes the same lock";
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_TRUE(WorkingCopies().empty()) << "a refused open leaves no working copy";

  Record reader;
  std::string seen;
  reader.onOpen = [&](const std::string& path, BOOL readOnly) {
    seen = ReadAll(path);
    // Returning readOnly makes Open succeed only if the manager really passed TRUE to the hook.
    return readOnly;
  };
  // The reader gets in even while the child holds the writer's lock.
  ASSERT_TRUE(store.Open(u"layout1", &reader, TRUE)) << "readers take no lock";
  EXPECT_EQ(seen, "v1");
  BOOL readOnly = FALSE;
  EXPECT_TRUE(reader.IsOpen(readOnly));
  EXPECT_TRUE(readOnly);
  // A record that is already open cannot be opened again, even for reading.
  EXPECT_FALSE(store.Open(u"Layout1", &reader, TRUE)) << "an open record cannot be opened again";
  EXPECT_TRUE(store.Close(nullptr, &reader));
  EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(IdStore, ClosingAFileEntryReplacesItAndDiscardKeepsIt) {
  Store store(CQVGPMManager::kindFile, Root(), u"lay");
  ASSERT_TRUE(store.Create(u"Layout1"));
  Record record;
  record.onClose = [](const std::string& path, BOOL, BOOL discard) {
    // Writes into the working copy only when not discarding; Close then copies it over the entry.
    if (!discard) WriteAll(path, "edited");
  };
  // A missing file entry cannot be opened, unlike a missing folder entry, which opens empty.
  EXPECT_FALSE(store.Open(u"Missing", &record, FALSE)) << "a file entry that does not exist cannot be opened";
  EXPECT_TRUE(WorkingCopies().empty());

  ASSERT_TRUE(store.Open(u"Layout1", &record, FALSE));
  CString id;
  record.GetID(id);
  EXPECT_EQ(id, CString(u"Layout1"));
  const std::string working = record.WorkingPath();
  EXPECT_TRUE(fs::is_regular_file(working));
  // After Close the working copy is deleted, and the record's ID and working path are cleared.
  EXPECT_TRUE(store.Close(u"Layout1", &record));
  EXPECT_EQ(ReadAll(Root() + "/Layout1.lay"), "edited");
  EXPECT_FALSE(fs::exists(working));
  record.GetID(id);
  EXPECT_TRUE(id.IsEmpty());
  EXPECT_EQ(record.WorkingPath(), "");

  ASSERT_TRUE(store.Open(u"Layout1", &record, FALSE));
  // The hook writes whether or not the close is a discard, so the unchanged "edited" below shows
  // that Discard copies nothing back.
  record.onClose = [](const std::string& path, BOOL, BOOL) { WriteAll(path, "thrown away"); };
  EXPECT_TRUE(store.Discard(u"Layout1", &record));
  EXPECT_EQ(ReadAll(Root() + "/Layout1.lay"), "edited");
  EXPECT_EQ(Names(Root()), std::set<std::string>{"Layout1.lay"});
  EXPECT_TRUE(WorkingCopies().empty());
  EXPECT_FALSE(store.Close(u"Layout1", &record)) << "closing a closed record fails";
  // Two hook calls, one from Close and one from Discard; the refused third Close adds none.
  EXPECT_EQ(record.closes, 2) << "and runs no hook";
}

TEST_F(IdStore, CloseWritesOnlyIntoTheIdThatWasOpened) {
  Store store(CQVGPMManager::kindFile, Root());
  ASSERT_TRUE(store.Create(u"A"));
  ASSERT_TRUE(store.Create(u"B"));
  Record record;
  record.onClose = [](const std::string& path, BOOL, BOOL) { WriteAll(path, "new A"); };
  ASSERT_TRUE(store.Open(u"A", &record, FALSE));
  // The record holds only A's lock, so a close naming B is refused, and A stays open and B empty.
  EXPECT_FALSE(store.Close(u"B", &record)) << "B's entry without B's lock";
  EXPECT_TRUE(record.IsOpen());
  EXPECT_EQ(ReadAll(Root() + "/B"), "");
  // A name that is not a valid ID falls back to the record's own, so A receives the content.
  EXPECT_TRUE(store.Close(u"not.valid", &record)) << "an invalid name stands for the record's own ID";
  EXPECT_EQ(ReadAll(Root() + "/A"), "new A");

  ASSERT_TRUE(store.Open(u"A", &record, FALSE));
  // Trimming and case folding make " a " match the open ID A.
  EXPECT_TRUE(store.Close(u" a ", &record)) << "the same ID in another spelling";
}

TEST_F(IdStore, FailedCopyBackKeepsTheEntry) {
  struct Case {
    int kind;
    const char* what;
  };
  for (const Case& c : {Case{CQVGPMManager::kindFile, "file"}, Case{CQVGPMManager::kindFolder, "folder"}}) {
    const std::string root = Root() + "/" + c.what;
    fs::create_directory(root);
    Store store(c.kind, root);
    ASSERT_TRUE(store.Create(u"Entry")) << c.what;
    const std::string entry = root + "/Entry";
    // A file entry's data is the entry itself; a folder entry's data is a file inside it.
    const std::string data = c.kind == CQVGPMManager::kindFile ? entry : entry + "/data.txt";
    WriteAll(data, "precious");

    Record record;
    // The working copy vanishes before it can be copied back.
    record.onClose = [](const std::string& path, BOOL, BOOL) { fs::remove_all(path); };
    ASSERT_TRUE(store.Open(u"Entry", &record, FALSE)) << c.what;
    // Close fails, yet the entry keeps its data, the record is closed and the lock file is
    // removed.
    EXPECT_FALSE(store.Close(nullptr, &record)) << c.what;
    EXPECT_EQ(ReadAll(data), "precious") << c.what << ": the entry must survive a failed copy back";
    EXPECT_FALSE(record.IsOpen()) << c.what;
    EXPECT_EQ(Names(root), std::set<std::string>{"Entry"}) << c.what << ": lock released, nothing left over";
  }
  EXPECT_TRUE(WorkingCopies().empty());
}

TEST_F(IdStore, ClosingAFolderEntryReplacesItWhole) {
  Store store(CQVGPMManager::kindFolder, Root());
  ASSERT_TRUE(store.Create(u"Layout1"));
  WriteAll(Root() + "/Layout1/keep.txt", "kept");
  WriteAll(Root() + "/Layout1/gone.txt", "removed while editing");
  fs::create_directory(Root() + "/Layout1/sub");
  WriteAll(Root() + "/Layout1/sub/deep.txt", "deep");

  Record record;
  std::set<std::string> seen;
  record.onOpen = [&](const std::string& path, BOOL) {
    seen = Names(path);
    return TRUE;
  };
  // Removing, adding and changing files means Close must replace the folder as a whole, not merge
  // into it.
  record.onClose = [](const std::string& path, BOOL, BOOL) {
    fs::remove(path + "/gone.txt");
    WriteAll(path + "/new.txt", "added");
    WriteAll(path + "/sub/deep.txt", "changed");
  };
  ASSERT_TRUE(store.Open(u"Layout1", &record, FALSE));
  // OnOpen sees exactly the entry's top-level names.
  EXPECT_EQ(seen, (std::set<std::string>{"gone.txt", "keep.txt", "sub"}));
  ASSERT_TRUE(store.Close(nullptr, &record));
  EXPECT_EQ(Names(Root() + "/Layout1"), (std::set<std::string>{"keep.txt", "new.txt", "sub"}))
      << "a file removed from the working copy must not come back";
  EXPECT_EQ(ReadAll(Root() + "/Layout1/sub/deep.txt"), "changed");
  EXPECT_EQ(Names(Root()), std::set<std::string>{"Layout1"}) << "no staging or old folder left beside it";
  EXPECT_TRUE(WorkingCopies().empty());

  Record fresh;
  // A folder entry that does not exist opens as an empty working folder; discarding it creates no
  // entry.
  ASSERT_TRUE(store.Open(u"Never", &fresh, FALSE)) << "a folder entry that does not exist opens empty";
  EXPECT_TRUE(Names(fresh.WorkingPath()).empty());
  EXPECT_TRUE(store.Discard(nullptr, &fresh));
  EXPECT_FALSE(store.IDExist(u"Never"));
}

// A folder entry written back is swapped in and the old one moved aside, then removed: a neighbour
// who put another entry at the aside name right then had that one deleted.
TEST_F(IdStore, WritingBackAFolderEntryDeletesNoFolderButTheOldEntry) {
  Store store(CQVGPMManager::kindFolder, Root());
  ASSERT_TRUE(store.Create(u"Layout1"));
  WriteAll(Root() + "/Layout1/old.txt", "old");
  fs::create_directory(Root() + "/Layout2");
  WriteAll(Root() + "/Layout2/mine.txt", "somebody's own");
  Record record;
  record.onClose = [](const std::string& path, BOOL, BOOL) { WriteAll(path + "/new.txt", "new"); };
  ASSERT_TRUE(store.Open(u"Layout1", &record, FALSE));
  std::string aside;
  {
    // Only Close runs inside the swap's scope, and At() is read before the swap object is
    // destroyed.
    RemovalSwap swap("Layout1.new-", "Layout1.elsewhere", "Layout2");
    ASSERT_TRUE(store.Close(nullptr, &record));
    aside = swap.At();
  }
  ASSERT_FALSE(aside.empty()) << "the old entry was not removed as a tree";
  // The folder built as Layout2, found under the aside name, must keep its file, and
  // Layout1.elsewhere must be left empty.
  EXPECT_EQ(ReadAll(Root() + "/" + aside + "/mine.txt"), "somebody's own") << "the entry swapped in was deleted";
  EXPECT_EQ(Names(Root() + "/Layout1.elsewhere"), std::set<std::string> {}) << "the old entry kept its files";
  EXPECT_EQ(Names(Root() + "/Layout1"), (std::set<std::string> {"new.txt", "old.txt"}));
}

// A folder entry written back on a file system that cannot exchange two names steps aside before
// the new copy takes its name. A writer killed between those renames left the entry only under
// its aside name: no listing showed it ("IDs listed: 0") and a read found nothing. The next access
// puts it back, and a file system without any of renameat2's flags writes back as well.
TEST_F(IdStore, AWriteBackKilledBetweenItsRenamesLeavesTheEntryListed) {
  // Each pass rebuilds the root under one RenameRefusal setting, held by the scope for the whole
  // pass.
  for (RenameRefusal refusal : { RenameRefusal::exchange, RenameRefusal::flags }) {
    const RenameRefusalScope scope(refusal);
    fs::remove_all(Root());
    fs::create_directory(Root());
    Store store(CQVGPMManager::kindFolder, Root(), u"lay");
    ASSERT_TRUE(store.Create(u"Entry1"));
    WriteAll(Root() + "/Entry1.lay/v", "old");
    // Runs an open and close of Entry1, stopped at a rename involving Entry1.lay; kStoppedAtRename
    // reports that the stop happened.
    const int code = RunUntilRename("Entry1.lay", "", [&] {
      Record record;
      record.onClose = [](const std::string& path, BOOL, BOOL) { WriteAll(path + "/v", "new"); };
      if (store.Open(u"Entry1", &record, FALSE)) store.Close(nullptr, &record);
    });
    ASSERT_EQ(code, kStoppedAtRename);
    // When stopped, the entry is not under its own name.
    EXPECT_FALSE(fs::exists(Root() + "/Entry1.lay")) << "killed with the entry aside";

    Store next(CQVGPMManager::kindFolder, Root(), u"lay");
    // A fresh Store's listing counts the entry again, and the old content is back under its name.
    EXPECT_EQ(next.IDList_Refresh(), 1) << "the entry a dead write-back moved aside is listed again";
    EXPECT_EQ(ReadAll(Root() + "/Entry1.lay/v"), "old");
    Record record;
    record.onClose = [](const std::string& path, BOOL, BOOL) { WriteAll(path + "/v", "new"); };
    ASSERT_TRUE(next.Open(u"Entry1", &record, FALSE));
    ASSERT_TRUE(next.Close(nullptr, &record));
    EXPECT_EQ(ReadAll(Root() + "/Entry1.lay/v"), "new");
    // Only Entry1.lay remains, so the stopped writer's aside copy and lock file were both cleared.
    EXPECT_EQ(Names(Root()), std::set<std::string>{"Entry1.lay"}) << "the dead writer's copy and lock are gone";
  }
}

TEST_F(IdStore, FailedOpenHookCleansUp) {
  Store store(CQVGPMManager::kindFolder, Root());
  ASSERT_TRUE(store.Create(u"Layout1"));
  Record record;
  // A hook that refuses makes Open fail; the working copy is then deleted and the lock released.
  record.onOpen = [](const std::string&, BOOL) { return FALSE; };
  EXPECT_FALSE(store.Open(u"Layout1", &record, FALSE));
  EXPECT_FALSE(record.IsOpen());
  EXPECT_TRUE(WorkingCopies().empty());
  EXPECT_EQ(Names(Root()), std::set<std::string>{"Layout1"}) << "the lock is released";
}

TEST_F(IdStore, RecordDestroyedOpenLeavesNothingBehind) {
  Store store(CQVGPMManager::kindFile, Root());
  ASSERT_TRUE(store.Create(u"Layout1"));
  {
    Record record;
    ASSERT_TRUE(store.Open(u"Layout1", &record, FALSE));
    // Exactly one working copy exists while the record is open.
    EXPECT_EQ(WorkingCopies().size(), 1u);
  }
  // Destroying an open record removes both its working copy and its lock file.
  EXPECT_TRUE(WorkingCopies().empty()) << "the working copy goes with the record";
  EXPECT_EQ(Names(Root()), std::set<std::string>{"Layout1"}) << "and so does the lock";
}

TEST_F(IdStore, ListsHoldOnlyNonEmptyIdsSorted) {
  Store store(CQVGPMManager::kindFile, Root());
  // "empty" is created but never written, so the listing below skips it and FindIDs with TRUE
  // includes it, giving 4.
  for (LPCWSTR name : {u"delta", u"alpha", u"empty", u"charlie"}) ASSERT_TRUE(store.Create(name));
  for (const char* name : {"delta", "alpha", "charlie"}) WriteAll(Root() + "/" + name, "data");
  // Strays that are no IDs of this store: lock files, names with an extension, a folder.
  for (const char* name : {"x.lck", "zulu.lck", "foo.txt", "a-b"}) WriteAll(Root() + "/" + name, "data");
  fs::create_directory(Root() + "/folder");

  EXPECT_EQ(store.IDList_Refresh(), 3);
  EXPECT_EQ(store.List(), "alpha charlie delta ");
  CString name;
  // Indexes past the end and below zero both fail.
  EXPECT_FALSE(store.IDList_Get(3, name));
  EXPECT_FALSE(store.IDList_Get(-1, name));
  CDPXStringList all;
  ASSERT_TRUE(store.FindIDs(all, TRUE));
  EXPECT_EQ(all.GetCount(), 4) << "with empty ones";

  // Deleting a name that does not exist succeeds, while deleting an invalid name fails.
  EXPECT_TRUE(store.Delete(u"never"));
  EXPECT_FALSE(store.Delete(u"a-b"));
  EXPECT_TRUE(store.Delete(u"charlie"));
  EXPECT_FALSE(store.IDExist(u"charlie"));
  // DeleteAll removes every ID, the empty one included, and none of the strays.
  EXPECT_TRUE(store.DeleteAll());
  EXPECT_EQ(store.IDList_Refresh(), 0);
  EXPECT_EQ(Names(Root()), (std::set<std::string>{"a-b", "folder", "foo.txt", "x.lck", "zulu.lck"}))
      << "every ID is deleted, empty ones too, and nothing else";

  // The same root read as a folder store with extension lay: "one" stays empty and is not listed,
  // "two" holds a file and is.
  Store folders(CQVGPMManager::kindFolder, Root(), u"lay");
  ASSERT_TRUE(folders.Create(u"one"));
  ASSERT_TRUE(folders.Create(u"two"));
  WriteAll(Root() + "/two.lay/data", "x");
  EXPECT_EQ(folders.IDList_Refresh(), 1);
  EXPECT_EQ(folders.List(), "two ");
}

// A link planted as an entry's lock file used to be followed, and the file it led to emptied.
TEST_F(IdStore, ALinkPlantedAsLockFileRefusesWritersAndLeavesItsTargetAsItWas) {
  WriteAll(m_folder.Native("victim"), "another user's data");
  Store store(CQVGPMManager::kindFile, Root());
  // A link at the lock name makes every step that needs the lock fail: Create, opening for writing
  // and Delete.
  fs::create_symlink(m_folder.Native("victim"), Root() + "/Layout1.lck");
  EXPECT_FALSE(store.Create(u"Layout1"));
  // The entry does not exist yet, because Create failed; it is written only on the next line.
  EXPECT_FALSE(store.IDExist(u"Layout1"));
  WriteAll(Root() + "/Layout1", "v1");
  Record writer;
  EXPECT_FALSE(store.Open(u"Layout1", &writer, FALSE));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_TRUE(WorkingCopies().empty());
  EXPECT_FALSE(store.Delete(u"Layout1"));
  EXPECT_EQ(ReadAll(Root() + "/Layout1"), "v1");
  EXPECT_EQ(ReadAll(m_folder.Native("victim")), "another user's data");
  // The link is left where it was planted.
  EXPECT_TRUE(fs::is_symlink(Root() + "/Layout1.lck"));
}

// An entry of a shared store may be anything its other writers planted: a pipe kept an open for
// reading waiting for ever, and a link put another user's file or folder into the working copy,
// from where closing wrote it into the store.
TEST_F(IdStore, PipesAndLinksPlantedAsEntriesAreNotOpened) {
  struct Case {
    const char* what;
    int kind;
    std::function<void(const TestFolder&, const std::string&)> plant;
  };
  const Case cases[] = {
    { "a pipe as a file entry", CQVGPMManager::kindFile,
      [](const TestFolder&, const std::string& entry) { ASSERT_EQ(::mkfifo(entry.c_str(), 0666), 0); } },
    { "a link to another user's file as a file entry", CQVGPMManager::kindFile,
      [](const TestFolder& f, const std::string& entry) { fs::create_symlink(f.Native("victim/notes"), entry); } },
    { "a pipe inside a folder entry", CQVGPMManager::kindFolder,
      [](const TestFolder&, const std::string& entry) {
        fs::create_directory(entry);
        WriteAll(entry + "/layout.txt", "layout");
        ASSERT_EQ(::mkfifo((entry + "/pipe").c_str(), 0666), 0);
      } },
    { "a link to another user's folder as a folder entry", CQVGPMManager::kindFolder,
      [](const TestFolder& f, const std::string& entry) { fs::create_directory_symlink(f.Native("victim"), entry); } },
    { "a sparse file of 1 GB as a file entry", CQVGPMManager::kindFile,
      [](const TestFolder&, const std::string& entry) {
        WriteAll(entry, "data");
        // Gives the file an apparent size of 1 GiB with almost nothing stored; both opens are
        // expected to refuse it.
        ASSERT_EQ(::truncate(entry.c_str(), off_t(1) << 30), 0);
      } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    fs::remove_all(m_folder.Native("victim"), ignored);
    fs::remove_all(m_folder.Native("tmp"), ignored);
    m_folder.MakeFolder("tmp");
    m_folder.MakeFolder("store");
    m_folder.MakeFolder("victim");
    WriteAll(m_folder.Native("victim/notes"), "the victim's notes");
    c.plant(m_folder, Root() + "/Layout1");
    Store store(c.kind, Root());
    // Only a real folder holding a pipe is expected to open. In every other case both the reader
    // and the writer must be refused, with no working copy left.
    const bool pipeInside = c.kind == CQVGPMManager::kindFolder && !fs::is_symlink(Root() + "/Layout1");
    // Runs in a child with a 10 s limit, so an open stuck on a pipe ends the child instead of the
    // test, and shows up as not finished.
    const ChildOutcome outcome = RunInChild(
        [&] {
          Record reader, writer;
          if (!pipeInside) return !store.Open(u"Layout1", &reader, TRUE) && !store.Open(u"Layout1", &writer, FALSE) && WorkingCopies().empty();
          // The folder's files are copied; the pipe is left out of the working copy.
          if (!store.Open(u"Layout1", &reader, TRUE)) return false;
          bool layout = false, pipe = false;
          // Walks the whole temporary folder: layout.txt must be copied and the pipe left out.
          for (const auto& item : fs::recursive_directory_iterator(m_folder.Native("tmp"))) {
            layout |= item.path().filename() == "layout.txt";
            pipe |= item.path().filename() == "pipe";
          }
          return layout && !pipe;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(outcome.finished) << "the open waited";
    EXPECT_TRUE(outcome.result);
    // The victim's folder and file are unchanged, and the planted entry stays in the store.
    EXPECT_EQ(Names(m_folder.Native("victim")), std::set<std::string> { "notes" });
    EXPECT_EQ(ReadAll(m_folder.Native("victim/notes")), "the victim's notes");
    EXPECT_TRUE(m_folder.Exists("store/Layout1")) << "what was planted is left to its owner";
  }
}

// The entry was checked for a link and then copied by its name: a loop that exchanged the entry
// with a link to a private folder (renameat2 with RENAME_EXCHANGE) won 836 of 1,147 opens, and
// closing copied the victim's files into the shared store. Here a second process exchanges them
// as fast as it can while this one opens and closes the entry: no open ever sees the victim's
// files, and none of them reaches the store.
TEST_F(IdStore, AnEntrySwappedWithALinkWhileItIsOpenedNeverBringsInAPrivateFile) {
  struct Case {
    const char* what;
    int kind;
  };
  for (const Case& c : { Case { "a folder entry", CQVGPMManager::kindFolder }, Case { "a file entry", CQVGPMManager::kindFile } }) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    fs::remove_all(m_folder.Native("victim"), ignored);
    m_folder.MakeFolder("store");
    m_folder.MakeFolder("victim");
    WriteAll(m_folder.Native("victim/secret"), "the victim's secret");
    const bool folder = c.kind == CQVGPMManager::kindFolder;
    if (folder) {
      fs::create_directory(Root() + "/Layout1");
      WriteAll(Root() + "/Layout1/layout.txt", "layout");
    } else {
      WriteAll(Root() + "/Layout1", "layout");
    }
    const std::string target = m_folder.Native(folder ? "victim" : "victim/secret");
    // Starts the second process that keeps exchanging Layout1 with a link to the target;
    // StopSwapping ends it after the loop.
    const pid_t swapper = StartSwapping(Root(), "Layout1", target);
    ASSERT_GT(swapper, 0);
    Store store(c.kind, Root());
    // The race is run until enough opens got through, not for a fixed time: on a loaded machine the
    // swapper wins most calls and three seconds gave as few as 16 opens.
    int opens = 0, wins = 0, calls = 0;
    // Runs until 51 opens got through or 30 s pass; calls counts every attempt, refused or not.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); opens <= 50 && std::chrono::steady_clock::now() < end; ++calls) {
      Record record;
      // Refused opens are expected while the entry is the link, and are simply retried.
      if (!store.Open(u"Layout1", &record, FALSE)) continue;
      ++opens;
      const std::string working = record.WorkingPath();
      // A win is a working copy that holds the victim's data: for a folder entry the secret file,
      // for a file entry its text.
      if (folder ? fs::exists(working + "/secret") : ReadAll(working) == "the victim's secret") ++wins;
      store.Close(u"Layout1", &record);
    }
    StopSwapping(swapper);

    EXPECT_GT(opens, 50);
    EXPECT_EQ(wins, 0) << "of " << opens << " opens";
    EXPECT_EQ(Names(m_folder.Native("victim")), std::set<std::string> { "secret" });
    EXPECT_EQ(ReadAll(m_folder.Native("victim/secret")), "the victim's secret");
    // No regular file left in the store may hold the secret; links are skipped, since the planted
    // link itself points into the victim's folder.
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
      if (entry.is_regular_file() && !entry.is_symlink()) {
        EXPECT_NE(ReadAll(entry.path()), "the victim's secret") << entry.path();
      }
    }
  }
}

// Every operation of the ID store, with each thing a neighbour who may write the shared root can
// plant at each name the operation touches below the root. A copy kept the mode of what it was
// copied from: a set-uid program planted in an entry came back to the store as the victim's own,
// set-uid, for the neighbour to run. Whatever is planted, no operation may bring in, change or
// delete anything of the victim's, make a set-id file, or take more than two seconds or 100 MB.
TEST_F(IdStore, EveryOperationWithEveryPlantAtEveryNameLeavesTheVictimAloneAndMakesNoSetIdFile) {
  using Operation = std::function<bool(Store&, Record&)>;
  const auto open = [](BOOL readOnly) {
    // Builds an operation that opens Layout1 in the given mode; the operations below capture it by
    // value.
    return [readOnly](Store& store, Record& record) { return store.Open(u"Layout1", &record, readOnly) != FALSE; };
  };
  // Nine operations, each reporting whether it succeeded. The results are not checked, because the
  // test judges only side effects, timing and what is handed to OnOpen.
  const std::pair<const char*, Operation> operations[] = {
    { "IDExist", [](Store& store, Record&) { return store.IDExist(u"Layout1") != FALSE; } },
    { "IDList_Refresh", [](Store& store, Record&) { return store.IDList_Refresh() > 0; } },
    { "FindIDs with empty ones", [](Store& store, Record&) {
        CDPXStringList list;
        return store.FindIDs(list, TRUE) != FALSE;
      } },
    { "Create", [](Store& store, Record&) { return store.Create(u"Layout1") != FALSE; } },
    { "Delete", [](Store& store, Record&) { return store.Delete(u"Layout1") != FALSE; } },
    { "DeleteAll", [](Store& store, Record&) { return store.DeleteAll() != FALSE; } },
    { "Open for reading, then Close", [=](Store& store, Record& record) { return open(TRUE)(store, record) && store.Close(nullptr, &record); } },
    { "Open for writing, then Close", [=](Store& store, Record& record) { return open(FALSE)(store, record) && store.Close(nullptr, &record); } },
    { "Open for writing, then Discard", [=](Store& store, Record& record) { return open(FALSE)(store, record) && store.Discard(nullptr, &record); } },
  };
  struct Kind {
    int kind;
    std::vector<std::string> names;  // below the root, the entry's lock file among them
  };
  // A file entry has only itself and its lock file as names; a folder entry adds the files and the
  // subfolder inside it.
  const Kind kinds[] = {
    { CQVGPMManager::kindFile, { "Layout1", "Layout1.lck" } },
    { CQVGPMManager::kindFolder, { "Layout1", "Layout1.lck", "Layout1/data", "Layout1/sub", "Layout1/sub/deep" } },
  };
  for (const Kind& kind : kinds) {
    for (const std::string& name : kind.names) {
      for (Plant plant : EveryPlant()) {
        for (const auto& [operation, run] : operations) {
          const std::string what = std::string(kind.kind == CQVGPMManager::kindFile ? "file entry: " : "folder entry: ") + operation + " with " +
                                   PlantName(plant) + " at " + name;
          SCOPED_TRACE(what);
          std::error_code ignored;
          // Each combination of kind, name, plant and operation starts from a freshly built store
          // and temporary folder.
          fs::remove_all(Root(), ignored);
          fs::remove_all(m_folder.Native("tmp"), ignored);
          m_folder.MakeFolder("tmp");
          m_folder.MakeFolder("store");
          if (kind.kind == CQVGPMManager::kindFile) {
            WriteAll(Root() + "/Layout1", "layout data");
          } else {
            m_folder.MakeFolder("store/Layout1/sub");
            WriteAll(Root() + "/Layout1/data", "layout data");
            WriteAll(Root() + "/Layout1/sub/deep", "deep data");
          }
          const VictimHome victim(m_folder);
          const std::string planted = "store/" + name;
          ASSERT_TRUE(PlantAt(m_folder, planted, plant, victim));
          // The plant's identity and the victim's snapshot are both taken before the run, and both
          // are handed to the final check.
          const auto plantIdentity = PlantIdentity(m_folder, planted);
          const auto before = victim.Snapshot();

          Store store(kind.kind, Root());
          const ChildOutcome outcome = RunInChild(
              [&] {
                Record record;
                // What the caller is handed: the working copy, looked at while it is open.
                bool handedBad = false;
                // Looks at the temporary folder while the working copy exists; a set-id file or
                // the victim's secret there marks the run as bad.
                record.onOpen = [&](const std::string&, BOOL) {
                  bool secret = false;
                  handedBad = !SetIdFilesUnder(m_folder, "tmp", "", &secret).empty() || secret;
                  return TRUE;
                };
                run(store, record);
                return !handedBad;
              },
              std::chrono::seconds(2));
          EXPECT_TRUE(outcome.finished) << "it took longer than two seconds";
          EXPECT_TRUE(outcome.result) << "the working copy held a set-id file or the victim's secret";
          EXPECT_LT(outcome.grownKilobytes, 100 * 1024);
          ExpectTheVictimLeftAlone(m_folder, victim, before, "store", planted, plantIdentity, "tmp");
          // Stops at the first failing combination rather than repeating it across the whole
          // matrix.
          if (HasFailure()) return;
        }
      }
    }
  }
}

// A folder entry of 21 sparse files of 16 MB each, every file within its bound, was written out in
// full (336 MB of zeros) by a read-only open. A folder entry's copy is bounded as a whole, in bytes
// (a file counted at its size, holes included) and in names. A file with holes within the bounds
// was refused, so that an entry restored or copied with holes could not be opened: it is copied,
// its holes kept.
TEST_F(IdStore, AFolderEntryIsCopiedOnlyWithinItsTotalBoundsHolesCounted) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> fill;
    bool opens;
  };
  const auto sparse = [](const std::string& path, off_t size) {
    WriteAll(path, "x");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
  };
  const Case cases[] = {
    { "21 sparse files of 16 MB", [&](const std::string& entry) {
        // 21 × 16 MiB = 336 MiB of apparent size; under the default bounds the open must be
        // refused.
        for (int i = 0; i < 21; ++i) sparse(entry + "/f" + std::to_string(i), off_t(16) << 20);
      }, false },
    { "one sparse file of 1 MB", [&](const std::string& entry) { sparse(entry + "/f", off_t(1) << 20); }, true },
    { "files of 600 KB, 2.4 MB in all", [](const std::string& entry) {
        // 4 × 600 KiB = 2,457,600 bytes, above the 1,572,864-byte bound, so the open is refused.
        for (int i = 0; i < 4; ++i) WriteAll(entry + "/f" + std::to_string(i), std::string(600 << 10, 'a'));
      }, false },
    { "a tree of 51 names", [](const std::string& entry) {
        fs::create_directory(entry + "/sub");
        // sub plus 50 files makes 51 names, one more than the 50 allowed.
        for (int i = 0; i < 50; ++i) WriteAll(entry + "/sub/f" + std::to_string(i), "a");
      }, false },
    { "files of 600 KB, 1.2 MB in all, in a tree of 50 names", [](const std::string& entry) {
        fs::create_directory(entry + "/sub");
        WriteAll(entry + "/f", std::string(600 << 10, 'a'));
        WriteAll(entry + "/sub/f", std::string(600 << 10, 'b'));
        // f, sub, sub/f and 47 more names make exactly 50, and 2 × 600 KiB = 1,228,800 bytes fits
        // the bound, so the open succeeds.
        for (int i = 0; i < 47; ++i) WriteAll(entry + "/sub/g" + std::to_string(i), "a");
      }, true },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove_all(Root(), ignored);
    m_folder.MakeFolder("store/Layout1");
    c.fill(Root() + "/Layout1");
    Store store(CQVGPMManager::kindFolder, Root());
    // Every case but the 16 MB one sets the bounds 3u << 19 = 1,572,864 bytes (1.5 MiB) and 50
    // names.
    if (std::string(c.what).find("16 MB") == std::string::npos) store.SetMostEntryTotal(3u << 19, 50);
    const ChildOutcome outcome = RunInChild(
        [&] {
          Record record;
          if (!store.Open(u"Layout1", &record, TRUE)) return false;
          ULONGLONG bytes = 0;
          // file_size counts a file's apparent size, holes included, so the 1 MiB sparse copy
          // counts in full against the 1.5 MiB bound.
          for (const auto& item : fs::recursive_directory_iterator(record.WorkingPath())) bytes += item.is_regular_file() ? item.file_size() : 0;
          return store.Close(nullptr, &record) && bytes <= (3u << 19);
        },
        std::chrono::seconds(2));
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.result, c.opens);
    // A refused copy must leave no partial working copy behind.
    EXPECT_TRUE(WorkingCopies().empty()) << "a refused copy leaves nothing behind";
  }
}

// A working copy is the caller's alone, and what goes back is the store's: a copy never takes the
// mode of what it was copied from.
TEST_F(IdStore, CopiesTakeTheModesOfWhereTheyAreMadeNeverTheirSources) {
  // A known umask gives predictable modes in the store (0666 & ~022 = 0644, 0777 & ~022 = 0755);
  // it is restored at the end.
  const mode_t mask = ::umask(022);
  Store store(CQVGPMManager::kindFolder, Root());
  m_folder.MakeFolder("store/Layout1/sub");
  WriteAll(Root() + "/Layout1/tool", "#!/bin/sh\nid\n");
  ::chmod((Root() + "/Layout1/tool").c_str(), 06755);
  ::chmod((Root() + "/Layout1/sub").c_str(), 03777);
  const auto mode = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  Record record;
  std::string working;
  record.onOpen = [&](const std::string& path, BOOL) {
    working = path;
    // Working files get 0600 and working folders 0700, whatever the source's mode.
    EXPECT_EQ(mode(path + "/tool"), 0600u) << "a working file";
    EXPECT_EQ(mode(path + "/sub"), 0700u) << "a working folder";
    return TRUE;
  };
  ASSERT_TRUE(store.Open(u"Layout1", &record, FALSE));
  ::chmod((working + "/tool").c_str(), 06777);
  ASSERT_TRUE(store.Close(nullptr, &record));
  EXPECT_EQ(mode(Root() + "/Layout1/tool"), 0644u) << "a file back in the store";
  EXPECT_EQ(mode(Root() + "/Layout1/sub"), 0755u) << "a folder back in the store";
  EXPECT_EQ(ReadAll(Root() + "/Layout1/tool"), "#!/bin/sh\nid\n");

  Store files(CQVGPMManager::kindFile, Root() + "/files");
  fs::create_directory(Root() + "/files");
  WriteAll(Root() + "/files/Entry", "entry");
  ::chmod((Root() + "/files/Entry").c_str(), 04755);
  Record file;
  file.onOpen = [&](const std::string& path, BOOL) {
    EXPECT_EQ(mode(path), 0600u) << "a working file";
    return TRUE;
  };
  ASSERT_TRUE(files.Open(u"Entry", &file, FALSE));
  ASSERT_TRUE(files.Close(nullptr, &file));
  EXPECT_EQ(mode(Root() + "/files/Entry"), 0644u) << "a file entry back in the store";
  ::umask(mask);
}
