/*
 * Tests of the plug-in keeper: a search over a folder lists, in file-name order, only the
 * libraries for which CreateProxy yields a proxy and that proxy connects. The Keeper helper runs a
 * search to its end and reads back the file names. Further tests cover the list operations,
 * searches still running, and a derived keeper that accepts another type.
 */
#include <gtest/gtest.h>

#include <set>

#include "devices/plugins/CQVAPIPluginKeeper.h"
#include "devices/plugins/CQVBOFAPIProxy.h"
#include "devices/plugins/CQVDMAPIProxy.h"
#include "devices/plugins/CQVFREAPIProxy.h"
#include "devices/plugins/CQVTSTAPIProxy.h"
#include "devices/plugins/tests/PluginTestSupport.h"

using namespace plugintest;

namespace {

class Keeper : public CQVAPIPluginKeeper {
public:
  void Search(const std::filesystem::path& folder) {
    ASSERT_TRUE(StartSearch(Wide(folder), u"*.so", FALSE));
    ASSERT_TRUE(WaitWhileBusy());
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (int i = 0; i < GetPluginCount(); ++i) {
      CString path;
      EXPECT_TRUE(GetPluginFilename(i, path));
      names.push_back(std::filesystem::path(path.ToUtf8()).filename().string());
    }
    return names;
  }
};

// Every kind of plug-in and of failure in one folder.
void PlaceAll(ScratchFolder& folder) {
  for (const char* name : { "tst", "dm", "bof", "fre", "type4", "api_1_0_2", "shell_1_0_2", "api_1_0_0", "info_size_0",
                            "info_size_12", "no_close", "no_session", "bof_no_errmsg", "fre_no_readzones" })
    folder.Place(name);
  folder.Write("readme.so", "not a library");
}

TEST(PluginKeeperTest, ListsThePluginsThatAProxyFitsAndThatConnect) {
  ScratchFolder folder;
  PlaceAll(folder);
  Keeper keeper;
  keeper.Search(folder.Path());

  // Of the fourteen placed plug-ins and the non-library, five remain. The others ask for a newer
  // shell or API version, are of an unknown type, report a short information record, lack a
  // session or the close export, or miss an entry their proxy binds.
  const std::vector<std::string> expected { "api_1_0_0.so", "bof.so", "dm.so", "fre.so", "tst.so" };
  ASSERT_EQ(keeper.Files(), expected);
  // api_1_0_0 is a test-type plug-in, so it gets a CQVTSTAPIProxy just as tst does.
  const CRuntimeClass* kinds[] = { RUNTIME_CLASS(CQVTSTAPIProxy), RUNTIME_CLASS(CQVBOFAPIProxy),
                                   RUNTIME_CLASS(CQVDMAPIProxy), RUNTIME_CLASS(CQVFREAPIProxy),
                                   RUNTIME_CLASS(CQVTSTAPIProxy) };
  for (int i = 0; i < keeper.GetPluginCount(); ++i) {
    CQVAPIProxy* proxy = keeper.GetPluginProxy(i);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->IsKindOf(kinds[i])) << expected[i];
    EXPECT_NE(proxy->GetSession(), nullptr) << expected[i];
  }

  CString path = u"stale";
  // An index out of range answers FALSE and clears the path; 5 is one past the last index.
  EXPECT_FALSE(keeper.GetPluginFilename(-1, path));
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_FALSE(keeper.GetPluginFilename(5, path));
  EXPECT_EQ(keeper.GetPluginProxy(5), nullptr);
}

TEST(PluginKeeperTest, ListOperationsReachEveryProxy) {
  ScratchFolder folder;
  folder.Place("tst");
  folder.Place("bof");
  Keeper keeper;
  keeper.Search(folder.Path());
  ASSERT_EQ(keeper.GetPluginCount(), 2);

  keeper.DisconnectAll();
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(keeper.GetPluginProxy(i)->IsLoaded());

  // Settings given while disconnected reach the plug-ins through the proxy record of the next
  // ConnectAll.
  keeper.SetProxyLanguage(u"fr");
  keeper.SetProxyInfo(u"capture", nullptr, nullptr);
  keeper.ConnectAll();
  for (int i = 0; i < 2; ++i) {
    const TestPluginProbe probe = Probe(*keeper.GetPluginProxy(i));
    EXPECT_EQ(FieldText(probe.proxyInfo.szLanguage, 256), u"fr");
    EXPECT_EQ(FieldText(probe.proxyInfo.szHostText1, 256), u"capture");
  }

  // A new search starts from an empty list.
  ScratchFolder other;
  other.Place("dm");
  keeper.Search(other.Path());
  EXPECT_EQ(keeper.Files(), std::vector<std::string> { "dm.so" });

  keeper.RemoveAll();
  EXPECT_EQ(keeper.GetPluginCount(), 0);
}

TEST(PluginKeeperTest, ListOperationsWaitForARunningSearchAndTheKeeperOutlivesIt) {
  ScratchFolder folder;
  for (int i = 0; i < 12; ++i) folder.Place("tst", "tst" + std::to_string(i) + ".so");

  Keeper keeper;
  ASSERT_TRUE(keeper.StartSearch(Wide(folder.Path()), u"*.so", FALSE));
  // RemoveAll waits for the running search, so the keeper is idle and empty afterwards.
  keeper.RemoveAll();
  EXPECT_FALSE(keeper.IsBusy());
  EXPECT_EQ(keeper.GetPluginCount(), 0);

  // Gone while its search runs: the search ends before the list does.
  auto leaving = std::make_unique<Keeper>();
  ASSERT_TRUE(leaving->StartSearch(Wide(folder.Path()), u"*.so", FALSE));
  // Destroying the keeper in mid-search must end the search before the list goes.
  leaving.reset();
}

TEST(PluginKeeperTest, ADerivedKeeperCanTakeFurtherKinds) {
  class Type4Keeper : public Keeper {
  protected:
    std::unique_ptr<CQVAPIProxy> CreateProxy(DWORD shell, DWORD type, DWORD api) override {
      // Type 4 gets a plain proxy; other types keep the base keeper's choice.
      if (type == 4) return std::make_unique<CQVAPIProxy>();
      return Keeper::CreateProxy(shell, type, api);
    }
  };
  ScratchFolder folder;
  folder.Place("type4");
  folder.Place("tst");
  Type4Keeper keeper;
  keeper.Search(folder.Path());
  EXPECT_EQ(keeper.Files(), (std::vector<std::string> { "tst.so", "type4.so" }));
}

}  // namespace
