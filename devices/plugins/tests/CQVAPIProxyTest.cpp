/*
 * Tests of the shell proxy and the session proxy over built plug-in libraries. They cover the
 * library search path read from a path.msc profile beside the library, and loading a plug-in whose
 * own needs lie in a profile folder. They also cover the clean-up after failed connects, calls of
 * unbound exports that raise, the host record a session is opened with, and the size checks on
 * plug-in information.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>

#include "devices/plugins/CQVAPIProxy.h"
#include "devices/plugins/tests/PluginTestSupport.h"
#include "platform/core/module.h"

using namespace plugintest;

namespace {

class SearchPathProxy : public CQVAPIShellProxy {
public:
  // Reaches the protected search-path query of the shell proxy.
  std::string SearchPath(const std::filesystem::path& library) {
    CString path;
    GetPluginSearchPath(Wide(library), path);
    return path.ToUtf8();
  }
};

class FolderSettings : public ::testing::Test {
protected:
  void SetUp() override {
    // A trailing slash and padding spaces are given here; the expected paths show neither.
    CQVAPIShellProxy::SetAppDir(u"/opt/app/");
    CQVAPIShellProxy::SetSharedDir(u" /srv/shared ");
  }
  void TearDown() override {
    // Null clears the folders so that later tests see none.
    CQVAPIShellProxy::SetAppDir(nullptr);
    CQVAPIShellProxy::SetSharedDir(nullptr);
  }
};

using SearchPathTest = FolderSettings;

TEST_F(SearchPathTest, ComesFromThePathProfileBesideTheLibraryWithItsMacros) {
  struct Case {
    const char* what;
    const char* profile;  // null: no profile
    std::string expected;  // "<p>" stands for the plug-in folder
  };
  // With no profile, the path is the application folder, then the plug-in folder. A profile gives
  // every path value of [path] in file order, joined with ';', with $appdir$, $shareddir$ and
  // $plugindir$ replaced and backslashes turned into slashes.
  const Case cases[] = {
      { "no profile: application folder, then plug-in folder", nullptr, "/opt/app;<p>" },
      { "plug-in folder macro with a backslash", "[path]\r\npath = $plugindir$\\bin\r\n", "<p>/bin" },
      { "every value in file order, trimmed",
        "[path]\r\npath = $appdir$/lib\r\nother = /x\r\npath =  $shareddir$ \r\n[more]\r\npath = /y\r\n",
        "/opt/app/lib;/srv/shared" },
      { "macros are matched in exact case", "[path]\r\npath = $PluginDir$/bin\r\n", "$PluginDir$/bin" },
      { "values empty after replacement fall back to the default", "[path]\r\npath =\r\npath = \r\n",
        "/opt/app;<p>" },
      { "a profile without the section falls back too", "[paths]\r\npath = /z\r\n", "/opt/app;<p>" },
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    if (c.profile) folder.Write("A/path.msc", c.profile);
    const std::filesystem::path library = folder.Path() / "A" / "engine.so";
    std::string expected = c.expected;
    // The plug-in folder is known only once the scratch folder exists.
    if (auto at = expected.find("<p>"); at != std::string::npos)
      expected.replace(at, 3, (folder.Path() / "A").string());
    EXPECT_EQ(SearchPathProxy().SearchPath(library), expected) << c.what;
  }
}

TEST_F(SearchPathTest, FindsTheLibrariesAPluginNeedsWithoutTouchingTheEnvironment) {
  ScratchFolder folder;
  const auto library = folder.Place("needs_dep", "", "P/A");
  folder.Place("qvtestdep", "", "P/A/bin");
  const std::string pathBefore = ::getenv("PATH") ? ::getenv("PATH") : "";
  const char* ldBefore = ::getenv("LD_LIBRARY_PATH");

  CQVAPIShellProxy withoutProfile;
  // Without a profile, the dependency in P/A/bin is not found, and the connect fails and leaves
  // nothing loaded.
  EXPECT_FALSE(withoutProfile.Connect(Wide(library)));
  EXPECT_FALSE(withoutProfile.IsLoaded());
  EXPECT_TRUE(withoutProfile.GetPath().IsEmpty());

  // The profile adds P/A/bin, where the dependency lies.
  folder.Write("P/A/path.msc", "[path]\r\npath = $plugindir$\\bin\r\n");
  CQVAPIShellProxy proxy;
  ASSERT_TRUE(proxy.Connect(Wide(library)));
  auto value = reinterpret_cast<int (*)()>(::GetProcAddress(proxy.GetModule(), "TestPlugin_DependencyValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 4711);
  // The search folders are not passed through PATH or LD_LIBRARY_PATH.
  EXPECT_EQ(pathBefore, ::getenv("PATH") ? ::getenv("PATH") : "");
  EXPECT_EQ(ldBefore == nullptr, ::getenv("LD_LIBRARY_PATH") == nullptr);
}

TEST(ShellProxyTest, ConnectFailuresLeaveNothingLoaded) {
  ScratchFolder folder;
  folder.Write("readme.so", "not a library");
  const struct {
    const char* what;
    std::filesystem::path path;
  } cases[] = {
      { "library without QVAPI_CLOSESESSION", Built("no_close") },
      { "file that is no library", folder.Path() / "readme.so" },
      { "missing file", folder.Path() / "missing.so" },
      { "empty path", "" },
  };
  for (const auto& c : cases) {
    CQVAPIShellProxy proxy;
    // Connecting first shows that a failed connect also drops the earlier library and path, so
    // Reconnect has nothing to reload.
    ASSERT_TRUE(proxy.Connect(Wide(Built("tst")))) << c.what;
    EXPECT_FALSE(proxy.Connect(Wide(c.path))) << c.what;
    EXPECT_FALSE(proxy.IsLoaded()) << c.what;
    EXPECT_TRUE(proxy.GetPath().IsEmpty()) << c.what;
    EXPECT_FALSE(proxy.Reconnect()) << c.what;
  }
}

TEST(ShellProxyTest, ALibraryThatFailsToConnectIsUnloaded) {
  const std::string path = Built("no_close").string();
  CQVAPIShellProxy proxy;
  EXPECT_FALSE(proxy.Connect(Wide(path)));
  // RTLD_NOLOAD gives a handle only if the library is still loaded.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(handle, nullptr);
  if (handle) ::dlclose(handle);
}

// A default-constructed proxy has no export bound.
TEST(ShellProxyTest, CallsOfUnboundExportsRaiseToTheCaller) {
  CQVAPIShellProxy proxy;
  ULONG size = 0;
  void* function = nullptr;
  const auto raises = RaisesSdkException;
  EXPECT_TRUE(raises([&] { proxy.GetInfo(nullptr, &size); }));
  EXPECT_TRUE(raises([&] { proxy.OpenSession(nullptr); }));
  EXPECT_TRUE(raises([&] { proxy.GetInfoEx(nullptr, nullptr, &size); }));
  EXPECT_TRUE(raises([&] { proxy.GetProcAddress(nullptr, u"x", &function); }));
  EXPECT_TRUE(raises([&] { proxy.CloseSession(nullptr); }));
}

TEST(ProxyTest, OpensASessionWithTheHostRecordAndClosesIt) {
  const std::u16string longText(300, u'h');
  CQVAPIProxy first, second;
  first.SetProxyInfo(u"host one", longText.c_str(), nullptr);
  first.SetProxyLanguage(u"de");
  ASSERT_TRUE(first.Connect(Wide(Built("tst"))));
  ASSERT_NE(first.GetSession(), nullptr);

  TestPluginProbe probe = Probe(first);
  // 2064 is sizeof(QVAPI_PROXY_INFO) and 0x01000001 is QVAPI_MAKEVERSION(1, 0, 1); a bare
  // CQVAPIProxy leaves the type and the API version 0.
  EXPECT_EQ(probe.proxyInfo.dwSize, 2064u);
  EXPECT_EQ(probe.proxyInfo.dwAPIShellVersion, 0x01000001u);
  EXPECT_EQ(probe.proxyInfo.dwType, 0u);
  EXPECT_EQ(probe.proxyInfo.dwAPIVersion, 0u);
  EXPECT_EQ(FieldText(probe.proxyInfo.szHostText1, 256), u"host one");
  // 300 units are cut to 255 so the field keeps its NUL, and a null text becomes empty.
  EXPECT_EQ(FieldText(probe.proxyInfo.szHostText2, 256), longText.substr(0, 255));
  EXPECT_EQ(FieldText(probe.proxyInfo.szHostText3, 256), u"");
  EXPECT_EQ(FieldText(probe.proxyInfo.szLanguage, 256), u"de");
  EXPECT_EQ(probe.nOpenSessions, 1);

  // The second proxy shares the loaded library, so the first can watch its session close.
  ASSERT_TRUE(second.Connect(Wide(Built("tst"))));
  EXPECT_EQ(Probe(first).nOpenSessions, 2);
  second.Disconnect();
  EXPECT_EQ(second.GetSession(), nullptr);
  EXPECT_FALSE(second.IsLoaded());
  EXPECT_EQ(Probe(first).nOpenSessions, 1);
}

TEST(ProxyTest, APluginWithoutASessionIsNotConnected) {
  CQVAPIProxy proxy;
  EXPECT_FALSE(proxy.Connect(Wide(Built("no_session"))));
  EXPECT_FALSE(proxy.IsLoaded());
  EXPECT_EQ(proxy.GetSession(), nullptr);
}

TEST(ProxyTest, PluginInformationNeedsARecordOfFullSize) {
  const struct {
    const char* plugin;
    BOOL ok;
  } cases[] = { { "tst", TRUE }, { "info_size_0", FALSE }, { "info_size_12", FALSE } };
  for (const auto& c : cases) {
    DWORD shell = 1, type = 1, api = 1, version = 1;
    EXPECT_EQ(CQVAPIProxy::GetPluginInfo(Wide(Built(c.plugin)), shell, type, api, version), c.ok) << c.plugin;
    if (!c.ok) continue;
    EXPECT_EQ(shell, 0x01000001u);
    // 0x80000001 is QVAPI_TYPE_TST, and 0x02030004 packs version 2.3.4.
    EXPECT_EQ(type, 0x80000001u);
    EXPECT_EQ(api, 0x01000001u);
    EXPECT_EQ(version, 0x02030004u);
  }
}

TEST(ProxyTest, ExtendedInformationIsBoundedByItsFieldsAndNeedsASession) {
  CQVAPIProxy proxy;
  CString name, description, copyright;
  // Without a session nothing is read.
  EXPECT_FALSE(proxy.GetPluginInfoEx(name, description, copyright));
  ASSERT_TRUE(proxy.Connect(Wide(Built("tst"))));
  ASSERT_TRUE(proxy.GetPluginInfoEx(name, description, copyright));
  EXPECT_EQ(name.ToUtf8(), "Test plug-in");
  // The plug-in fills all 256 units of the description, so the text ends at the field's end.
  EXPECT_EQ(description.ToUtf8(), std::string(256, 'd'));
  EXPECT_EQ(copyright.ToUtf8(), "(c) tests");
}

}  // namespace
