// What a neighbour who may write the workgroup's Jobs, Users and Page Setup folders can plant under
// the names of its files and folders: a link to a private file or folder of the victim, a pipe, a
// sparse gigabyte, a set-uid file. Every operation of jobs, users, groups, feature rights and page
// setups that touches a file runs with each plant at each name it touches below its root, in a
// child process, so that a call that waits or reads without end fails its row instead of the run.

#include "WorkgroupTestApp.h"

#include "batchstore/jobs/CQVJDEJobItem.h"
#include "batchstore/pagesetup/CQVPageSetup.h"
#include "batchstore/users/CQVFeatureManager.h"
#include "batchstore/users/CQVGroupManager.h"
#include "batchstore/users/CQVUserManager.h"
#include "foundation/util/tests/InChild.h"
#include "platform/core/tests/Neighbour.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr auto kDeadline = std::chrono::seconds(2);
constexpr long kMostKilobytes = 100 * 1024;

const std::string kJob = "Workgroup/Jobs/Invoices";
const std::string kUser = "Workgroup/Users/anna";
const std::string kGroups = "Workgroup/Users/groups.dps";
const std::string kFeatures = "Workgroup/Users/features.info";
const std::string kSetups = "Workgroup/Page Setup";

// Every key of a page setup, so that reading its data comes after its profile read whole.
const char kPageSetup[] =
  "[PageSetup]\r\nDataSource = 1\r\n"
  "[Scanner]\r\nResolution = 300\r\nColor = 1\r\nGrayscale = 0\r\nBitonal = 1\r\nDuplex = 1\r\nScanMode = 0\r\n"
  "EnableFlatbedDelay = 0\r\nFlatDelay = 0\r\nFrontColor = 0\r\nRearColor = 0\r\nFrontBitonal = 1\r\nRearBitonal = 1\r\n"
  "[Image]\r\nRotateAngle = 1\r\nCropType = 2\r\nOverCrop = 0\r\nOverCropSize = 0\r\nDuplexMode = 0\r\nImageOrder = 0\r\n"
  "[AutoDelete]\r\nFrontSide_Bitonal = 0\r\nFrontSide_SizeLimitation = 0\r\nRearSide_Bitonal = 0\r\n"
  "RearSide_SizeLimitaion = 0\r\nFrontSize_Color/Grayscale = 0\r\nRearSize_Color/Grayscale = 0\r\n"
  "[SplitMerge]\r\nNeedMerge = 0\r\nNumberOfSplit = 0\r\nHeightDirection = 0\r\nSplitMinValue = 0\r\n"
  "SplitMaxValue = 0\r\nMergeMinValue = 0\r\nMergeMaxValue = 0\r\nFrontOrder = 0\r\nRearOrder = 0\r\n"
  "OutputOrder = 0;1\r\n"
  "[Title]\r\nTitle = NO_SUCH_TEXT\r\n";

// The workgroup's folders with a job, a user, a group, feature rights and a page setup, and the
// managers as a program holds them: made and read before the neighbour plants anything.
class Workgroup {
public:
  explicit Workgroup(const TestFolder& folder) : m_folder(folder) {}

  void Build() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder.Native("Workgroup"), ignored);
    m_folder.MakeFolder(kJob);
    m_folder.MakeFolder(kUser);
    m_folder.MakeFolder(kSetups);
    m_folder.Write(kJob + "/job.info", "\xEF\xBB\xBF[General]\r\nName = Invoices\r\nDescription = incoming\r\nJobRootDir = \r\n\r\n"
                                       "[DocType #1]\r\nName = Letter\r\nDescription = \r\n\r\n");
    m_folder.Write(kJob + "/batch.indexfields", "[Field #1]\r\nName = Number\r\nType = Text\r\nInputMask = 9<1,5>\r\n");
    m_folder.Write(kJob + "/doc.Letter.indexfields", "[Field #1]\r\nName = Sender\r\nType = TextEx\r\n");
    // The older form of the password "pw", which checks without a slow derivation.
    m_folder.Write(kUser + "/user.info", "[User]\r\nPassword = C6C484EBC68F78114D48BF60C80C414A\r\nDescription = clerk\r\nLanguage = en\r\nUnit = mm\r\n");
    m_folder.Write(kGroups, "[Scan]\r\nDescription = scanning\r\nanna\r\nbob\r\n");
    m_folder.Write(kFeatures, "[Export]\r\nUser = anna\r\nGroup = Scan\r\n");
    m_folder.Write(kSetups + "/Std.pagesetup", kPageSetup);
    m_folder.Write(kSetups + "/Std.data", "scanner settings");

    users = std::make_unique<CQVUserManager>();
    groups = std::make_unique<CQVGroupManager>();
    features = std::make_unique<CQVFeatureManager>();
    setups = std::make_unique<CQVPageSetup>();
    groups->SetFilename(Wide(kGroups));
    users->SetGroupManager(groups.get());
    users->SetUsersPath(Wide("Workgroup/Users"));
    features->SetGroupManager(groups.get());
    features->Load();
    setups->SetRootDir(Wide(kSetups));
  }

  CString Wide(const std::string& relative) const { return m_folder.Wide(relative); }

  std::unique_ptr<CQVUserManager> users;
  std::unique_ptr<CQVGroupManager> groups;
  std::unique_ptr<CQVFeatureManager> features;
  std::unique_ptr<CQVPageSetup> setups;

private:
  const TestFolder& m_folder;
};

ino_t Inode(const TestFolder& folder, const std::string& name) {
  struct stat st;
  return ::lstat(folder.Native(name).c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string Text(const CString& text) { return text.ToUtf8() + "\n"; }

// A job as the loader left it: every definition it read.
std::string Dump(CQVJDEJobItem& job) {
  CString text, all;
  job.ToScript(text);
  all += text;
  job.GetBatchIndexFieldItems().ToScript(text);
  all += text;
  job.GetDocTypeItems().ToScript(text);
  all += text;
  for (int i = 0; i < job.GetDocTypeItems().GetCount(); ++i) {
    job.GetDocTypeItems().GetDocType(i)->GetIndexFieldItems().ToScript(text);
    all += text;
  }
  return all.ToUtf8();
}

std::string Dump(CQVGroupManager& groups) {
  std::string out;
  for (int i = 0; i < groups.GetGroupCount(); ++i) {
    CString name, description;
    groups.GetGroupName(i, name);
    groups.GetDescription(i, description);
    out += Text(name) + Text(description);
  }
  return out;
}

std::string Dump(CQVFeatureManager& features) {
  std::string out;
  for (int i = 0; i < features.GetCount(); ++i) {
    CString text;
    features.Get(i)->ToScript(text);
    out += Text(text);
  }
  return out;
}

struct Row {
  const char* what;
  std::vector<std::string> names;  // every name the operation touches below its root
  // The operation, run after the plant; `out` is everything it answered.
  std::function<void(Workgroup&, std::string& out)> run;
};

// The job a program saves: made in memory, nothing of it read.
void MakeJob(CQVJDEJobItem& job) {
  job.SetName(u"Invoices");
  int index = -1;
  job.GetDocTypeItems().Add(index)->SetName(u"Letter");
  job.GetBatchIndexFieldItems().Add(index)->SetName(u"Number");
}

std::vector<Row> Rows() {
  const std::vector<std::string> job { kJob, kJob + "/job.info", kJob + "/batch.indexfields", kJob + "/doc.Letter.indexfields" };
  const std::vector<std::string> fields { kJob + "/batch.indexfields" };
  const std::vector<std::string> user { kUser, kUser + "/user.info" };
  const std::vector<std::string> setup { kSetups + "/Std.pagesetup", kSetups + "/Std.data" };
  // A change also touches the lock file of its store.
  const auto locked = [](std::vector<std::string> names, const std::string& store) {
    names.push_back(store + "/.store.lck");
    return names;
  };
  const std::string jobs = "Workgroup/Jobs", users = "Workgroup/Users";
  const std::vector<std::string> groupsChange = locked({ kGroups }, users);
  const auto userInfo = [](BOOL (CQVUserManager::*get)(int, CString&)) {
    return [get](Workgroup& w, std::string& out) {
      CString value;
      (w.users.get()->*get)(0, value);
      out = Text(value);
    };
  };
  const auto setUserInfo = [](BOOL (CQVUserManager::*set)(int, LPCWSTR)) {
    return [set](Workgroup& w, std::string&) { (w.users.get()->*set)(0, u"changed"); };
  };
  return {
    { "listing the jobs", job,
      [](Workgroup&, std::string& out) {
        CQVJDEJobNameItemList jobs;
        jobs.FindJobs(nullptr);
        for (int i = 0; i < jobs.GetCount(); ++i) {
          CString name, description, dir;
          jobs.GetJob(i)->GetName(name);
          jobs.GetJob(i)->GetDescription(description);
          jobs.GetJob(i)->GetDir(dir);
          out += Text(name) + Text(description) + Text(dir);
        }
      } },
    { "loading a job", job,
      [](Workgroup& w, std::string& out) {
        CQVJDEJobItem loaded;
        loaded.Load(w.Wide(kJob));
        out = Dump(loaded);
      } },
    { "saving a job", locked(job, jobs),
      [](Workgroup& w, std::string&) {
        CQVJDEJobItem made;
        MakeJob(made);
        made.Save(w.Wide(kJob));
      } },
    { "loading a field file", fields,
      [fields](Workgroup& w, std::string& out) {
        CQVJDEIndexFieldItemList list;
        list.Load(w.Wide(fields.front()));
        CString text;
        list.ToScript(text);
        out = text.ToUtf8();
      } },
    { "saving a field file", fields,
      [fields](Workgroup& w, std::string&) {
        CQVJDEJobItem made;
        MakeJob(made);
        made.GetBatchIndexFieldItems().Save(w.Wide(fields.front()));
      } },

    { "listing the users", user,
      [](Workgroup& w, std::string& out) {
        CQVUserManager users;
        users.SetUsersPath(w.Wide("Workgroup/Users"));
        for (int i = 0; i < users.GetUserCount(); ++i) {
          CString name;
          users.GetUserName(i, name);
          out += Text(name);
        }
      } },
    { "reading a user's password", user, userInfo(&CQVUserManager::GetPassword) },
    { "reading a user's description", user, userInfo(&CQVUserManager::GetDescription) },
    { "reading a user's language", user, userInfo(&CQVUserManager::GetLanguage) },
    { "reading a user's unit", user, userInfo(&CQVUserManager::GetUnit) },
    { "setting a user's description", locked(user, users), setUserInfo(&CQVUserManager::SetDescription) },
    { "setting a user's language", locked(user, users), setUserInfo(&CQVUserManager::SetLanguage) },
    { "setting a user's unit", locked(user, users), setUserInfo(&CQVUserManager::SetUnit) },
    // Changing and resetting a password write as these setters do, after most of a second spent
    // deriving the new hash.
    { "checking a password", user,
      [](Workgroup& w, std::string& out) { out = w.users->CheckUserPassword(0, u"pw") ? "accepted" : "refused"; } },
    { "deleting a user", locked(user, users), [](Workgroup& w, std::string&) { w.users->DeleteUser(0); } },
    { "deleting every user", locked(user, users), [](Workgroup& w, std::string&) { w.users->DeleteAllUser(); } },

    { "reading the groups", { kGroups },
      [](Workgroup& w, std::string& out) {
        CQVGroupManager groups;
        groups.SetFilename(w.Wide(kGroups));
        out = Dump(groups);
      } },
    { "adding a group", groupsChange, [](Workgroup& w, std::string&) { w.groups->AddGroup(u"Post"); } },
    { "deleting a group", groupsChange, [](Workgroup& w, std::string&) { w.groups->DeleteGroup(u"Scan"); } },
    { "deleting every group", groupsChange, [](Workgroup& w, std::string&) { w.groups->DeleteAllGroups(); } },
    { "describing a group", groupsChange, [](Workgroup& w, std::string&) { w.groups->SetDescription(0, u"changed"); } },
    { "adding a member", groupsChange, [](Workgroup& w, std::string&) { w.groups->AddUserToGroup(u"carl", u"Scan"); } },
    { "removing a member", groupsChange, [](Workgroup& w, std::string&) { w.groups->RemoveUserFromGroup(u"bob", u"Scan"); } },
    { "removing a user from every group", groupsChange,
      [](Workgroup& w, std::string&) { w.groups->RemoveUserFromAllGroups(u"bob"); } },
    { "removing every member", groupsChange, [](Workgroup& w, std::string&) { w.groups->RemoveAllUsers(); } },

    { "loading the feature rights", { kFeatures },
      [](Workgroup&, std::string& out) {
        CQVFeatureManager features;
        features.Load();
        out = Dump(features);
      } },
    { "saving the feature rights", locked({ kFeatures }, users), [](Workgroup& w, std::string&) { w.features->Save(); } },
    { "asking for a right", { kFeatures },
      [](Workgroup& w, std::string& out) {
        CQVFeatureManager features;
        features.SetGroupManager(w.groups.get());
        out = features.IsUserHasFeature(u"bob", u"Export") ? "granted" : "denied";
      } },

    { "listing the page setups", setup,
      [](Workgroup& w, std::string& out) {
        CQVPageSetup setups;
        setups.SetRootDir(w.Wide(kSetups));
        for (int i = 0; i < setups.GetPageSetupCount(); ++i) {
          CString id;
          setups.GetPageSetupID(i, id);
          out += Text(id);
        }
      } },
    { "naming a page setup", setup,
      [](Workgroup& w, std::string& out) {
        CString name;
        w.setups->GetPageSetupName(0, name);
        out = Text(name);
      } },
    { "reading a page setup", setup,
      [](Workgroup& w, std::string& out) {
        QVPAGESETUP_INFO record;
        out = w.setups->GetPageSetupInfo(0, record, TRUE, TRUE) ? "read\n" : "refused\n";
        if (record.Data) out += std::string(static_cast<const char*>(GlobalLock(record.Data)), GlobalSize(record.Data));
        record.Cleanup();
      } },
    { "writing a page setup", locked(setup, kSetups),
      [](Workgroup& w, std::string&) {
        QVPAGESETUP_INFO record;
        record.Data = GlobalAlloc(GMEM_MOVEABLE, 3);
        std::memcpy(GlobalLock(record.Data), "new", 3);
        GlobalUnlock(record.Data);
        w.setups->SetPageSetupInfo(0, record, TRUE, TRUE);
        record.Cleanup();
      } },
    { "deleting a page setup", locked(setup, kSetups), [](Workgroup& w, std::string&) { w.setups->DeletePageSetup(0); } },
    { "deleting every page setup", locked(setup, kSetups), [](Workgroup& w, std::string&) { w.setups->DeleteAllPageSetups(); } },
  };
}

}  // namespace

// Each row runs with each plant at each of its names: the victim's files keep their bytes, modes
// and listing, nothing of them reaches the workgroup or what the call answered, the call makes no
// set-uid or set-gid file, and it ends within two seconds under 100 MB.
TEST(WorkgroupPlanted, NoOperationReachesThroughWhatANeighbourPlanted) {
  WorkgroupTestApp app;
  const TestFolder& folder = app.Folder();
  Workgroup workgroup(folder);
  for (const Row& row : Rows()) {
    for (const std::string& name : row.names) {
      for (const Plant plant : EveryPlant()) {
        const std::string where = std::string(row.what) + " with " + PlantName(plant) + " at " + name;
        workgroup.Build();
        const VictimHome victim(folder);
        const auto before = victim.Snapshot();
        ASSERT_TRUE(PlantAt(folder, name, plant, victim)) << where;
        const ino_t planted = Inode(folder, name);

        const ChildOutcome outcome = RunInChild(
          [&] {
            std::string out;
            row.run(workgroup, out);
            return out.find(VictimHome::kSecret) == std::string::npos;
          },
          kDeadline);
        EXPECT_TRUE(outcome.finished) << where << ": not done within two seconds";
        EXPECT_TRUE(outcome.result || !outcome.finished) << where << ": the answer holds the victim's secret";
        EXPECT_LT(outcome.grownKilobytes, kMostKilobytes) << where;

        EXPECT_EQ(victim.Snapshot(), before) << where << ": the victim's files changed";
        bool holdsSecret = false;
        EXPECT_EQ(SetIdFilesUnder(folder, "Workgroup", name, &holdsSecret), std::vector<std::string>()) << where;
        // A new file in the plant's place is the operation's, and must not keep the plant's bits.
        struct stat st;
        if (::lstat(folder.Native(name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino != planted) {
          EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u) << where << ": the file written there is set-uid";
        }
        EXPECT_FALSE(holdsSecret) << where << ": the workgroup holds the victim's secret";
      }
    }
  }
}

// A file written back takes the store's own mode, never that of the file it replaces: a set-uid
// or private file of someone else's stays neither set-uid nor private in the victim's name.
TEST(WorkgroupPlanted, WhatIsWrittenHasTheStoresOwnMode) {
  WorkgroupTestApp app;
  const TestFolder& folder = app.Folder();
  Workgroup workgroup(folder);
  const mode_t old = ::umask(022);
  struct Case {
    const char* what;
    std::vector<std::string> written;
    std::function<void(Workgroup&)> write;
  } cases[] = {
    { "a job", { kJob, kJob + "/job.info", kJob + "/batch.indexfields", kJob + "/doc.Letter.indexfields" },
      [](Workgroup& w) {
        CQVJDEJobItem job;
        MakeJob(job);
        ASSERT_TRUE(job.Save(w.Wide(kJob)));
      } },
    { "a user's profile", { kUser + "/user.info" }, [](Workgroup& w) { ASSERT_TRUE(w.users->SetUnit(0, u"cm")); } },
    { "a new user's folder", { "Workgroup/Users/bob", "Workgroup/Users/bob/user.info" },
      [](Workgroup& w) { ASSERT_TRUE(w.users->SetUnit(w.users->AddUser(u"bob", TRUE), u"cm")); } },
    { "the groups", { kGroups }, [](Workgroup& w) { ASSERT_GE(w.groups->AddGroup(u"Post"), 0); } },
    { "the feature rights", { kFeatures }, [](Workgroup& w) { ASSERT_TRUE(w.features->Save()); } },
    { "a page setup", { kSetups + "/Std.pagesetup", kSetups + "/Std.data" },
      [](Workgroup& w) {
        QVPAGESETUP_INFO record;
        ASSERT_TRUE(w.setups->GetPageSetupInfo(0, record, TRUE, TRUE));
        ASSERT_TRUE(w.setups->SetPageSetupInfo(0, record, TRUE, TRUE));
        record.Cleanup();
      } },
  };
  for (const Case& c : cases) {
    workgroup.Build();
    for (const std::string& name : c.written)
      if (folder.Exists(name)) ::chmod(folder.Native(name).c_str(), std::filesystem::is_directory(folder.Native(name)) ? 02700 : 06700);
    c.write(workgroup);
    for (const std::string& name : c.written) {
      struct stat st;
      ASSERT_EQ(::lstat(folder.Native(name).c_str(), &st), 0) << c.what << ": " << name;
      EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0755u : 0644u) << c.what << ": " << name;
    }
  }
  ::umask(old);
}
