// A definition file of the workgroup that is there but cannot be read (a link, a pipe, a folder, a
// sparse gigabyte) is refused, and the refusal names the file and why: it is never taken as a
// missing or empty file, and nothing is written over it.

#include "batchstore/jobs/CQVJDEJobItem.h"
#include "batchstore/users/CQVUserManager.h"
#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct Refused {
  Plant plant;
  int error;  // what the read says
};

const std::vector<Refused> kRefused {
  { Plant::Fifo, EINVAL },
  { Plant::LinkToFile, ELOOP },
  { Plant::Sparse, EFBIG },
  { Plant::Folder, EISDIR },
};

// What stands at the name, taken as itself: its inode and kind.
std::pair<ino_t, mode_t> Standing(const TestFolder& folder, const std::string& relative) {
  struct stat st {};
  ::lstat(folder.Native(relative).c_str(), &st);
  return { st.st_ino, st.st_mode & S_IFMT };
}

}  // namespace

// The user stays listed, so that a program never takes the workgroup for one without users and
// makes its first users anew; reading the profile fails with the reason, and so does a change of
// it, which leaves the plant where it is.
TEST(WorkgroupRefused, AProfileThatCannotBeReadIsSaidNotTakenAsNoUser) {
  for (const Refused& row : kRefused) {
    const std::string where = std::string("with ") + PlantName(row.plant) + " at anna/user.info";
    TestFolder folder;
    folder.MakeFolder("anna");
    const VictimHome victim(folder);
    ASSERT_TRUE(PlantAt(folder, "anna/user.info", row.plant, victim)) << where;
    const auto planted = Standing(folder, "anna/user.info");

    CQVUserManager users;
    users.SetUsersPath(folder.Wide());
    ASSERT_EQ(users.GetUserCount(), 1) << where << ": the user vanished from the list";
    CString stored, profile;
    EXPECT_FALSE(users.GetPassword(0, stored)) << where;
    EXPECT_EQ(users.GetReadError(), row.error) << where;
    EXPECT_TRUE(users.GetUserProfilename(0, profile));
    EXPECT_EQ(profile, folder.Wide("anna/user.info")) << where;
    EXPECT_FALSE(users.CheckUserPassword(0, u"")) << where;

    EXPECT_FALSE(users.ChangePassword(0, u"new")) << where;
    EXPECT_EQ(users.GetReadError(), row.error) << where;
    EXPECT_EQ(Standing(folder, "anna/user.info"), planted) << where << ": the plant was replaced";
  }
}

// A field file of a job that cannot be read fails the job's load, naming the file and why; the
// job is still listed, so that opening it says so. A field file that is not there is a list
// without fields, as before.
TEST(WorkgroupRefused, AFieldFileThatCannotBeReadFailsTheJobsLoadByName) {
  for (const char* file : { "batch.indexfields", "doc.Letter.indexfields" }) {
    for (const Refused& row : kRefused) {
      const std::string where = std::string("with ") + PlantName(row.plant) + " at " + file;
      TestFolder folder;
      folder.MakeFolder("Jobs");
      const CString path = folder.Wide("Jobs/Letters");
      {
        CQVJDEJobItem made;
        made.SetName(u"Letters");
        int index = -1;
        made.GetDocTypeItems().Add(index)->SetName(u"Letter");
        made.GetBatchIndexFieldItems().Add(index)->SetName(u"Number");
        ASSERT_TRUE(made.Save(path)) << where;
      }
      const VictimHome victim(folder);
      ASSERT_TRUE(PlantAt(folder, std::string("Jobs/Letters/") + file, row.plant, victim)) << where;

      CQVJDEJobItem job;
      EXPECT_FALSE(job.Load(path)) << where << ": the fields were taken as none";
      EXPECT_EQ(job.GetLoadError(), row.error) << where;
      EXPECT_FALSE(job.IsLoadErrorInFolder()) << where;
      CString named;
      job.GetLoadErrorFile(named);
      EXPECT_EQ(named, CString::FromUtf8(file)) << where;

      CQVJDEJobNameItemList jobs;
      ASSERT_TRUE(jobs.FindJobs(folder.Wide("Jobs")));
      EXPECT_EQ(jobs.GetCount(), 1) << where << ": the job vanished from the list";
    }
  }

  TestFolder folder;
  folder.MakeFolder("Jobs/Letters");
  folder.Write("Jobs/Letters/job.info", "[General]\r\nName = Letters\r\n\r\n[DocType #1]\r\nName = Letter\r\n");
  CQVJDEJobItem job;
  EXPECT_TRUE(job.Load(folder.Wide("Jobs/Letters"))) << "without field files";
  EXPECT_EQ(job.GetLoadError(), 0);
  EXPECT_EQ(job.GetBatchIndexFieldItems().GetCount(), 0);
}
