// Listings of the stores' folders read no more names than a real store of their kind holds: a
// folder of more is refused and named, never listed as an empty one, and stores of a few thousand
// entries list whole.

#include "batchstore/CQVBDEFS.h"
#include "batchstore/jobs/CQVJDEJobItem.h"
#include "batchstore/pagesetup/CQVPageSetup.h"
#include "batchstore/users/CQVUserManager.h"
#include "foundation/util/CDPXStringList.h"
#include "foundation/util/CQVGPMManager.h"
#include "foundation/util/DPXStoreListing.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

struct Users : CQVUserManager {
  using CQVUserManager::BuildUsersList;
};
struct PageSetups : CQVPageSetup {
  using CQVPageSetup::BuildPageSetupList;
};

std::string Numbered(const char* pattern, int i) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, i);
  return name;
}

// A kind's bound set for the test and set back after it.
class Bound {
public:
  Bound(DPXStoreFolder kind, size_t most) : m_kind(kind), m_was(DPXSetMostStoreNames(kind, most)) {}
  ~Bound() { DPXSetMostStoreNames(m_kind, m_was); }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

private:
  DPXStoreFolder m_kind;
  size_t m_was;
};

// The users the users folder "Users" lists; -1 when it is refused.
int ListedUsers(const TestFolder& folder) {
  Users users;
  users.SetUsersPath(folder.Wide("Users"));
  return users.BuildUsersList() ? users.GetUserCount() : -1;
}

// `count` folders, or empty files, named by `pattern` and numbered from `first`.
void Plant(const TestFolder& folder, const char* pattern, int first, int count, bool folders) {
  for (int i = first; i < first + count; ++i) {
    if (folders) folder.MakeFolder(Numbered(pattern, i));
    else folder.Write(Numbered(pattern, i), "");
  }
}

// A call of the batch store on the batch B1 in the job root "Root": the number it lists, -1 when
// it fails.
int InBatch(const TestFolder& folder, const std::function<BOOL(CQVBDEFS& store, int& listed)>& call) {
  CQVBDEFS store;
  store.GetHelper().SetJobRootDir(folder.Wide("Root"));
  store.GetHelper().SetActiveBatch(u"B1");
  int listed = 0;
  return call(store, listed) ? listed : -1;
}

// The same for a call that fills an ID list.
int ListedIDs(const TestFolder& folder, const std::function<BOOL(CQVBDEFS& store, CQVBDEIDList& ids)>& call) {
  return InBatch(folder, [&](CQVBDEFS& store, int& listed) {
    CQVBDEIDList ids;
    const BOOL read = call(store, ids);
    listed = ids.GetSize();
    return read;
  });
}

// A store's folder of a few thousand entries, the call that lists it and how many it lists then.
struct Store {
  const char* what;
  DPXStoreFolder kind;
  std::string folder;
  std::function<void(const TestFolder&)> plant;
  // The number listed; -1 when the call failed.
  std::function<int(const TestFolder&)> list;
  int listed;
};

const Store kStores[] = {
    {"users", DPXStoreFolder::users, "Users",
     [](const TestFolder& f) {
       for (int i = 0; i < 3000; ++i) {
         f.MakeFolder(Numbered("Users/user%04d", i));
         f.Write(Numbered("Users/user%04d/user.info", i), "");
       }
     },
     ListedUsers,
     3000},
    {"a user's folder, searched for the profile", DPXStoreFolder::userFolder, "Users/anna",
     [](const TestFolder& f) {
       f.MakeFolder("Users/anna");
       f.Write("Users/anna/user.info", "");
       Plant(f, "Users/anna/note%04d", 0, 2000, false);
     },
     ListedUsers,
     1},
    {"jobs", DPXStoreFolder::jobs, "Jobs",
     [](const TestFolder& f) {
       for (int i = 0; i < 2000; ++i) {
         f.MakeFolder(Numbered("Jobs/job%04d", i));
         f.Write(Numbered("Jobs/job%04d/job.info", i), Numbered("[General]\r\nName = job%04d\r\nJobRootDir = /data/\r\n", i));
       }
     },
     [](const TestFolder& f) {
       CQVJDEJobNameItemList jobs;
       return jobs.FindJobs(f.Wide("Jobs")) ? jobs.GetCount() : -1;
     },
     2000},
    {"page setups", DPXStoreFolder::pageSetups, "PageSetups",
     [](const TestFolder& f) {
       f.MakeFolder("PageSetups");
       for (int i = 0; i < 3000; ++i) {
         f.Write(Numbered("PageSetups/setup%04d.pagesetup", i), "[PageSetup]\r\nDataSource = 1\r\n");
         f.Write(Numbered("PageSetups/setup%04d.data", i), "data");
       }
     },
     [](const TestFolder& f) {
       PageSetups setups;
       setups.SetRootDir(f.Wide("PageSetups"));
       return setups.BuildPageSetupList() ? setups.GetPageSetupCount() : -1;
     },
     3000},
    {"ID store entries", DPXStoreFolder::ids, "Ids",
     [](const TestFolder& f) {
       f.MakeFolder("Ids");
       for (int i = 0; i < 3000; ++i) f.Write(Numbered("Ids/id%04d", i), "entry");
     },
     [](const TestFolder& f) {
       CQVGPMManager store(CQVGPMManager::kindFile);
       store.SetRootDir(f.Wide("Ids"));
       CDPXStringList ids;
       return store.FindIDs(ids, FALSE) ? ids.GetCount() : -1;
     },
     3000},
    {"batches", DPXStoreFolder::batches, "Root", [](const TestFolder& f) { Plant(f, "Root/Batch%04d", 0, 2000, true); },
     [](const TestFolder& f) {
       return InBatch(f, [](CQVBDEFS& store, int& listed) {
         CDPXStringList batches;
         const BOOL read = store.GetBatchList(batches);
         listed = batches.GetCount();
         return read;
       });
     },
     2000},
    {"documents", DPXStoreFolder::documents, "Root/B1", [](const TestFolder& f) { Plant(f, "Root/B1/%08d", 1, 5000, true); },
     [](const TestFolder& f) {
       return ListedIDs(f, [](CQVBDEFS& store, CQVBDEIDList& ids) { return store.GetDocumentList(ids); });
     },
     5000},
    {"the range of the documents", DPXStoreFolder::documents, "Root/B1", [](const TestFolder& f) { Plant(f, "Root/B1/%08d", 1, 5000, true); },
     [](const TestFolder& f) {
       return InBatch(f, [](CQVBDEFS& store, int& listed) {
         ULONG low = 0, high = 0;
         const BOOL read = store.GetDocumentRange(low, high);
         listed = static_cast<int>(high - low + 1);
         return read;
       });
     },
     5000},
    {"pages", DPXStoreFolder::pages, "Root/B1/00000001", [](const TestFolder& f) { Plant(f, "Root/B1/00000001/%08d", 1, 2000, true); },
     [](const TestFolder& f) {
       return ListedIDs(f, [](CQVBDEFS& store, CQVBDEIDList& ids) { return store.GetPageList(1, ids); });
     },
     2000},
    {"images", DPXStoreFolder::images, "Root/B1/00000001/00000001",
     [](const TestFolder& f) {
       f.MakeFolder("Root/B1/00000001/00000001");
       Plant(f, "Root/B1/00000001/00000001/%08d.tif", 1, 2000, false);
     },
     [](const TestFolder& f) {
       return ListedIDs(f, [](CQVBDEFS& store, CQVBDEIDList& ids) { return store.GetImageList(1, 1, ids); });
     },
     2000},
};

}  // namespace

// A listing read every name of a store's folder, however many anybody had put there, and some
// took a folder they could not read for an empty one. Each store of a few thousand entries lists
// whole at the bounds real stores get; with its kind's bound set below what the folder holds, the
// same call fails, and the refusal names the folder and the bound for its caller to say.
TEST(StoreListings, AFewThousandEntriesListWholeAndAFolderPastItsBoundIsRefusedByName) {
  for (const Store& store : kStores) {
    SCOPED_TRACE(store.what);
    TestFolder folder;
    store.plant(folder);
    DPXClearListingRefusal();
    EXPECT_EQ(store.list(folder), store.listed);
    CString refused;
    size_t most = 0;
    EXPECT_FALSE(DPXGetListingRefusal(refused, most));

    const size_t names = folder.Names(store.folder).size();
    const Bound bound(store.kind, names - 1);
    EXPECT_EQ(store.list(folder), -1) << "a folder past its bound was listed";
    EXPECT_TRUE(DPXGetListingRefusal(refused, most));
    EXPECT_EQ(refused, folder.Wide(store.folder));
    EXPECT_EQ(most, names - 1);
    DPXClearListingRefusal();
  }
}

// The bounds are those of real stores: a users folder flooded with names past them is refused
// after reading the bound's worth, rather than read to its end before a logon.
TEST(StoreListings, AUsersFolderFloodedPastTheRealBoundIsRefused) {
  TestFolder folder;
  folder.MakeFolder("Users/anna");
  folder.Write("Users/anna/user.info", "");
  const size_t most = DPXMostStoreNames(DPXStoreFolder::users);
  ASSERT_GE(most, 10000u) << "thousands of users must list";
  for (size_t i = 0; i < most; ++i) folder.Write("Users/" + std::to_string(i), "");
  DPXClearListingRefusal();
  Users users;
  users.SetUsersPath(folder.Wide("Users"));
  EXPECT_FALSE(users.BuildUsersList());
  EXPECT_EQ(users.GetUserCount(), 0);
  CString refused;
  size_t said = 0;
  ASSERT_TRUE(DPXGetListingRefusal(refused, said));
  EXPECT_EQ(refused, folder.Wide("Users"));
  EXPECT_EQ(said, most);
}
