// The shared store of screen layouts: a layout's keys and dock state, the save and delete dialogs
// with their questions and messages, and what each leaves on disk (never a lock file).

#include "framework/layouts/CQVSCLDeleteDialog.h"
#include "framework/layouts/CQVSCLItem.h"
#include "framework/layouts/CQVSCLManager.h"
#include "framework/layouts/CQVSCLSaveDialog.h"
#include "framework/layouts/tests/LayoutsTestApp.h"

#include "foundation/util/CDPXBuffer.h"
#include "platform/core/CFile.h"
#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "foundation/util/tests/InChild.h"
#include "foundation/util/tests/RemovalSwap.h"
#include "foundation/util/tests/Swapper.h"
#include "platform/core/tests/Neighbour.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/win/winctrl.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

enum : int { kSaveName = 1031, kDeleteList = 1034, kDeleteAll = 1035 };

std::string U8(const CString& text) { return text.ToUtf8(); }
void Click(CWnd& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
bool Open(CWnd& dialog) { return dialog.GetSafeHwnd() && dialog.IsWindowVisible(); }

std::vector<std::string> Entries(CWnd& dialog, int id) {
  std::vector<std::string> entries;
  const int count = static_cast<int>(dialog.SendDlgItemMessage(id, CB_GETCOUNT));
  for (int i = 0; i < count; ++i) {
    WCHAR text[64] {};
    dialog.SendDlgItemMessage(id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.push_back(U8(CString(text)));
  }
  return entries;
}

std::vector<std::string> Texts(const BoxRecorder& boxes) {
  std::vector<std::string> texts;
  for (const AskedBox& box : boxes.asked) texts.push_back(U8(box.text));
  return texts;
}

// A program's save: a window rectangle, a display name and a dock state; or a failure.
class Saving : public CQVSCLSaveDialog {
public:
  bool fail = false;
  std::string state = "dock state";
  CString displayName;

protected:
  BOOL SaveLayout(CQVSCLItem& item) override {
    if (fail) return FALSE;
    CDPXGMemBuffer buffer;
    buffer.Alloc(static_cast<DWORD>(state.size()));
    std::copy(state.begin(), state.end(), buffer.Lock());
    return item.Set_WindowRect(CRect(10, 20, 810, 620)) && (displayName.IsEmpty() || item.Set(u"SCL.DisplayName", displayName)) &&
           item.Set_DockState(buffer);
  }
};

class SharedStore : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<LayoutsTestApp>();
    root = app->Path("store/");
    QDir().mkpath(QString::fromStdString(root.ToUtf8()));
    store.SetRootDir(root);
  }
  void TearDown() override { app.reset(); }

  // Saves a layout through the store, as a program would without the dialog.
  void Put(LPCWSTR id, const std::function<void(CQVSCLItem&)>& write) {
    ASSERT_TRUE(store.IDExist(id) || store.Create(id));
    CQVSCLItem item;
    ASSERT_TRUE(store.Open(id, &item, FALSE));
    write(item);
    ASSERT_TRUE(store.Close(id, &item));
  }

  INT_PTR Save(CQVSCLSaveDialog& dialog, const std::function<void(CDialog&)>& script) {
    store.IDList_Refresh();
    return RunModal(dialog, [&] { return static_cast<INT_PTR>(dialog.DoDialog(store)); }, script);
  }

  // Types the name, presses OK, and tells whether the dialog is still open; then cancels it.
  bool SaveAs(CQVSCLSaveDialog& dialog, LPCWSTR name) {
    bool open = false;
    Save(dialog, [&](CDialog& d) {
      d.SetDlgItemText(kSaveName, name);
      Click(d, IDOK);
      open = Open(d);
      if (open) Click(d, IDCANCEL);
    });
    return open;
  }

  std::unique_ptr<LayoutsTestApp> app;
  CString root;
  CQVSCLManager store;
};

TEST_F(SharedStore, ALayoutKeepsItsKeysAndDockStateInItsFolder) {
  Put(u"Work", [](CQVSCLItem& item) {
    EXPECT_TRUE(item.Set_ScreenSize(1920, 1080));
    EXPECT_TRUE(item.Set_WindowRect(CRect(900, 700, 100, 50))) << "given right to left, bottom to top";
    EXPECT_TRUE(item.Set_Language(u"de-de"));
    CDPXGMemBuffer state;
    state.Alloc(5);
    std::copy_n("a\0b\r\n", 5, state.Lock());
    EXPECT_TRUE(item.Set_DockState(state));
  });
  const std::string profile = ReadBytes(root + u"Work/profile");
  EXPECT_EQ(profile.rfind("\xEF\xBB\xBF[Screen Layout]\r\n", 0), 0u) << profile;
  EXPECT_EQ(ReadBytes(root + u"Work/dockstate"), std::string("a\0b\r\n", 5));

  CQVSCLItem item;
  ASSERT_TRUE(store.Open(u"work", &item, TRUE));
  int width = -1, height = -1;
  item.Get_ScreenSize(width, height);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  CRect rect;
  item.Get_WindowRect(rect);
  EXPECT_EQ(rect, CRect(100, 50, 900, 700));
  CString language;
  EXPECT_TRUE(item.Get_Language(language));
  EXPECT_EQ(U8(language), "de-de");
  CDPXGMemBuffer state;
  ASSERT_TRUE(item.Get_DockState(state));
  EXPECT_EQ(state.GetSize(), 5u);
}

TEST_F(SharedStore, MissingOrUnfitValuesReadAsTheirDefaults) {
  const struct {
    const char* profile;
    CRect rect;
    int width, height;
    const char* what;
  } rows[] = {
      {"", CRect(0, 0, 0, 0), 7, 8, "no keys"},
      {"SCL.WindowLeft=5\r\nSCL.WindowTop=6\r\nSCL.WindowWidth=-5\r\nSCL.WindowHeight=40\r\nSCL.ScreenWidth=640\r\n",
       CRect(5, 6, 5, 46), 640, 8, "a negative width"},
      {"SCL.WindowLeft=2147483000\r\nSCL.WindowWidth=2147483000\r\nSCL.WindowHeight=abc\r\n", CRect(2147483000, 0, INT_MAX, 0), 7,
       8, "an edge past the range, a height that is no number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QDir().mkpath(QString::fromStdString(U8(root + u"Odd")));
    WriteBytes(root + u"Odd/profile", std::string("[Screen Layout]\r\n") + row.profile);
    CQVSCLItem item;
    ASSERT_TRUE(store.Open(u"Odd", &item, TRUE));
    CRect rect(1, 1, 1, 1);
    item.Get_WindowRect(rect);
    EXPECT_EQ(rect, row.rect);
    int width = 7, height = 8;
    item.Get_ScreenSize(width, height);
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
    CDPXGMemBuffer state;
    EXPECT_FALSE(item.Get_DockState(state)) << "no dock-state file";
    EXPECT_EQ(state.GetSize(), 0u);
  }
}

TEST_F(SharedStore, DisplayNamesComeFromTheTextKeyTheNameOrTheID) {
  Put(u"A", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayNameID", u"STR_LAYOUT_REVIEW"); });
  Put(u"B", [](CQVSCLItem& item) {
    item.Set(u"SCL.DisplayNameID", u"NO_SUCH_KEY");
    item.Set(u"SCL.DisplayName", u"  Night shift ");
  });
  Put(u"C", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"   "); });
  ASSERT_EQ(store.IDList_Refresh(), 3);
  const char* expected[] = {"Reviewing", "Night shift", "C"};
  for (int i = 0; i < 3; ++i) {
    CString name;
    EXPECT_TRUE(store.IDList_GetDisplayName(i, name));
    EXPECT_EQ(U8(name), expected[i]) << "layout " << i;
  }
  CString name;
  EXPECT_FALSE(store.IDList_GetDisplayName(3, name));
}

TEST_F(SharedStore, SavingANewNameWritesTheLayoutUnderTheTrimmedNameAndLeavesNoLock) {
  Saving dialog;
  BoxRecorder boxes;
  EXPECT_FALSE(SaveAs(dialog, u"  Evening  "));
  EXPECT_TRUE(boxes.asked.empty()) << Texts(boxes)[0];
  EXPECT_EQ(FolderNames(root), std::vector<std::string> {"Evening"});
  EXPECT_EQ(FolderNames(root + u"Evening"), (std::vector<std::string> {"dockstate", "profile"}));
  EXPECT_EQ(ReadBytes(root + u"Evening/dockstate"), "dock state");
  EXPECT_NE(ReadBytes(root + u"Evening/profile").find("SCL.WindowWidth = 800"), std::string::npos);
}

TEST_F(SharedStore, SavingRefusesNamesAgainstTheRule) {
  // (The box takes no more than 20 characters.)
  for (const char16_t* name : {u"My.Layout", u"Layout-2", u"../Up", u"   "}) {
    SCOPED_TRACE(U8(CString(name)));
    Saving dialog;
    BoxRecorder boxes;
    EXPECT_TRUE(SaveAs(dialog, name));
    EXPECT_EQ(Texts(boxes), std::vector<std::string> {
                                "The name is not valid. It may have up to 20 characters, none of \\ / : . ( ) [ ] { } * ? % & + - < >."});
  }
  EXPECT_TRUE(FolderNames(root).empty());
}

TEST_F(SharedStore, OverwritingAsksFirstAndNoChangesNothing) {
  Put(u"Work", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Old"); });
  const std::string before = ReadBytes(root + u"Work/profile");
  {
    Saving dialog;
    BoxRecorder boxes({IDNO});
    EXPECT_TRUE(SaveAs(dialog, u"Work"));
    EXPECT_EQ(Texts(boxes), std::vector<std::string> {"A screen layout of this name exists. Do you want to replace it?"})
        << "No ends quietly";
    EXPECT_EQ(ReadBytes(root + u"Work/profile"), before);
    EXPECT_EQ(FolderNames(root + u"Work"), std::vector<std::string> {"profile"});
  }
  Saving dialog;
  BoxRecorder boxes({IDYES});
  dialog.state = "replaced";
  EXPECT_FALSE(SaveAs(dialog, u"Work"));
  EXPECT_EQ(ReadBytes(root + u"Work/dockstate"), "replaced");
  EXPECT_EQ(FolderNames(root), std::vector<std::string> {"Work"});
}

TEST_F(SharedStore, PickingAListedDisplayNameSavesThatLayout) {
  Put(u"L1", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayNameID", u"STR_LAYOUT_SCAN"); });
  Put(u"L2", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Archive"); });
  Put(u"Zoo", [](CQVSCLItem& item) { item.Set_Language(u"en-us"); });
  Saving dialog;
  BoxRecorder boxes({IDYES});
  std::vector<std::string> entries;
  bool open = true;
  Save(dialog, [&](CDialog& d) {
    entries = Entries(d, kSaveName);
    d.SendDlgItemMessage(kSaveName, CB_SETCURSEL, 1);
    Click(d, IDOK);
    open = Open(d);
  });
  EXPECT_EQ(entries, (std::vector<std::string> {"Archive", "Scanning", "Zoo"})) << "sorted by the box";
  EXPECT_FALSE(open);
  EXPECT_EQ(Texts(boxes), std::vector<std::string> {"A screen layout of this name exists. Do you want to replace it?"});
  EXPECT_EQ(FolderNames(root), (std::vector<std::string> {"L1", "L2", "Zoo"})) << "no layout named after the display name";
  EXPECT_EQ(ReadBytes(root + u"L1/dockstate"), "dock state");
}

TEST_F(SharedStore, AFailedSaveKeepsAnExistingLayoutAndRemovesANewOne) {
  Put(u"Work", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Old"); });
  const std::string before = ReadBytes(root + u"Work/profile");
  for (const char16_t* name : {u"Work", u"Fresh"}) {
    SCOPED_TRACE(U8(CString(name)));
    Saving dialog;
    dialog.fail = true;
    BoxRecorder boxes({IDYES});
    EXPECT_TRUE(SaveAs(dialog, name));
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(U8(boxes.asked.back().text), "The screen layout could not be saved. Another workstation may be saving it.");
  }
  EXPECT_EQ(FolderNames(root), std::vector<std::string> {"Work"});
  EXPECT_EQ(ReadBytes(root + u"Work/profile"), before);
}

TEST_F(SharedStore, ALayoutHeldByAnotherWriterCannotBeSavedNorDeleted) {
  Put(u"Work", [](CQVSCLItem& item) { item.Set_Language(u"en-us"); });
  Put(u"Spare", [](CQVSCLItem& item) { item.Set_Language(u"en-us"); });
  CQVSCLManager elsewhere;
  elsewhere.SetRootDir(root);
  auto held = std::make_unique<CQVSCLItem>();
  ASSERT_TRUE(elsewhere.Open(u"Work", held.get(), FALSE));
  {
    Saving dialog;
    BoxRecorder boxes({IDYES});
    EXPECT_TRUE(SaveAs(dialog, u"Work"));
    EXPECT_EQ(U8(boxes.asked.back().text), "The screen layout could not be saved. Another workstation may be saving it.");
  }
  {
    CQVSCLDeleteDialog dialog;
    BoxRecorder boxes({IDYES});
    bool open = false;
    store.IDList_Refresh();
    RunModal(dialog, [&] { return static_cast<INT_PTR>(dialog.DoDialog(store)); },
             [&](CDialog& d) {
               d.CheckDlgButton(kDeleteAll, BST_CHECKED);
               Click(d, kDeleteAll);
               Click(d, IDOK);
               open = Open(d);
               if (open) Click(d, IDCANCEL);
             });
    EXPECT_TRUE(open) << "a delete-all that left a layout is no success";
    EXPECT_EQ(Texts(boxes), (std::vector<std::string> {"Do you want to delete all screen layouts?",
                                                        "The screen layout could not be deleted. Another workstation may be using it."}));
  }
  EXPECT_EQ(FolderNames(root), (std::vector<std::string> {"Work", "Work.lck"})) << "the other layout is gone";
  held.reset();
  EXPECT_EQ(FolderNames(root), std::vector<std::string> {"Work"}) << "the holder's lock goes with it";
}

TEST_F(SharedStore, DeletingAsksAndDeletesTheChosenLayout) {
  Put(u"B", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Second"); });
  Put(u"A", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"First"); });
  CQVSCLDeleteDialog dialog;
  BoxRecorder boxes({IDNO, IDYES});
  std::vector<std::string> entries;
  bool listEnabled = false, openAfterNo = false, open = true;
  store.IDList_Refresh();
  const INT_PTR result = RunModal(dialog, [&] { return static_cast<INT_PTR>(dialog.DoDialog(store)); },
                                  [&](CDialog& d) {
                                    entries = Entries(d, kDeleteList);
                                    listEnabled = d.GetDlgItem(kDeleteList)->IsWindowEnabled();
                                    d.SendDlgItemMessage(kDeleteList, CB_SETCURSEL, 1);
                                    Click(d, IDOK);
                                    openAfterNo = Open(d);
                                    Click(d, IDOK);
                                    open = Open(d);
                                  });
  EXPECT_EQ(result, TRUE);
  EXPECT_FALSE(open);
  EXPECT_TRUE(openAfterNo);
  EXPECT_TRUE(listEnabled);
  EXPECT_EQ(entries, (std::vector<std::string> {"First", "Second"}));
  EXPECT_EQ(Texts(boxes), (std::vector<std::string> {"Do you want to delete the chosen screen layout?",
                                                      "Do you want to delete the chosen screen layout?"}));
  EXPECT_EQ(FolderNames(root), std::vector<std::string> {"A"});
}

// A deleted layout is moved aside and then removed: a neighbour who put another layout at the aside
// name right then had that one deleted.
TEST_F(SharedStore, DeletingALayoutDeletesNoFolderButThatLayout) {
  Put(u"A", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"First"); });
  Put(u"B", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Second"); });
  std::string aside;
  BOOL deleted = FALSE;
  {
    RemovalSwap swap(".dl", "A.elsewhere", "B");
    deleted = store.Delete(u"A");
    aside = swap.At();
  }
  ASSERT_FALSE(aside.empty()) << "the layout was not removed as a tree";
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(FolderNames(root + CString::FromUtf8(aside)).empty()) << "the layout swapped in was deleted";
  EXPECT_TRUE(FolderNames(root + u"A.elsewhere").empty()) << "the deleted layout kept its files";
}

TEST_F(SharedStore, DeletingFromAnEmptyOrUnrefreshedListShowsOnlyAMessage) {
  Put(u"A", [](CQVSCLItem&) {});
  CQVSCLDeleteDialog dialog;
  BoxRecorder boxes;
  EXPECT_FALSE(dialog.DoDialog(store)) << "the list was never refreshed";
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(Texts(boxes), std::vector<std::string> {"There is no saved screen layout."});
  EXPECT_EQ(FolderNames(root), std::vector<std::string> {"A"});
}

}  // namespace

// The lock file used to be opened with create and truncate, following links: a link planted as
// "layout01.lck" in the shared folder emptied the file it led to at the next save.
TEST_F(SharedStore, ALinkPlantedAsALayoutsLockFileFailsTheSaveAndLeavesItsTargetAsItWas) {
  Put(u"layout01", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Old"); });
  const std::string before = ReadBytes(root + u"layout01/profile");
  const CString victim = app->Path("victim");
  {
    CFile file(victim, CFile::modeCreate | CFile::modeWrite);
    file.Write("another user's data", 19);
  }
  for (const char16_t* name : {u"layout01", u"layout02"}) {
    SCOPED_TRACE(U8(CString(name)));
    std::filesystem::create_symlink(victim.ToUtf8(), (root + name + u".lck").ToUtf8());
    Saving dialog;
    BoxRecorder boxes({IDYES});
    EXPECT_TRUE(SaveAs(dialog, name));
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(U8(boxes.asked.back().text), "The screen layout could not be saved. Another workstation may be saving it.");
    EXPECT_EQ(ReadBytes(victim), "another user's data");
  }
  EXPECT_EQ(ReadBytes(root + u"layout01/profile"), before);
  EXPECT_EQ(FolderNames(root), (std::vector<std::string> {"layout01", "layout01.lck", "layout02.lck"}));
}

// A layout that was a link to a folder elsewhere used to be listed and opened through the link,
// and the next save of it copied that folder's files (another user's private ones, say) into the
// shared store. A link in a layout's place is not a layout: not listed, not opened, not saved
// through; deleting it removes the link alone.
TEST_F(SharedStore, ALinkInALayoutsPlaceIsNeitherListedNorOpenedNorCopiedIntoTheStore) {
  Put(u"Plain", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Plain"); });
  const std::string secret = app->Path("private").ToUtf8();
  std::filesystem::create_directory(secret);
  const std::string profile = "\xEF\xBB\xBF[Screen Layout]\r\nSCL.DisplayName=Secret\r\n";
  WriteBytes(CString::FromUtf8(secret + "/profile"), profile);
  WriteBytes(CString::FromUtf8(secret + "/mail password"), "not for the store");
  ASSERT_EQ(::chmod(secret.c_str(), 0700), 0);
  std::filesystem::create_symlink(secret, (root + u"Private").ToUtf8());

  EXPECT_EQ(store.IDList_Refresh(), 1);
  CString name;
  EXPECT_TRUE(store.IDList_GetDisplayName(0, name));
  EXPECT_EQ(U8(name), "Plain");
  for (const BOOL readOnly : {TRUE, FALSE}) {
    CQVSCLItem item;
    EXPECT_FALSE(store.Open(u"Private", &item, readOnly)) << "read-only " << readOnly;
    EXPECT_FALSE(item.IsOpen());
  }
  Saving dialog;
  BoxRecorder boxes({IDYES});
  EXPECT_TRUE(SaveAs(dialog, u"Private"));
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(U8(boxes.asked.back().text), "The screen layout could not be saved. Another workstation may be saving it.");

  EXPECT_TRUE(std::filesystem::is_symlink((root + u"Private").ToUtf8()));
  EXPECT_EQ(FolderNames(root), (std::vector<std::string> {"Plain", "Private"}));
  EXPECT_EQ(FolderNames(CString::FromUtf8(secret)), (std::vector<std::string> {"mail password", "profile"}));
  EXPECT_EQ(ReadBytes(CString::FromUtf8(secret + "/profile")), profile);
  EXPECT_TRUE(store.Delete(u"Private"));
  EXPECT_EQ(FolderNames(root), std::vector<std::string> {"Plain"});
  EXPECT_EQ(FolderNames(CString::FromUtf8(secret)), (std::vector<std::string> {"mail password", "profile"}));
}

// A named pipe in a layout's folder used to be opened for the reader's copy, and listing the
// display names waited for a writer for ever. Pipes are left out of the copies: the layout reads
// as if the pipe were not there.
TEST_F(SharedStore, APipeInALayoutsFolderNeverHoldsUpItsReaders) {
  Put(u"Piped", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Piped layout"); });
  QDir().mkpath(QString::fromStdString((root + u"Pipe").ToUtf8()));
  PipeGuard beside((root + u"Piped/pipe").ToUtf8());
  PipeGuard asProfile((root + u"Pipe/profile").ToUtf8());
  ASSERT_TRUE(beside.Made() && asProfile.Made());
  ASSERT_EQ(store.IDList_Refresh(), 2);
  // The list is sorted: "Pipe", then "Piped". A pipe for a profile is refused, never read as none.
  CString name, file;
  EXPECT_FALSE(store.IDList_GetDisplayName(0, name));
  EXPECT_EQ(store.GetOpenError(), EINVAL);
  store.GetOpenErrorFile(file);
  EXPECT_EQ(U8(file), U8(root + u"Pipe/profile"));
  EXPECT_TRUE(store.IDList_GetDisplayName(1, name));
  EXPECT_EQ(U8(name), "Piped layout");
  EXPECT_EQ(store.GetOpenError(), 0);
  EXPECT_FALSE(beside.Released()) << "a reader waited on the pipe beside the profile";
  EXPECT_FALSE(asProfile.Released()) << "a reader waited on the pipe in the profile's place";
}

// Opening a layout used to name every file of its copy by its whole path, walked from the root
// at each level: a layout nested 800 folders deep took many seconds to open, and one deeper than
// a path can name (4,096 bytes) could not be opened, saved or deleted at all.
TEST_F(SharedStore, ALayoutDeeperThanAPathCanNameIsOpenedSavedAndDeletedWhole) {
  const std::string folderName(100, 'n');
  constexpr size_t kDepth = 60;
  Put(u"Deep", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Deep"); });
  ASSERT_TRUE(MakeFolderChain((root + u"Deep/tree").ToUtf8(), kDepth, folderName));

  CString working;
  {
    CQVSCLItem item;
    ASSERT_TRUE(store.Open(u"Deep", &item, TRUE));
    item.GetWorkingPath(working);
    EXPECT_EQ(ReadChainLeaf((working + u"/tree").ToUtf8(), kDepth, folderName), "bottom");
    CString name;
    item.Get_DisplayName(name);
    EXPECT_EQ(U8(name), "Deep");
    EXPECT_TRUE(store.Close(u"Deep", &item));
  }
  EXPECT_FALSE(Exists(working)) << "the working copy is gone";

  Put(u"Deep", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Deeper"); });
  EXPECT_EQ(ReadChainLeaf((root + u"Deep/tree").ToUtf8(), kDepth, folderName), "bottom") << "a save keeps the whole tree";
  EXPECT_TRUE(store.Delete(u"Deep"));
  EXPECT_TRUE(FolderNames(root).empty());
}

// A 1 GB sparse "profile" was copied and read whole when the layouts were listed with their
// display names: the layout is refused before anything of it is read.
TEST_F(SharedStore, ALayoutFileLargerThanItsBoundIsRefusedUnread) {
  Put(u"Plain", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Plain"); });
  Put(u"Huge", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Huge"); });
  const std::string profile = (root + u"Huge/profile").ToUtf8();
  ASSERT_EQ(::truncate(profile.c_str(), off_t(1) << 30), 0);
  ASSERT_EQ(store.IDList_Refresh(), 2);
  const ChildOutcome outcome = RunInChild(
      [&] {
        CString name;
        CQVSCLItem item;
        // The list is sorted: "Huge", then "Plain".
        return !store.IDList_GetDisplayName(0, name) && store.IDList_GetDisplayName(1, name) && name == CString(u"Plain") &&
               !store.Open(u"Huge", &item, FALSE) && !item.IsOpen();
      },
      std::chrono::seconds(2));
  EXPECT_TRUE(outcome.finished) << "the refusal took longer than two seconds";
  EXPECT_TRUE(outcome.result);
  EXPECT_LT(outcome.grownKilobytes, 100 * 1024) << "the profile was read into memory";
  EXPECT_EQ(std::filesystem::file_size(profile), std::uintmax_t(1) << 30);
}

// A layout's profile or dock state that is there but cannot be read used to be left out of the
// copy, and the layout opened as one without keys or dock state, which a save then wrote over: it
// is refused before anything is copied, naming the file and why, for reading and for a save alike,
// and stays as it was.
TEST_F(SharedStore, AProfileOrDockStateThatCannotBeReadIsRefusedByName) {
  TestFolder folder;
  const struct {
    Plant plant;
    int error;
  } rows[] = { { Plant::Fifo, EINVAL }, { Plant::LinkToFile, ELOOP }, { Plant::Sparse, EFBIG }, { Plant::Folder, EISDIR } };
  for (const char* file : { "profile", "dockstate" }) {
    for (const auto& row : rows) {
      const std::string where = std::string(PlantName(row.plant)) + " at " + file;
      std::error_code ignored;
      std::filesystem::remove_all(folder.Native("store"), ignored);
      folder.MakeFolder("store/L1");
      folder.Write("store/L1/profile", "\xEF\xBB\xBF[Screen Layout]\r\nSCL.DisplayName=Layout one\r\n");
      folder.Write("store/L1/dockstate", "dock");
      const VictimHome victim(folder);
      ASSERT_TRUE(PlantAt(folder, std::string("store/L1/") + file, row.plant, victim)) << where;
      const auto planted = PlantIdentity(folder, std::string("store/L1/") + file);
      store.SetRootDir(folder.Wide("store/"));
      ASSERT_EQ(store.IDList_Refresh(), 1) << where;
      for (const BOOL readOnly : { TRUE, FALSE }) {
        CQVSCLItem item;
        EXPECT_FALSE(store.Open(u"L1", &item, readOnly)) << where;
        EXPECT_EQ(store.GetOpenError(), row.error) << where;
        CString named;
        store.GetOpenErrorFile(named);
        EXPECT_EQ(U8(named), folder.Native("store/L1/") + file) << where;
      }
      EXPECT_EQ(PlantIdentity(folder, std::string("store/L1/") + file), planted) << where << ": the plant was replaced";
    }
  }
}

// The layout's place was checked for a link before and after the copy, and copied by its name in
// between: a loop exchanging the layout with a link to a private folder won 114 of 156 opens.
// Here a second process exchanges them as fast as it can while this one opens and saves the
// layout: no open sees the private files, and none reaches the store.
TEST_F(SharedStore, ALayoutSwappedWithALinkWhileItIsOpenedNeverBringsInAPrivateFile) {
  Put(u"Shared", [](CQVSCLItem& item) { item.Set(u"SCL.DisplayName", u"Shared"); });
  const std::string secret = app->Path("private").ToUtf8();
  std::filesystem::create_directory(secret);
  WriteBytes(CString::FromUtf8(secret + "/mail password"), "not for the store");
  const std::string shared = root.ToUtf8();
  const pid_t swapper = StartSwapping(shared, "Shared", secret);
  ASSERT_GT(swapper, 0);
  // Run until enough opens got through rather than for a fixed time, which a loaded machine starves.
  int opens = 0, wins = 0, calls = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); opens <= 20 && std::chrono::steady_clock::now() < end; ++calls) {
    CQVSCLItem item;
    if (!store.Open(u"Shared", &item, FALSE)) continue;
    ++opens;
    CString working;
    item.GetWorkingPath(working);
    if (std::filesystem::exists(working.ToUtf8() + "/mail password")) ++wins;
    item.Set(u"SCL.Language", calls % 2 ? u"German" : u"English");
    store.Close(u"Shared", &item);
  }
  StopSwapping(swapper);

  EXPECT_GT(opens, 20);
  EXPECT_EQ(wins, 0) << "of " << opens << " opens";
  EXPECT_EQ(FolderNames(CString::FromUtf8(secret)), std::vector<std::string> { "mail password" });
  for (const auto& entry : std::filesystem::recursive_directory_iterator(shared))
    EXPECT_NE(entry.path().filename(), "mail password") << entry.path();
}

// Every operation of the layout store, with each thing a neighbour who may write the shared root
// can plant at each name the operation touches below the root: the layout's folder, its lock file,
// its profile and its dock state. A set-uid program planted as a layout's file came back to the
// store on a save as the victim's own, still set-uid, for the neighbour to run. Whatever is
// planted, no operation may bring in, change or delete anything of the victim's, hand it to the
// caller, make a set-id file, or take more than two seconds or 100 MB.
TEST_F(SharedStore, EveryOperationWithEveryPlantAtEveryNameLeavesTheVictimAloneAndMakesNoSetIdFile) {
  TestFolder folder;
  ScopedEnvironment tmp("TMPDIR", folder.Native("tmp").c_str());
  const std::string shared = folder.Native("store");
  store.SetRootDir(folder.Wide("store"));
  // Whether the text holds the victim's secret.
  const auto leaks = [](const std::string& text) { return text.find(VictimHome::kSecret) != std::string::npos; };
  // What a caller is handed by an open layout: its keys, its dock state and its working copy.
  const auto handed = [&](CQVSCLItem& item) {
    CString name, language;
    CDPXGMemBuffer state;
    item.Get_DisplayName(name);
    item.Get_Language(language);
    std::string bytes;
    if (item.Get_DockState(state) && state.GetSize()) bytes.assign(reinterpret_cast<const char*>(state.Lock()), state.GetSize());
    bool secret = false;
    const bool setId = !SetIdFilesUnder(folder, "tmp", "", &secret).empty();
    return !setId && !secret && !leaks(U8(name)) && !leaks(U8(language)) && !leaks(bytes);
  };
  // Each operation answers whether what it handed its caller was clean; whether it succeeded is
  // not asked here.
  using Operation = std::function<bool(CQVSCLManager&)>;
  const std::pair<const char*, Operation> operations[] = {
    { "IDList_Refresh", [](CQVSCLManager& s) { s.IDList_Refresh(); return true; } },
    { "IDList_GetDisplayName", [&](CQVSCLManager& s) {
        CString name;
        s.IDList_Refresh();
        for (int i = 0; s.IDList_GetDisplayName(i, name); ++i) {
          if (leaks(U8(name))) return false;
        }
        return true;
      } },
    { "IDExist", [](CQVSCLManager& s) { s.IDExist(u"L1"); return true; } },
    { "Create", [](CQVSCLManager& s) { s.Create(u"L1"); return true; } },
    { "Open for reading", [&](CQVSCLManager& s) {
        CQVSCLItem item;
        return !s.Open(u"L1", &item, TRUE) || (handed(item) && s.Close(u"L1", &item));
      } },
    { "a save: Open for writing, keys and dock state, Close", [&](CQVSCLManager& s) {
        CQVSCLItem item;
        if (!s.Open(u"L1", &item, FALSE)) return true;
        CDPXGMemBuffer state;
        state.Alloc(4);
        std::copy_n("dock", 4, state.Lock());
        const bool clean = handed(item);
        item.Set_Language(u"English");
        item.Set_DockState(state);
        s.Close(u"L1", &item);
        return clean;
      } },
    { "Open for writing, then Discard", [&](CQVSCLManager& s) {
        CQVSCLItem item;
        return !s.Open(u"L1", &item, FALSE) || (handed(item) && s.Discard(u"L1", &item));
      } },
    { "Delete", [](CQVSCLManager& s) { s.Delete(u"L1"); return true; } },
    { "DeleteIfEmpty", [](CQVSCLManager& s) { s.DeleteIfEmpty(u"L1"); return true; } },
    { "DeleteAll", [](CQVSCLManager& s) { s.DeleteAll(); return true; } },
  };
  for (const std::string name : { "L1", "L1.lck", "L1/profile", "L1/dockstate" }) {
    for (Plant plant : EveryPlant()) {
      for (const auto& [operation, run] : operations) {
        SCOPED_TRACE(std::string(operation) + " with " + PlantName(plant) + " at " + name);
        std::error_code ignored;
        std::filesystem::remove_all(shared, ignored);
        std::filesystem::remove_all(folder.Native("tmp"), ignored);
        folder.MakeFolder("tmp");
        folder.MakeFolder("store/L1");
        folder.Write("store/L1/profile", "\xEF\xBB\xBF[Screen Layout]\r\nSCL.DisplayName=Layout one\r\n");
        folder.Write("store/L1/dockstate", "dock");
        const VictimHome victim(folder);
        const std::string planted = "store/" + name;
        ASSERT_TRUE(PlantAt(folder, planted, plant, victim));
        const auto plantIdentity = PlantIdentity(folder, planted);
        const auto before = victim.Snapshot();

        const ChildOutcome outcome = RunInChild([&] { return run(store); }, std::chrono::seconds(2));
        EXPECT_TRUE(outcome.finished) << "it took longer than two seconds";
        EXPECT_TRUE(outcome.result) << "the caller was handed a set-id file or the victim's secret";
        EXPECT_LT(outcome.grownKilobytes, 100 * 1024);
        ExpectTheVictimLeftAlone(folder, victim, before, "store", planted, plantIdentity, "tmp");
        if (HasFailure()) return;
      }
    }
  }
}
