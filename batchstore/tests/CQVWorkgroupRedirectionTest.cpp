// A neighbour who may write the workgroup's folders puts a file there that ends in a redirection's
// section, waits for the user to rewrite it (the file is then the user's own, 0644 with umask 022)
// and renames it to Jobs.redir beside the Jobs folder: the user's programs must not follow it.
// A rewritten file keeps only what the program reads from it, and a redirection is followed only in
// a folder that nobody but the user and root may write.

#include "WorkgroupTestApp.h"

#include "batchstore/pagesetup/CQVPageSetup.h"
#include "batchstore/users/CQVGroupManager.h"
#include "batchstore/users/CQVUserManager.h"
#include "framework/app/CQVAppFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <sys/stat.h>

TEST(WorkgroupRedirection, AFileTheUserRewroteIsNoRedirectionToFollow) {
  struct File {
    const char* what;
    const char* name;
    const char* lines;  // what the neighbour wrote before the redirection's section
    std::function<BOOL(const TestFolder&)> rewrite;
  } files[] = {
    { "the groups file, adding a member", "Workgroup/Users/groups.dps", "[Scan]\r\nDescription = scanning\r\nanna\r\n",
      [](const TestFolder& f) {
        CQVGroupManager groups;
        groups.SetFilename(f.Wide("Workgroup/Users/groups.dps"));
        return groups.AddUserToGroup(u"carl", u"Scan");
      } },
    { "a user's profile, setting the description", "Workgroup/Users/anna/user.info", "[User]\r\nDescription = clerk\r\n",
      [](const TestFolder& f) {
        CQVUserManager users;
        users.SetUsersPath(f.Wide("Workgroup/Users"));
        return users.SetDescription(users.FindUser(u"anna"), u"scanning");
      } },
    { "a page setup, saving its record", "Workgroup/Page Setup/Std.pagesetup", "[Title]\r\nTitle = STD\r\n",
      [](const TestFolder& f) {
        CQVPageSetup setups;
        setups.SetRootDir(f.Wide("Workgroup/Page Setup"));
        QVPAGESETUP_INFO record;
        return setups.SetPageSetupInfo(setups.FindPageSetup(u"Std"), record, TRUE, FALSE);
      } },
  };
  const struct {
    mode_t mode;
    int why;
  } workgroups[] = {
    // As shared workgroups are: the group may write it, so the file could have come from anywhere.
    { 0775, CQVAppFolders::kRedirectionSharedFolder },
    // Only its owner may write it: the file itself is what fails.
    { 0755, CQVAppFolders::kRedirectionNoPath },
  };
  const mode_t umask = ::umask(022);
  for (const File& file : files) {
    for (const auto& workgroup : workgroups) {
      SCOPED_TRACE(std::string(file.what) + ", workgroup folder " + std::to_string(workgroup.mode));
      WorkgroupTestApp app;
      const TestFolder& folder = app.Folder();
      for (const char* made : { "Workgroup/Users/anna", "Workgroup/Jobs", "Workgroup/Page Setup", "victim" }) folder.MakeFolder(made);
      folder.Write("Workgroup/Users/anna/user.info", "[User]\r\n");
      ASSERT_EQ(::chmod(folder.Native("Workgroup").c_str(), workgroup.mode), 0);
      const std::string victim = folder.Native("victim");
      folder.Write(file.name, std::string(file.lines) + "[REDIR]\r\nPath = " + victim + "/\r\n");

      ASSERT_TRUE(file.rewrite(folder));
      const std::string rewritten = folder.Read(file.name);
      // A section named REDIR may stay (in the groups file it reads as a group), its Path may not.
      EXPECT_EQ(rewritten.find("Path"), std::string::npos) << rewritten;
      EXPECT_EQ(rewritten.find(victim), std::string::npos) << rewritten;

      ASSERT_EQ(std::rename(folder.Native(file.name).c_str(), folder.Native("Workgroup/Jobs.redir").c_str()), 0);
      CString jobs, refused;
      EXPECT_FALSE(CQVAppFolders::GetWorkgroupDir(jobs, CQVAppFolders::kWorkgroupJobs, FALSE)) << jobs.ToUtf8();
      EXPECT_EQ(CQVAppFolders::GetRedirectionRefusal(refused), workgroup.why);
    }
  }
  ::umask(umask);
}
