// Processes that share a store: one killed at random moments of long changes, one killed inside
// writes of an image's files, and two that change one batch at once.
#include "StoreFixture.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/tests/ChildProcess.h"

#include <chrono>
#include <random>
#include <thread>

using SharedStore = StoreFixture;

TEST_F(SharedStore, AProcessKilledAtAnyMomentLosesAndDuplicatesNoImage) {
  BatchTree tree;
  for (ULONG document = 1; document <= 150; ++document) tree[document] = { { 1, { 1 } }, { 2, { 1, 2 } } };
  Build(tree);
  const auto contents = Contents();
  std::mt19937 random(20261210);
  int interrupted = 0;
  // 25 rounds at least; more while no kill has landed inside a change yet, as on a slow build
  // (the sanitizers) where a worker spends longer between its changes.
  for (int round = 0; round < 200 && (round < 25 || interrupted == 0); ++round) {
    {
      ChildProcess worker({ m_folder.Native(), "churn", std::to_string(random()) });
      ASSERT_EQ(worker.ReadLine(), "churning");
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 40));
    }  // killed with SIGKILL here
    interrupted += m_folder.Exists("B1/batch.intent") ? 1 : 0;
    Documents();  // the next call on the batch repairs what the kill left
    ASSERT_EQ(Contents(), contents) << "round " << round;
    ASSERT_FALSE(m_folder.Exists("B1/batch.intent")) << "round " << round;
    ASSERT_FALSE(m_folder.Exists("B1/batch.trash")) << "round " << round;
  }
  EXPECT_GT(interrupted, 0) << "no kill landed inside a change";
}

// A writer killed inside the write of an image, a remark or a thumbnail leaves a temporary file
// at worst; the next write of any file of the page folder removes it.
TEST_F(SharedStore, WritesKilledAtAnyMomentLeaveNoTemporaryAfterTheNextWrite) {
  Build({ { 1, { { 1, { 1, 2 } } } } });
  const std::string page = "B1/00000001/00000001";
  const auto temporaries = [&] {
    int count = 0;
    for (const std::string& name : m_folder.Names(page)) count += name.ends_with(".tmp") ? 1 : 0;
    return count;
  };
  CQVBitmapHandle small;
  ASSERT_TRUE(small.Create(40, 30, 24));
  std::mt19937 random(20261212);
  int left = 0;
  for (int kill = 0; kill < 100; ++kill) {
    {
      ChildProcess worker({ m_folder.Native(), "write" });
      ASSERT_EQ(worker.ReadLine(), "writing");
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 60));
    }  // killed with SIGKILL here
    left += temporaries() > 0 ? 1 : 0;
    // The next write, of one kind or another, of the killed image or of its neighbour.
    const ULONG image = 1 + kill % 2;
    switch (kill % 3) {
      case 0: ASSERT_TRUE(m_store.CreateImage(1, 1, image, small)); break;
      case 1: ASSERT_TRUE(m_store.SetImageRemarks(u"short", 1, 1, image)); break;
      case 2: ASSERT_TRUE(m_store.CreateThumbImageDirect(1, 1, image, small)); break;
    }
    ASSERT_EQ(temporaries(), 0) << "kill " << kill;
  }
  EXPECT_GT(left, 10) << "too few kills landed inside a write";
}

// A page folder that no later write visits kept a killed writer's temporary file for good; the
// next call on the batch under its lock, a listing too, clears it.
TEST_F(SharedStore, TheNextCallOnTheBatchClearsWhatAKilledWriteLeft) {
  Build({ { 1, { { 1, { 1, 2 } } } }, { 2, { { 1, { 1 } } } } });
  const std::string page = "B1/00000001/00000001";
  const auto temporaries = [&] {
    int count = 0;
    for (const std::string& name : m_folder.Names(page)) count += name.ends_with(".tmp") ? 1 : 0;
    return count;
  };
  std::mt19937 random(20261214);
  int kill = 0;
  for (; kill < 500 && temporaries() == 0; ++kill) {
    ChildProcess worker({ m_folder.Native(), "write" });
    ASSERT_EQ(worker.ReadLine(), "writing");
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 60));
  }  // killed with SIGKILL here
  ASSERT_GT(temporaries(), 0) << "no kill landed inside a write in " << kill << " tries";
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2 }));
  EXPECT_EQ(temporaries(), 0);
  EXPECT_EQ(m_folder.Names("B1"), (std::set<std::string> { "00000001", "00000002" })) << "nothing left in the batch folder";
}

TEST_F(SharedStore, TwoProcessesInsertingAtOnceKeepEachOthersDocuments) {
  Build({ { 1, { { 1, { 1 } } } } });
  ChildProcess one({ m_folder.Native(), "insert", "150" });
  ChildProcess two({ m_folder.Native(), "insert", "150" });
  EXPECT_EQ(one.ReadLine(), "inserted 150");
  EXPECT_EQ(two.ReadLine(), "inserted 150");
  std::vector<ULONG> expected;
  for (ULONG id = 1; id <= 301; ++id) expected.push_back(id);
  EXPECT_EQ(Documents(), expected);
  EXPECT_EQ(ImageAt(301, 1, 1), Made(1, 1, 1));
}
