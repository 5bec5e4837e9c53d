#include "platform/core/CAtomicFile.h"
#include "foundation/util/tests/InChild.h"
#include "platform/core/beneath.h"
#include "platform/core/fileapi.h"
#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>

namespace {

// Writes `text` through `file`; FALSE when a write throws.
BOOL WriteAll(CFile& file, const std::string& text) {
  try {
    file.Write(text.data(), static_cast<UINT>(text.size()));
    return TRUE;
  } catch (CFileException* e) {
    e->Delete();
    return FALSE;
  }
}

}  // namespace

TEST(CAtomicFile, CommitReplacesTheTargetWhole) {
  TestFolder folder;
  folder.Write("settings.dps", "old settings");
  CAtomicFile file;
  ASSERT_TRUE(file.Open(folder.Wide("settings.dps")));
  EXPECT_EQ(file.GetFilePath(), folder.Wide("settings.dps"));
  ASSERT_TRUE(WriteAll(file, "new"));
  EXPECT_EQ(folder.Read("settings.dps"), "old settings");  // readers see the old file until the commit
  EXPECT_EQ(folder.Names().size(), 2u);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(folder.Read("settings.dps"), "new");
  EXPECT_EQ(folder.Names(), std::set<std::string>({"settings.dps"}));
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
}

TEST(CAtomicFile, WithoutCommitOnlyTheTemporaryFileGoes) {
  struct Case {
    const char* what;
    void (*finish)(CAtomicFile&);
  };
  const Case cases[] = {
      {"Abort", [](CAtomicFile& file) { file.Abort(); }},
      {"destruction", [](CAtomicFile&) {}},
      {"Open again", [](CAtomicFile& file) { file.Open(nullptr); }},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    folder.Write("index.dat", "old index");
    {
      CAtomicFile file;
      ASSERT_TRUE(file.Open(folder.Wide("index.dat")));
      WriteAll(file, "half a new ind");
      c.finish(file);
    }
    EXPECT_EQ(folder.Read("index.dat"), "old index") << c.what;
    EXPECT_EQ(folder.Names(), std::set<std::string>({"index.dat"})) << c.what;
  }
}

TEST(CAtomicFile, AFailedWriteFailsTheCommitAndKeepsTheOldFile) {
  TestFolder folder;
  folder.Write("store.bin", "old store");
  CAtomicFile file;
  ASSERT_TRUE(file.Open(folder.Wide("store.bin")));
  {
    FileSizeLimit limit(4);
    EXPECT_FALSE(WriteAll(file, "more than four bytes"));
  }
  CFileException error;
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_EQ(error.m_cause, CFileException::diskFull);
  EXPECT_EQ(error.m_lOsError, EFBIG);
  EXPECT_EQ(error.m_strFileName, folder.Wide("store.bin"));
  EXPECT_EQ(folder.Read("store.bin"), "old store");
  EXPECT_EQ(folder.Names(), std::set<std::string>({"store.bin"}));
}

TEST(CAtomicFile, AFailedRenameFailsTheCommit) {
  TestFolder folder;
  folder.MakeFolder("target");
  folder.Write("target/keep", "kept");
  CAtomicFile file;
  ASSERT_TRUE(file.Open(folder.Wide("target")));
  WriteAll(file, "data");
  CFileException error;
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_NE(error.m_lOsError, 0);
  EXPECT_EQ(folder.Read("target/keep"), "kept");
  EXPECT_EQ(folder.Names(), std::set<std::string>({"target"}));
}

TEST(CAtomicFile, CloseCommitsAndThrowsWhenItCannot) {
  TestFolder folder;
  folder.Write("a", "old a");
  {
    CAtomicFile file;
    ASSERT_TRUE(file.Open(folder.Wide("a")));
    WriteAll(file, "new a");
    CFile& plain = file;  // code written for a CFile
    plain.Close();
  }
  EXPECT_EQ(folder.Read("a"), "new a");

  CAtomicFile file;
  ASSERT_TRUE(file.Open(folder.Wide("a")));
  {
    FileSizeLimit limit(2);
    WriteAll(file, "too long");
  }
  bool thrown = false;
  try {
    file.Close();
  } catch (CFileException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(folder.Read("a"), "new a");
  EXPECT_EQ(folder.Names(), std::set<std::string>({"a"}));
}

TEST(CAtomicFile, TargetsAreResolvedAndKeepTheirPermissions) {
  TestFolder folder;
  folder.Write("Profile.DPS", "old");
  ::chmod(folder.Native("Profile.DPS").c_str(), 0600);
  CAtomicFile file;
  ASSERT_TRUE(file.Open(folder.Wide("profile.dps")));
  WriteAll(file, "new");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(folder.Names(), std::set<std::string>({"Profile.DPS"}));
  EXPECT_EQ(folder.Read("Profile.DPS"), "new");
  struct stat st;
  ::stat(folder.Native("Profile.DPS").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The new file took the mode of whatever the target named, through a link too: a link to a
// set-uid program made the written file set-uid, and one to a private file made it private to
// whoever chose the link's target. Only the caller's own file passes on its permissions, without
// a set-uid, set-gid or sticky bit; a link is replaced and its target left as it was.
TEST(CAtomicFile, TheNewFileTakesNoRightsFromALinkNorASetIdBit) {
  const mode_t mask = ::umask(022);
  struct Case {
    const char* what;
    bool link;
    mode_t mode;  // of the target, or of what the link leads to
    mode_t made;
  };
  const Case cases[] = {
    { "a set-uid file", false, 06755, 0755 },
    { "a sticky private file", false, 01600, 0600 },
    { "a link to a set-uid file", true, 06755, 0644 },
    { "a link to a private file", true, 0600, 0644 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const std::string target = c.link ? "elsewhere" : "data";
    folder.Write(target, "old");
    ASSERT_EQ(::chmod(folder.Native(target).c_str(), c.mode), 0);
    if (c.link) {
      ASSERT_EQ(::symlink(folder.Native(target).c_str(), folder.Native("data").c_str()), 0);
    }
    CAtomicFile file;
    ASSERT_TRUE(file.Open(folder.Wide("data")));
    WriteAll(file, "new");
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(::lstat(folder.Native("data").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.made);
    EXPECT_EQ(folder.Read("data"), "new");
    if (c.link) {
      EXPECT_EQ(folder.Read("elsewhere"), "old");
      ASSERT_EQ(::stat(folder.Native("elsewhere").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
  }
  ::umask(mask);
}

// A read-only file is not replaced: Open fails with "access denied" and leaves it alone.
TEST(CAtomicFile, AReadOnlyTargetIsRefused) {
  TestFolder folder;
  folder.Write("locked.dps", "kept");
  ::chmod(folder.Native("locked.dps").c_str(), 0444);
  CAtomicFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(folder.Wide("locked.dps"), CFile::modeWrite, &error));
  EXPECT_EQ(error.m_lOsError, EACCES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(folder.Read("locked.dps"), "kept");
  EXPECT_EQ(folder.Names(), std::set<std::string>({"locked.dps"}));
}

// Temporary files that killed writers of a target left behind go with the next replacement of
// that target; those of a writer still at work, and those of other targets, stay.
TEST(CAtomicFile, LeftoversOfKilledWritersAreRemovedByTheNextWriter) {
  TestFolder folder;
  folder.Write("index.dat", "old");
  folder.Write(".index.dat.0000BEEF.tmp", "left by a killed writer");
  folder.Write(".index.dat.notmine.tmp", "not a temporary name");
  folder.Write(".other.dat.0000BEEF.tmp", "another target's");
  CAtomicFile working;
  ASSERT_TRUE(working.Open(folder.Wide("index.dat")));
  CAtomicFile next;
  ASSERT_TRUE(next.Open(folder.Wide("index.dat")));
  ASSERT_TRUE(WriteAll(next, "new"));
  ASSERT_TRUE(next.Commit());
  EXPECT_EQ(folder.Read("index.dat"), "new");
  const std::set<std::string> names = folder.Names();
  EXPECT_EQ(names.count(".index.dat.0000BEEF.tmp"), 0u);
  EXPECT_EQ(names.count(".index.dat.notmine.tmp"), 1u);
  EXPECT_EQ(names.count(".other.dat.0000BEEF.tmp"), 1u);
  EXPECT_EQ(names.size(), 4u) << "the working writer's file stays";
  ASSERT_TRUE(WriteAll(working, "newer"));
  EXPECT_TRUE(working.Commit());
  EXPECT_EQ(folder.Read("index.dat"), "newer");
}

// A writer of many files in one folder clears the leftovers of every target there; a writer still
// at work keeps its file, and names of another form stay.
TEST(CAtomicFile, AFoldersLeftoversOfAnyTargetAreRemovedOnRequest) {
  TestFolder folder;
  for (const char* name : { ".a.tif.0000BEEF.tmp", ".b.remarks.1234abcd.tmp", ".b.thumb.FFFFFFFF.tmp" })
    folder.Write(name, "left by a killed writer");
  const std::set<std::string> kept { "a.tif", ".a.tif.notmine1.tmp", "..0000BEEF.tmp", ".x.0000BEEF.tmp.keep", "a.tif.0000BEEF.tmp" };
  for (const std::string& name : kept) folder.Write(name, "not a temporary name");
  CAtomicFile working;
  ASSERT_TRUE(working.Open(folder.Wide("c.thumb")));
  CAtomicFile::RemoveLeftovers(folder.Wide(""));
  std::set<std::string> expected = kept;
  expected.insert(working.TemporaryPath().substr(working.TemporaryPath().rfind('/') + 1));
  EXPECT_EQ(folder.Names(), expected);
}

// A pipe under a name that looks like a killed writer's leftover kept every replacement in its
// folder waiting for ever: the clean-up opened each candidate to test its lock. Each way in, with a
// pipe, a link or a folder at a leftover's name of the target and of any file: the call ends
// within two seconds and writes, what was planted stays as it was, and a true leftover beside it
// still goes.
TEST(CAtomicFile, WhatIsPlantedAtALeftoversNameNeitherStopsAWriteNorGoes) {
  struct Writer {
    const char* what;
    std::function<bool(const TestFolder&)> write;
    bool writes { true };  // whether it replaces "data"
  };
  const Writer writers[] = {
    { "Open", [](const TestFolder& f) { CAtomicFile file;
        return file.Open(f.Wide("data")) && WriteAll(file, "new") && file.Commit(); } },
    { "OpenAt", [](const TestFolder& f) { CAtomicFile file;
        const beneath::Descriptor folder(beneath::OpenFolder(f.Native()));
        return file.OpenAt(folder.Get(), "data") && WriteAll(file, "new") && file.Commit(); } },
    { "CopyFileW", [](const TestFolder& f) { return CopyFileW(f.Wide("source"), f.Wide("data"), FALSE) != FALSE; } },
    { "RemoveLeftovers", [](const TestFolder& f) { CAtomicFile::RemoveLeftovers(f.Wide());
        return true; }, false },
  };
  const char* const names[] = { ".data.0000BEEF.tmp", ".other.0000BEEF.tmp" };
  const Plant plants[] = { Plant::Fifo, Plant::LinkToFile, Plant::LinkToFolder, Plant::Folder };
  for (const Writer& writer : writers) {
    for (const char* name : names) {
      for (Plant plant : plants) {
        SCOPED_TRACE(std::string(writer.what) + " with " + PlantName(plant) + " at " + name);
        TestFolder folder;
        const VictimHome victim(folder);
        folder.Write("data", "old");
        folder.Write("source", "new");
        folder.Write(".data.0000CAFE.tmp", "left by a killed writer");
        ASSERT_TRUE(PlantAt(folder, name, plant, victim));
        const auto planted = PlantIdentity(folder, name);
        const auto before = victim.Snapshot();
        const ChildOutcome outcome = RunInChild([&] { return writer.write(folder); }, std::chrono::seconds(2));
        EXPECT_TRUE(outcome.finished) << "the call waited";
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(folder.Read("data"), writer.writes ? "new" : "old");
        EXPECT_EQ(PlantIdentity(folder, name), planted) << "what was planted was removed or replaced";
        EXPECT_FALSE(folder.Exists(".data.0000CAFE.tmp")) << "the killed writer's file stayed";
        EXPECT_EQ(victim.Snapshot(), before);
      }
    }
  }
}

TEST(CAtomicFile, OpenFailsInAMissingFolder) {
  TestFolder folder;
  CAtomicFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(folder.Wide("missing/file"), CFile::modeWrite, &error));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(error.m_lOsError, ENOENT);
  EXPECT_FALSE(file.Commit());
  EXPECT_TRUE(folder.Names().empty());
}
