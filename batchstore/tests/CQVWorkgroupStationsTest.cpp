// Two stations changing one definition of the shared workgroup at the same moment: each runs in a
// process of its own, both released together, as two programs on two machines would.

#include "batchstore/jobs/CQVJDEJobItem.h"
#include "batchstore/users/CQVFeatureManager.h"
#include "TestFeatures.h"
#include "batchstore/users/CQVGroupManager.h"
#include "batchstore/users/CQVUserManager.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTimes = 30;

// Runs `work(station)` for stations 0 and 1 in two child processes that start it together; true
// when both finished within a minute and answered true.
bool TwoStations(const std::function<bool(int station)>& work) {
  int start[2];
  if (::pipe(start) != 0) return false;
  pid_t children[2] = { -1, -1 };
  for (int station = 0; station < 2; ++station) {
    children[station] = ::fork();
    if (children[station] == 0) {
      ::close(start[1]);
      char go = 0;
      // Both are released at once by the parent closing its end.
      while (::read(start[0], &go, 1) > 0) {}
      ::_exit(work(station) ? 0 : 1);
    }
  }
  ::close(start[0]);
  ::close(start[1]);
  bool all = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (const pid_t child : children) {
    if (child < 0) {
      all = false;
      continue;
    }
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    all = all && done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return all;
}

CString Number(int n) { return CString::FromUtf8(std::to_string(n).c_str()); }

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Each save is station and number in the job's description and again in its one field's name, so
// that a job put together from two saves shows. The last save of either station wins whole; no
// folder of a save is left beside it, none is listed as a job.
TEST(WorkgroupStations, TwoStationsSavingOneJobLeaveOneJob) {
  TestFolder folder;
  folder.MakeFolder("Jobs");
  const CString job = folder.Wide("Jobs/Letters");
  ASSERT_TRUE(TwoStations([&](int station) {
    for (int i = 0; i < kTimes; ++i) {
      CQVJDEJobItem made;
      made.SetName(u"Letters");
      made.SetDescription(u"station " + Number(station) + u" save " + Number(i));
      int index = -1;
      auto* field = static_cast<CQVJDEIndexFieldItem*>(made.GetBatchIndexFieldItems().Add(index));
      field->SetName(u"S" + Number(station) + u"N" + Number(i));
      field->SetType(CQVJDEIndexFieldItem::typeText);
      if (!made.Save(job)) return false;
    }
    return true;
  })) << "a save failed or did not end";

  EXPECT_EQ(Entries(folder.Native("Jobs")), std::vector<std::string> { "Letters" });
  CQVJDEJobNameItemList jobs;
  ASSERT_TRUE(jobs.FindJobs(folder.Wide("Jobs")));
  EXPECT_EQ(jobs.GetCount(), 1);
  CQVJDEJobItem loaded;
  ASSERT_TRUE(loaded.Load(job));
  CString description, field;
  loaded.GetDescription(description);
  ASSERT_EQ(loaded.GetBatchIndexFieldItems().GetCount(), 1);
  loaded.GetBatchIndexFieldItems().Get(0)->GetName(field);
  const CString last = Number(kTimes - 1);
  EXPECT_TRUE(description == u"station 0 save " + last || description == u"station 1 save " + last) << description.ToUtf8();
  EXPECT_EQ(field, u"S" + description.Mid(8, 1) + u"N" + last) << "the job's files come from two saves";
}

// A folder that a save interrupted long ago left beside the job holds a whole job of the same
// name: it is no job of its own.
TEST(WorkgroupStations, AFolderALostSaveLeftIsNoJob) {
  TestFolder folder;
  folder.MakeFolder("Jobs");
  CQVJDEJobItem made;
  made.SetName(u"Letters");
  for (const char* name : { "Letters", "Letters.new-0123abcd", "Letters.old-89abcdef" })
    ASSERT_TRUE(made.Save(folder.Wide("Jobs/" + std::string(name)))) << name;
  CQVJDEJobNameItemList jobs;
  ASSERT_TRUE(jobs.FindJobs(folder.Wide("Jobs")));
  ASSERT_EQ(jobs.GetCount(), 1);
  CString dir;
  jobs.GetJob(0)->GetDir(dir);
  EXPECT_EQ(dir, folder.Wide("Jobs/Letters/"));
}

// Each station changes its own key of one user's profile: under the lock the profile is read and
// written again as one change, so neither station ever finds its key put back to an older value by
// the other's write.
TEST(WorkgroupStations, TwoStationsChangingOneProfileKeepEachOthersKeys) {
  TestFolder folder;
  folder.MakeFolder("anna");
  folder.Write("anna/user.info", "[User]\r\nPassword = \r\n");
  ASSERT_TRUE(TwoStations([&](int station) {
    CQVUserManager users;
    users.SetUsersPath(folder.Wide());
    const auto set = station == 0 ? &CQVUserManager::SetDescription : &CQVUserManager::SetUnit;
    const auto get = station == 0 ? &CQVUserManager::GetDescription : &CQVUserManager::GetUnit;
    for (int i = 0; i < kTimes; ++i) {
      CString seen;
      if (i > 0 && (!(users.*get)(0, seen) || seen != Number(i - 1))) return false;
      if (!(users.*set)(0, Number(i))) return false;
    }
    return true;
  })) << "a station found its key changed back";
  CQVUserManager users;
  users.SetUsersPath(folder.Wide());
  CString description, unit;
  EXPECT_TRUE(users.GetDescription(0, description) && users.GetUnit(0, unit));
  EXPECT_EQ(description, Number(kTimes - 1));
  EXPECT_EQ(unit, Number(kTimes - 1));
}

// Each station adds members of its own to one group, holding the groups as read once at its start:
// each change is made on the file as it stands, so every member of both stations is kept.
TEST(WorkgroupStations, TwoStationsAddingMembersToOneGroupKeepAllOfThem) {
  TestFolder folder;
  folder.Write("groups.dps", "[Scan]\r\nDescription = scanners\r\n");
  const auto member = [](int station, int i) { return u"s" + Number(station) + u"m" + Number(i); };
  ASSERT_TRUE(TwoStations([&](int station) {
    CQVGroupManager groups;
    if (!groups.SetFilename(folder.Wide("groups.dps"))) return false;
    for (int i = 0; i < kTimes; ++i)
      if (!groups.AddUserToGroup(member(station, i), u"Scan")) return false;
    return true;
  })) << "a change failed";
  CQVGroupManager groups;
  ASSERT_TRUE(groups.SetFilename(folder.Wide("groups.dps")));
  for (int station = 0; station < 2; ++station)
    for (int i = 0; i < kTimes; ++i) EXPECT_TRUE(groups.FindUserInGroup(member(station, i), u"Scan")) << member(station, i).ToUtf8();
  CString description;
  EXPECT_TRUE(groups.GetDescription(0, description));
  EXPECT_EQ(description, u"scanners");
}

// Each station grants 40 users a right, one save each, holding the rights as loaded once at its
// start: the file used to be written whole from that list, so that each save dropped what the
// other station had saved since. Only each save's own change is made in the file as it stands.
TEST(WorkgroupStations, TwoStationsGrantingRightsKeepAllOfThem) {
  TestFolder folder;
  folder.Write("features.info", "[Export]\r\nUser = anna\r\n\r\n[Delete]\r\nGroup = Admins\r\n\r\n");
  constexpr int kGrants = 40;
  const auto user = [](int station, int i) { return u"s" + Number(station) + u"u" + Number(i); };
  ASSERT_TRUE(TwoStations([&](int station) {
    TestFeatures features(folder.Wide("features.info"));
    if (!features.Load()) return false;
    for (int i = 0; i < kGrants; ++i) {
      features.Get(u"Export")->AddUser(user(station, i));
      if (!features.Save()) return false;
    }
    // Taking a right away is a change of its own too: the other station's grants stay.
    features.Get(u"Export")->RemoveUser(user(station, 0));
    return features.Save() == TRUE;
  })) << "a save failed";
  TestFeatures features(folder.Wide("features.info"));
  ASSERT_TRUE(features.Load());
  ASSERT_EQ(features.GetCount(), 2);
  EXPECT_TRUE(features.Get(u"Delete")->FindGroup(u"Admins"));
  CDPXStringList users;
  features.Get(u"Export")->GetUsers(users);
  EXPECT_EQ(users.GetCount(), 1 + 2 * (kGrants - 1));
  EXPECT_TRUE(features.Get(u"Export")->FindUser(u"anna"));
  for (int station = 0; station < 2; ++station)
    for (int i = 1; i < kGrants; ++i) EXPECT_TRUE(features.Get(u"Export")->FindUser(user(station, i))) << user(station, i).ToUtf8();
}
