// Screen layouts in a profile file: which sections are layouts, their titles, the name rule, the
// dock-state files beside the profile, what survives a restart and what a failed write keeps.

#include "framework/layouts/CQVScreenLayoutProfile.h"
#include "framework/layouts/tests/LayoutsTestApp.h"

#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXBuffer.h"

#include <QDir>

#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Converts a CString to UTF-8 so gtest can compare and print titles and paths as plain text.
std::string U8(const CString& text) { return text.ToUtf8(); }

// Replaces the buffer's contents with the given bytes; an ASSERT in a void helper returns only
// from the helper, so a failed Alloc does not stop the calling test.
void Fill(CDPXGMemBuffer& buffer, const std::string& bytes) {
  ASSERT_TRUE(buffer.Alloc(static_cast<DWORD>(bytes.size())));
  std::copy(bytes.begin(), bytes.end(), buffer.Lock());
}

// The length comes from GetSize rather than from a terminator, so embedded NULs come back too; an
// empty buffer gives an empty string without being locked.
std::string BytesOf(CDPXGMemBuffer& buffer) {
  if (!buffer.GetSize()) return {};
  return std::string(reinterpret_cast<const char*>(buffer.Lock()), buffer.GetSize());
}

class ScreenLayoutProfile : public ::testing::Test {
protected:
  // Each test gets a fresh LayoutsTestApp, and TearDown destroys it; one test resets it early
  // itself to check the case with no application.
  void SetUp() override { app = std::make_unique<LayoutsTestApp>(); }
  void TearDown() override { app.reset(); }

  CString ProfilePath() const { return app->Path("layouts.ini"); }

  std::unique_ptr<LayoutsTestApp> app;
};

// The comment line and the keys inside sections are not layouts, so four sections give four
// layouts in file order. A Title naming a text key is looked up, a literal one is trimmed, and a
// blank or missing Title falls back to the section name.
TEST_F(ScreenLayoutProfile, SectionsAreLayoutsInFileOrderWithTitlesFromTextKeysOrLiterally) {
  WriteBytes(ProfilePath(),
             "; layouts\r\n"
             "[Default]\r\n"
             "[Review]\r\nTitle = STR_LAYOUT_REVIEW\r\n"
             "[Scan]\r\nTitle = Scanning by hand \r\nZoom = 150\r\n"
             "[Blank]\r\nTitle =   \r\n");
  CQVScreenLayoutProfile profile;
  ASSERT_TRUE(profile.SetFilename(ProfilePath()));
  ASSERT_EQ(profile.GetLayoutCount(), 4);
  const struct {
    int index;
    const char* title;
  } rows[] = {{0, "Default"}, {1, "Reviewing"}, {2, "Scanning by hand"}, {3, "Blank"}};
  for (const auto& row : rows) {
    CString title;
    EXPECT_TRUE(profile.GetLayoutName(row.index, title)) << row.index;
    EXPECT_EQ(U8(title), row.title) << "layout " << row.index;
  }
  CString title;
  // Indices are checked at both ends: 4 equals the count and -1 is below zero.
  EXPECT_FALSE(profile.GetLayoutName(4, title));
  EXPECT_FALSE(profile.GetLayoutName(-1, title));
  int zoom = 0;
  EXPECT_TRUE(profile.GetLayoutInfo(2, u"Zoom", zoom));
  EXPECT_EQ(zoom, 150);
  // The int overload reads only numeric values, and layout 1's Title is a text key.
  EXPECT_FALSE(profile.GetLayoutInfo(1, u"Title", zoom)) << "a text is no number";
  EXPECT_FALSE(profile.SetLayoutInfo(4, u"Zoom", 1)) << "no layout at that index";

  // The language changes after the profile was loaded, and the next GetLayoutName follows it, so
  // titles are resolved at each call rather than kept from SetFilename.
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"de-de", nullptr, FALSE));
  ASSERT_TRUE(profile.GetLayoutName(1, title));
  EXPECT_EQ(U8(title), "Prüfen") << "the title follows the language";
}

// One profile takes every row, and only valid names create layouts, so three are made: Review,
// Padded and the 20-character name, at indices 0, 1 and 2.
TEST_F(ScreenLayoutProfile, NamesFollowTheRuleTrimmedAndWithoutRegardToCase) {
  CQVScreenLayoutProfile profile;
  profile.SetFilename(ProfilePath());
  const struct {
    const char16_t* name;
    bool valid;
    const char* what;
  } rows[] = {
      {u"Review", true, "a plain name"},
      {u"  Padded  ", true, "blanks around are trimmed"},
      {u"ABCDEFGHIJKLMNOPQRST", true, "20 characters"},
      {u"ABCDEFGHIJKLMNOPQRSTU", false, "21 characters"},
      {u"   ", false, "blank"},
      {u"Layout.1", false, "a dot"},
      {u"A-B", false, "a hyphen"},
      {u"..", false, "the parent folder"},
      {u"a/b", false, "a separator"},
      {u"a\\b", false, "a Windows separator"},
      {u"Tab\there", false, "a control character"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CQVScreenLayoutProfile::CheckName(row.name), row.valid) << row.what;
    // CreateLayout gives the new index, or a negative value for a name CheckName rejects.
    const int index = profile.CreateLayout(row.name);
    EXPECT_EQ(index >= 0, row.valid) << row.what;
    if (row.valid) {
      EXPECT_EQ(profile.LayoutExist(row.name), index) << row.what;
    }
  }
  EXPECT_EQ(profile.LayoutExist(u"REVIEW"), profile.LayoutExist(u"review")) << "case does not count";
  // The name is trimmed before it is stored, so "  Padded  " is kept as "Padded" at index 1 and
  // "padded" finds it.
  EXPECT_EQ(profile.LayoutExist(u"padded"), 1);
  CString name;
  EXPECT_TRUE(profile.GetLayoutName(1, name));
  EXPECT_EQ(U8(name), "Padded");
  EXPECT_EQ(profile.GetLayoutCount(), 3);
}

// The first profile is destroyed when its scope closes, and a new one reads the same file, so
// everything checked must come from disk.
TEST_F(ScreenLayoutProfile, TwoLayoutsWithKeysAndDockStatesSurviveARestart) {
  // Bytes a text-mode write or a string copy would change.
  const std::string review("QVSB\0\r\n\x01\xff\x1a end", 14);
  const std::string scan(3000, '\x7f');
  {
    CQVScreenLayoutProfile profile;
    profile.SetFilename(ProfilePath());
    const int first = profile.CreateLayout(u"Review");
    ASSERT_EQ(first, 0);
    // The title is stored as the text key, and after the restart it reads as the looked-up text.
    EXPECT_TRUE(profile.SetLayoutInfo(first, u"Title", u"STR_LAYOUT_REVIEW"));
    CDPXGMemBuffer state;
    Fill(state, review);
    EXPECT_TRUE(profile.SaveDockState(first, state));
    const int second = profile.CreateLayout(u"Scan");
    ASSERT_EQ(second, 1);
    EXPECT_TRUE(profile.SetLayoutInfo(second, u"Zoom", 150));
    Fill(state, scan);
    EXPECT_TRUE(profile.SaveDockState(second, state));
  }
  CQVScreenLayoutProfile restarted;
  ASSERT_TRUE(restarted.SetFilename(ProfilePath()));
  ASSERT_EQ(restarted.GetLayoutCount(), 2);
  CString title;
  restarted.GetLayoutName(0, title);
  EXPECT_EQ(U8(title), "Reviewing");
  restarted.GetLayoutName(1, title);
  // Scan has no Title key, so its title is the section name.
  EXPECT_EQ(U8(title), "Scan");
  int zoom = 0;
  EXPECT_TRUE(restarted.GetLayoutInfo(1, u"Zoom", zoom));
  EXPECT_EQ(zoom, 150);
  CDPXGMemBuffer state;
  ASSERT_TRUE(restarted.LoadDockState(0, state));
  EXPECT_EQ(BytesOf(state), review);
  ASSERT_TRUE(restarted.LoadDockState(1, state));
  EXPECT_EQ(BytesOf(state), scan);
  // Dock-state files are named root name, a dot, the layout name and ".dockstate", beside the
  // profile.
  EXPECT_TRUE(Exists(app->Path("LAYOUTS.Review.dockstate")));
  EXPECT_TRUE(Exists(app->Path("LAYOUTS.Scan.dockstate")));
}

// Re-creating an existing name drops the old section, its keys and its dock-state file, then
// appends a fresh layout at the end.
TEST_F(ScreenLayoutProfile, ReCreatingALayoutStartsItAfreshAtTheEnd) {
  CQVScreenLayoutProfile profile;
  profile.SetFilename(ProfilePath());
  ASSERT_EQ(profile.CreateLayout(u"Review"), 0);
  profile.SetLayoutInfo(0, u"Title", u"Old");
  CDPXGMemBuffer state;
  Fill(state, "old state");
  ASSERT_TRUE(profile.SaveDockState(0, state));
  ASSERT_EQ(profile.CreateLayout(u"Scan"), 1);

  // "review" matches Review whatever the case, so Review is removed, Scan moves to 0 and the new
  // layout takes index 1.
  EXPECT_EQ(profile.CreateLayout(u"review"), 1) << "the last index";
  EXPECT_EQ(profile.GetLayoutCount(), 2);
  CString value;
  EXPECT_FALSE(profile.GetLayoutInfo(1, u"Title", value)) << "its keys are gone";
  EXPECT_FALSE(profile.LoadDockState(1, state));
  // The buffer still held "old state" from Fill, so a failed load must also empty it.
  EXPECT_EQ(state.GetSize(), 0u) << "a dock state that cannot be read leaves the buffer empty";
  EXPECT_FALSE(Exists(app->Path("LAYOUTS.Review.dockstate")));
}

TEST_F(ScreenLayoutProfile, DockStateFilesLieBesideTheProfileNamedAfterTheApplication) {
  CQVScreenLayoutProfile profile;
  CString path;
  profile.CreateLayout(u"Review");
  // Without SetFilename there is no folder, so there is no file name even after CreateLayout.
  EXPECT_FALSE(profile.GetDockStateFilename(0, path)) << "a profile without a path";
  profile.SetFilename(ProfilePath());
  ASSERT_EQ(profile.CreateLayout(u"Review"), 0);
  ASSERT_TRUE(profile.GetDockStateFilename(0, path));
  EXPECT_EQ(U8(path), U8(app->Path("LAYOUTS.Review.dockstate")));
  // With the root name cleared, the prefix and its dot both go, so the name is read from the
  // application at each call.
  app->m_strRootName.Empty();
  ASSERT_TRUE(profile.GetDockStateFilename(0, path));
  EXPECT_EQ(U8(path), U8(app->Path("Review.dockstate"))) << "no leading dot without a root name";
  EXPECT_FALSE(profile.GetDockStateFilename(1, path));
  // Once the application is destroyed, no name can be built.
  app.reset();
  EXPECT_FALSE(profile.GetDockStateFilename(0, path)) << "no application";
}

TEST_F(ScreenLayoutProfile, ADockStateThatCannotBeWrittenKeepsTheOneBefore) {
  CQVScreenLayoutProfile profile;
  profile.SetFilename(ProfilePath());
  ASSERT_EQ(profile.CreateLayout(u"Review"), 0);
  CDPXGMemBuffer state;
  Fill(state, "the layout before");
  ASSERT_TRUE(profile.SaveDockState(0, state));
  CString path;
  profile.GetDockStateFilename(0, path);
  // Owner read-only; the chmod to 0644 at the end gives write access back so the test folder can
  // be removed.
  ASSERT_EQ(chmod(path.ToUtf8().c_str(), 0444), 0);
  // The new state is longer than the old one, so a partial write would show in the bytes read
  // back.
  Fill(state, "a new layout, longer than the one before");
  EXPECT_FALSE(profile.SaveDockState(0, state));
  EXPECT_EQ(ReadBytes(path), "the layout before");
  chmod(path.ToUtf8().c_str(), 0644);
}

TEST_F(ScreenLayoutProfile, ReCreatingALayoutInAProfileThatCannotBeWrittenKeepsTheOldOneWhole) {
  CQVScreenLayoutProfile profile;
  profile.SetFilename(ProfilePath());
  ASSERT_EQ(profile.CreateLayout(u"Review"), 0);
  ASSERT_TRUE(profile.SetLayoutInfo(0, u"Title", u"Old"));
  CDPXGMemBuffer state;
  Fill(state, "old state");
  ASSERT_TRUE(profile.SaveDockState(0, state));
  // The whole profile is kept to compare after the failed re-creation.
  const std::string before = ReadBytes(ProfilePath());
  ASSERT_EQ(chmod(ProfilePath().ToUtf8().c_str(), 0444), 0);

  // -1 when the profile cannot be rewritten; the old section, its Title and its dock state must
  // all remain.
  EXPECT_EQ(profile.CreateLayout(u"Review"), -1);
  chmod(ProfilePath().ToUtf8().c_str(), 0644);
  EXPECT_EQ(ReadBytes(ProfilePath()), before);
  ASSERT_EQ(profile.LayoutExist(u"Review"), 0);
  CString title;
  EXPECT_TRUE(profile.GetLayoutInfo(0, u"Title", title));
  EXPECT_EQ(U8(title), "Old");
  ASSERT_TRUE(profile.LoadDockState(0, state)) << "the dock state went before the new layout was written";
  EXPECT_EQ(BytesOf(state), "old state");
}

TEST_F(ScreenLayoutProfile, SectionsWhoseNamesCouldLeaveTheFolderAreNoLayoutsAndStayUntouched) {
  // Without a root name the dock-state file is just the section name plus ".dockstate", so
  // "../victim" from the profiles folder would reach victim.dockstate.
  app->m_strRootName.Empty();
  // Each name, made into a dock-state path beside the profile, would reach the file "victim" in
  // the folder above or the profile itself.
  WriteBytes(app->Path("victim.dockstate"), "not ours");
  QDir().mkpath(QString::fromStdString(app->Path("profiles").ToUtf8()));
  const CString path = app->Path("profiles/layouts.ini");
  // Only Scan passes the name rule: dots, separators, blanks around the name and more than 20
  // characters rule out the other five.
  WriteBytes(path,
             "[../victim]\r\nTitle = Up\r\n"
             "[ Review ]\r\n"
             "[Scan]\r\n"
             "[sub/../../victim]\r\n"
             "[..\\victim]\r\n"
             "[A name that is far too long]\r\n");
  CQVScreenLayoutProfile profile;
  ASSERT_TRUE(profile.SetFilename(path));
  ASSERT_EQ(profile.GetLayoutCount(), 1);
  CString title;
  profile.GetLayoutName(0, title);
  EXPECT_EQ(U8(title), "Scan");
  // A section named with blanks around it is not trimmed into a layout when read from the file,
  // unlike a name given to CreateLayout.
  EXPECT_EQ(profile.LayoutExist(u"Review"), -1) << "a name with blanks around it in the file";
  // Deleting by index and deleting all touch only layouts: the sections that are not layouts and
  // the victim file stay.
  profile.DeleteLayout(0);
  profile.DeleteAllLayouts();
  EXPECT_EQ(ReadBytes(app->Path("victim.dockstate")), "not ours");
  const std::string left = ReadBytes(path);
  EXPECT_NE(left.find("[../victim]"), std::string::npos) << "a section that is no layout stays in the file";
  EXPECT_EQ(left.find("[Scan]"), std::string::npos);
}

TEST_F(ScreenLayoutProfile, DeletingRemovesSectionsAndDockStateFiles) {
  CQVScreenLayoutProfile profile;
  profile.SetFilename(ProfilePath());
  CDPXGMemBuffer state;
  Fill(state, "state");
  // Each new index goes straight to SaveDockState, giving three dock-state files.
  for (const char16_t* name : {u"One", u"Two", u"Three"}) profile.SaveDockState(profile.CreateLayout(name), state);
  profile.DeleteLayout(1);
  ASSERT_EQ(profile.GetLayoutCount(), 2);
  // Removing index 1 shifts Three from 2 to 1.
  EXPECT_EQ(profile.LayoutExist(u"Three"), 1);
  EXPECT_FALSE(Exists(app->Path("LAYOUTS.Two.dockstate")));
  profile.DeleteLayout(7);
  EXPECT_EQ(profile.GetLayoutCount(), 2) << "an index without a layout changes nothing";
  profile.DeleteAllLayouts();
  EXPECT_EQ(profile.GetLayoutCount(), 0);
  // Only the profile itself is left in the folder; every dock-state file is gone.
  EXPECT_EQ(FolderNames(app->Path("")), std::vector<std::string> {"layouts.ini"});
}

}  // namespace
