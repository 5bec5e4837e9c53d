#include "foundation/util/DPXReplaceWhole.h"

#include "platform/core/beneath.h"
#include "platform/core/tests/RenameRefusal.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

const char* NameOf(RenameRefusal refusal) {
  switch (refusal) {
    case RenameRefusal::none: return "renameat2 with its flags";
    case RenameRefusal::exchange: return "no exchange";
    case RenameRefusal::flags: return "no flags";
  }
  return "";
}

// Replaces the folder "E" in the test folder by a new one holding "v" = `text`, as a store's save
// does: the new folder built beside it, then put in its place.
BOOL Replace(const TestFolder& folder, const std::string& text) {
  const beneath::Descriptor root(beneath::OpenFolder(folder.Native()));
  std::string built;
  const beneath::Descriptor made(DPXMakeReplacementFolder(root.Get(), "E", built));
  if (!made || !beneath::ReplaceAt(made.Get(), "v", text)) return FALSE;
  const beneath::Descriptor old(beneath::OpenFolderAt(root.Get(), "E"));
  return DPXReplaceWholeAt(root.Get(), built, made.Get(), "E", old.Get());
}

void Recover(const TestFolder& folder) {
  const beneath::Descriptor root(beneath::OpenFolder(folder.Native()));
  ASSERT_TRUE(DPXRecoverReplacements(root.Get(), DPXStoreFolder::ids));
}

}  // namespace

// Network file systems refuse renameat2's flags (NFS) or its exchange alone (CIFS): a save must
// still put its folder in place, the first time and over the one that was there.
TEST(DPXReplaceWhole, ReplacesWholeWhateverRenamesTheFileSystemRefuses) {
  for (RenameRefusal refusal : { RenameRefusal::none, RenameRefusal::exchange, RenameRefusal::flags }) {
    for (bool again : { false, true }) {
      TestFolder folder;
      if (again) {
        folder.MakeFolder("E");
        folder.Write("E/v", "old");
        folder.Write("E/stale", "x");
      }
      const RenameRefusalScope scope(refusal);
      EXPECT_TRUE(Replace(folder, "new")) << NameOf(refusal) << (again ? ", again" : ", first");
      EXPECT_EQ(folder.Read("E/v"), "new") << NameOf(refusal);
      EXPECT_EQ(folder.Names("E"), std::set<std::string> { "v" }) << NameOf(refusal);
      EXPECT_EQ(folder.Names(), std::set<std::string> { "E" }) << NameOf(refusal) << ": nothing left beside it";
    }
  }
}

// Without an exchange the entry steps aside before the copy takes its name. A station killed in
// between left the entry only under its aside name, listed by nobody; the next access under the
// store's lock puts it back. Killed after the copy took the name, the new entry stays and the old
// one goes.
TEST(DPXReplaceWhole, AReplacementKilledBetweenItsRenamesLeavesTheOldEntryOrTheNew) {
  struct Case {
    RenameRefusal refusal;
    const char* from;  // the rename the station is killed after
    const char* to;
    const char* kept;
  };
  const Case cases[] = {
      { RenameRefusal::exchange, "E", "", "old" },
      { RenameRefusal::flags, "E", "", "old" },
      { RenameRefusal::exchange, "", "E", "new" },
      { RenameRefusal::flags, "", "E", "new" },
  };
  for (const Case& c : cases) {
    const std::string what = std::string(NameOf(c.refusal)) + ", killed after the rename " + (*c.from ? "of E" : "to E");
    TestFolder folder;
    folder.MakeFolder("E");
    folder.Write("E/v", "old");
    const RenameRefusalScope scope(c.refusal);
    ASSERT_EQ(RunUntilRename(c.from, c.to, [&] { Replace(folder, "new"); }), kStoppedAtRename) << what;
    EXPECT_EQ(folder.Names().size(), 2u) << what << ": the dead save's copy and aside";
    Recover(folder);
    EXPECT_EQ(folder.Read("E/v"), c.kept) << what;
    EXPECT_EQ(folder.Names(), std::set<std::string> { "E" }) << what;
  }
}

// What dead replacements leave, each case as a station killed at another instant (or an earlier
// version) leaves it, and what a recovery makes of it.
TEST(DPXReplaceWhole, RecoveryRestoresAnAsideAndRemovesOnlyLeftovers) {
  struct Case {
    const char* what;
    std::set<std::string> folders;  // each with "v" holding its own name
    std::set<std::string> files;
    const char* entryHolds;          // "" for no entry
    std::set<std::string> after;
  };
  const Case cases[] = {
      { "an unfinished first copy never takes the name", { "E.new-12-0" }, {}, "", {} },
      { "copies beside the entry go", { "E", "E.new-12-0", "E.new-0a1b2c3d" }, {}, "E", { "E" } },
      { "an aside left after the copy took the name goes", { "E", "E.old-12-1" }, {}, "E", { "E" } },
      { "an earlier version's aside comes back", { ".E.12.140.old", ".E.12.140.new" }, {}, ".E.12.140.old", { "E" } },
      { "a dead writer's temporary file goes", { "E" }, { ".E.12.3.tmp" }, "E", { "E" } },
      { "names of no replacement stay", { "E", "E.new", "E.old-x", "F.lck" }, { "E.lck", ".E.3.tmp", ".F.tmp" }, "E",
        { "E", "E.new", "E.old-x", "F.lck", "E.lck", ".E.3.tmp", ".F.tmp" } },
  };
  for (const Case& c : cases) {
    TestFolder folder;
    for (const std::string& name : c.folders) {
      folder.MakeFolder(name);
      folder.Write(name + "/v", name);
    }
    for (const std::string& name : c.files) folder.Write(name, "x");
    Recover(folder);
    EXPECT_EQ(folder.Names(), c.after) << c.what;
    if (*c.entryHolds) {
      EXPECT_EQ(folder.Read("E/v"), c.entryHolds) << c.what;
    }
  }
}

// Of two asides with no entry (a recovery that could not run between two dead saves) the one moved
// aside last is the entry as it was last; a link or a pipe at a leftover's name is nobody's
// leftover and is neither followed nor removed.
TEST(DPXReplaceWhole, RecoveryTakesTheLastAsideAndLeavesLinksAndPipes) {
  TestFolder folder;
  folder.MakeFolder("E.old-1-1");
  folder.Write("E.old-1-1/v", "earlier");
  folder.MakeFolder("private");
  folder.Write("private/v", "private");
  std::filesystem::create_directory_symlink(folder.Native("private"), folder.Native("E.new-1-2"));
  ASSERT_EQ(::mkfifo(folder.Native(".E.1.3.tmp").c_str(), 0600), 0);
  // The later aside is moved there after the first one, as a save does: moved again until the
  // clock the file system stamps changes with has moved on.
  folder.MakeFolder("E.old-1-4");
  folder.Write("E.old-1-4/v", "later");
  struct stat earlier {}, later {};
  ASSERT_EQ(::stat(folder.Native("E.old-1-1").c_str(), &earlier), 0);
  do {
    ASSERT_EQ(::rename(folder.Native("E.old-1-4").c_str(), folder.Native("moving").c_str()), 0);
    ASSERT_EQ(::rename(folder.Native("moving").c_str(), folder.Native("E.old-1-4").c_str()), 0);
    ASSERT_EQ(::stat(folder.Native("E.old-1-4").c_str(), &later), 0);
  } while (later.st_ctim.tv_sec == earlier.st_ctim.tv_sec && later.st_ctim.tv_nsec == earlier.st_ctim.tv_nsec);
  Recover(folder);
  EXPECT_EQ(folder.Read("E/v"), "later");
  EXPECT_EQ(folder.Names(), (std::set<std::string> { "E", "E.new-1-2", ".E.1.3.tmp", "private" }));
  EXPECT_EQ(folder.Read("private/v"), "private");
}

TEST(DPXReplaceWhole, LeftoversAreToldByTheirNames) {
  struct Case {
    const char* name;
    DPXReplacementLeftover kind;
    const char* entry;
  };
  const Case cases[] = {
      { "Letters.new-1234-5", DPXReplacementLeftover::copy, "Letters" },
      { "Letters.old-0a1b2c3d", DPXReplacementLeftover::aside, "Letters" },
      { "Layout1.lay.old-7-0", DPXReplacementLeftover::aside, "Layout1.lay" },
      { ".Layout1.lay.12.3.tmp", DPXReplacementLeftover::temporary, "Layout1.lay" },
      { ".Entry1.4242.139872.old", DPXReplacementLeftover::aside, "Entry1" },
      { ".Entry1.4242.139872.new", DPXReplacementLeftover::copy, "Entry1" },
      { ".00000001.tif.12.3.tmp", DPXReplacementLeftover::temporary, "00000001.tif" },
      { ".00000001.tif.0badcafe.tmp", DPXReplacementLeftover::none, "" },
      { "Letters.new-", DPXReplacementLeftover::none, "" },
      { ".new-12-3", DPXReplacementLeftover::none, "" },
      { "Letters.new-12x", DPXReplacementLeftover::none, "" },
      { "Tax.old-2024", DPXReplacementLeftover::none, "" },
      { "Tax.old-2024-", DPXReplacementLeftover::none, "" },
      { "..12.3.tmp", DPXReplacementLeftover::none, "" },
      { "Entry1.lck", DPXReplacementLeftover::none, "" },
      { ".store.lck", DPXReplacementLeftover::none, "" },
  };
  for (const Case& c : cases) {
    std::string entry;
    EXPECT_EQ(DPXReplacementLeftoverOf(c.name, entry), c.kind) << c.name;
    if (c.kind != DPXReplacementLeftover::none) {
      EXPECT_EQ(entry, c.entry) << c.name;
    }
  }
}
