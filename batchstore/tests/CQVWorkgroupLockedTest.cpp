// A change of the workgroup's users, groups, feature rights or page setups that cannot get its
// store's lock changes nothing, on disk as in the lists held, and says so with the lock's error.
// The lock is kept from them here by a pipe at the lock file's name, which is refused at once
// (another station holding it is refused the same way, after the wait).

#include "batchstore/pagesetup/CQVPageSetup.h"
#include "batchstore/users/CQVFeatureManager.h"
#include "TestFeatures.h"
#include "batchstore/users/CQVGroupManager.h"
#include "batchstore/users/CQVUserManager.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// The users, groups, rights and page setups of a workgroup, and the managers that hold them.
struct Stores {
  explicit Stores(const TestFolder& folder, const std::string& groupsFolder) {
    for (const char* user : { "anna", "bob" }) {
      folder.MakeFolder(std::string("Users/") + user);
      folder.Write(std::string("Users/") + user + "/user.info", "[User]\r\nDescription = clerk\r\n");
    }
    folder.MakeFolder(groupsFolder);
    folder.Write(groupsFolder + "/groups.dps", "[Scan]\r\nDescription = scanning\r\nanna\r\nbob\r\n");
    folder.Write(groupsFolder + "/features.info", "[Export]\r\nUser = anna\r\nGroup = Scan\r\n\r\n");
    folder.MakeFolder("Page Setup");
    folder.Write("Page Setup/Std.pagesetup", "[Title]\r\nTitle = STD\r\n");
    folder.Write("Page Setup/Std.data", "settings");
    folder.Write("Page Setup/Wide.pagesetup", "[Title]\r\nTitle = WIDE\r\n");
    groups.SetFilename(folder.Wide(groupsFolder + "/groups.dps"));
    users.SetGroupManager(&groups);
    users.SetUsersPath(folder.Wide("Users"));
    features = std::make_unique<TestFeatures>(folder.Wide(groupsFolder + "/features.info"));
    features->Load();
    setups.SetRootDir(folder.Wide("Page Setup"));
  }

  // What the managers hold.
  std::string Held() {
    std::string held;
    for (int i = 0; i < users.GetUserCount(); ++i) {
      CString name;
      users.GetUserName(i, name);
      held += "user " + name.ToUtf8() + "\n";
    }
    for (int i = 0; i < groups.GetGroupCount(); ++i) {
      CString name;
      groups.GetGroupName(i, name);
      held += "group " + name.ToUtf8() + (groups.FindUserInGroup(u"anna", name) ? " with anna\n" : "\n");
    }
    for (int i = 0; i < setups.GetPageSetupCount(); ++i) {
      CString id;
      setups.GetPageSetupID(i, id);
      held += "page setup " + id.ToUtf8() + "\n";
    }
    return held;
  }

  CQVGroupManager groups;
  CQVUserManager users;
  std::unique_ptr<TestFeatures> features;
  CQVPageSetup setups;
};

// Every name below the folder with its bytes (a file's) or its kind.
std::map<std::string, std::string> OnDisk(const TestFolder& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Native())) {
    const std::string name = std::filesystem::relative(entry.path(), folder.Native()).string();
    seen[name] = entry.is_regular_file() ? folder.Read(name) : entry.is_directory() ? "folder" : "other";
  }
  return seen;
}

}  // namespace

TEST(WorkgroupLocked, ACallThatCannotGetItsLockChangesNothingAndSaysSo) {
  struct Row {
    const char* what;
    const char* locked;  // the folder whose lock is kept from the call
    std::function<BOOL(Stores&)> call;
  };
  const Row rows[] = {
    { "deleting a user", "Users", [](Stores& s) { return s.users.DeleteUser(0); } },
    { "deleting every user", "Users", [](Stores& s) { return s.users.DeleteAllUser(); } },
    // The groups kept elsewhere: the user's folder must not go while the user stays a member, or a
    // new user of that name would have the deleted one's rights.
    { "deleting a user whose groups cannot be changed", "Groups", [](Stores& s) { return s.users.DeleteUser(0); } },
    { "deleting every user whose groups cannot be changed", "Groups", [](Stores& s) { return s.users.DeleteAllUser(); } },
    { "deleting a group", "Users", [](Stores& s) { return s.groups.DeleteGroup(u"Scan"); } },
    { "deleting every group", "Users", [](Stores& s) { return s.groups.DeleteAllGroups(); } },
    { "removing a member", "Users", [](Stores& s) { return s.groups.RemoveUserFromGroup(u"anna", u"Scan"); } },
    { "removing every member", "Users", [](Stores& s) { return s.groups.RemoveAllUsers(); } },
    { "adding a member", "Users", [](Stores& s) { return s.groups.AddUserToGroup(u"carl", u"Scan"); } },
    { "saving the feature rights", "Users",
      [](Stores& s) {
        s.features->Get(u"Export")->AddUser(u"bob");
        return s.features->Save();
      } },
    { "deleting a page setup", "Page Setup", [](Stores& s) { return s.setups.DeletePageSetup(0); } },
    { "deleting every page setup", "Page Setup", [](Stores& s) { return s.setups.DeleteAllPageSetups(); } },
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestFolder folder;
    const bool apart = std::string(row.locked) == "Groups";
    Stores stores(folder, apart ? "Groups" : "Users");
    ASSERT_EQ(::mkfifo(folder.Native(std::string(row.locked) + "/.store.lck").c_str(), 0666), 0);
    const auto disk = OnDisk(folder);
    const std::string held = stores.Held();
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(row.call(stores));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << "the lock's error";
    EXPECT_EQ(OnDisk(folder), disk);
    EXPECT_EQ(stores.Held(), held);
  }
}

// With the lock had, a deleted user is a member of no group afterwards and the folder goes.
TEST(WorkgroupLocked, ADeletedUserLeavesTheGroupsUnderOneHoldOfTheLock) {
  TestFolder folder;
  Stores stores(folder, "Users");
  ASSERT_TRUE(stores.users.DeleteUser(stores.users.FindUser(u"anna")));
  EXPECT_EQ(stores.Held(), "user bob\ngroup Scan\npage setup Std\npage setup Wide\n");
  EXPECT_FALSE(folder.Exists("Users/anna"));
  EXPECT_FALSE(folder.Exists("Users/.store.lck"));
  ASSERT_TRUE(stores.setups.DeleteAllPageSetups());
  EXPECT_EQ(folder.Names("Page Setup"), std::set<std::string> {});
}
