// The source manager's dialogs driven as a user drives them: the selection dialog sets the default
// source, and the source's settings dialog sets up the device for the scans that follow, which
// must match what scanimage gives with the same options.
#include "SaneTestDevice.h"
#include "SourceDialogDriver.h"
#include "TwainSession.h"

#include "platform/twain/dialogids.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/winctrl.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// The caller's loop while the source's dialog is up, as the scanner engine runs it: every message
// goes to the source first. Answers the source's next event, or MSG_NULL when none came in time.
TW_UINT16 AwaitEvent(TwainSession& session, int timeoutMs = 3000) {
  QElapsedTimer clock;
  clock.start();
  MSG msg {};
  while (clock.elapsed() < timeoutMs) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      QThread::msleep(1);
      continue;
    }
    TW_EVENT event {&msg, MSG_NULL};
    if (session.Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else if (event.TWMessage != MSG_NULL) {
      return event.TWMessage;
    }
  }
  return MSG_NULL;
}

TEST(SourceDialogs, SelectionMakesThePickedSourceTheDefaultAndCancelKeepsIt) {
  SaneTestDevice device;
  TwainSession session;
  ASSERT_TRUE(session.Opened());
  constexpr int kCancel = -1, kDestroy = -2;
  const struct {
    const char* what;
    int pick;  // kCancel, kDestroy or the line clicked
    TW_UINT16 rc;
    int shownSelected;
    const char* defaultAfter;
  } cases[] = {
      {"cancelled", kCancel, TWRC_CANCEL, 0, "test:0"},
      {"the second device picked", 1, TWRC_SUCCESS, 0, "test:1"},
      {"opened again with the new default", kCancel, TWRC_CANCEL, 1, "test:1"},
      {"the dialog destroyed before a pick", kDestroy, TWRC_FAILURE, 1, "test:1"},
      {"the first device picked", 0, TWRC_SUCCESS, 1, "test:0"},
  };
  for (const auto& c : cases) {
    int lines = -1, selected = -1;
    WhenDialogShows([&](HWND dialog) {
      HWND list = GetDlgItem(dialog, IDC_SOURCE_LIST);
      lines = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
      selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
      if (c.pick == kCancel) {
        ClickControl(GetDlgItem(dialog, IDCANCEL));
      } else if (c.pick == kDestroy) {
        DestroyWindow(dialog);
      } else {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
        ClickControl(GetDlgItem(dialog, IDOK));
      }
    });
    TW_IDENTITY identity {};
    EXPECT_EQ(session.Manager(DAT_IDENTITY, MSG_USERSELECT, &identity), c.rc) << c.what;
    EXPECT_EQ(lines, 2) << c.what;
    EXPECT_EQ(selected, c.shownSelected) << c.what;
    if (c.rc == TWRC_SUCCESS) {
      EXPECT_STREQ(identity.ProductName, c.defaultAfter) << c.what;
    }
    if (c.rc == TWRC_FAILURE) {
      EXPECT_EQ(session.ManagerCondition(), TWCC_BUMMER) << c.what;
    }
    TW_IDENTITY def {};
    ASSERT_EQ(session.Manager(DAT_IDENTITY, MSG_GETDEFAULT, &def), TWRC_SUCCESS);
    EXPECT_STREQ(def.ProductName, c.defaultAfter) << c.what;
  }
  // The source opened by an empty name is the default one.
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  EXPECT_STREQ(session.SourceIdentity().ProductName, "test:0");
}

// OK applies what the dialog shows; the next scan is the page scanimage gives with those options.
TEST(SourceDialogs, SettingsAcceptedWithOkAreThoseOfTheNextScan) {
  const std::vector<std::string> base {"test-picture \"Color pattern\""};
  const struct {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> options;  // the same, as the device's configuration
    TW_INT16 pixelType;
    int dpi;
  } cases[] = {
      {"colour at 75 dpi", {{IDC_SET_MODE, u"Color"}, {IDC_SET_RESOLUTION, u"75"}}, {"mode Color", "resolution 75"}, TWPT_RGB, 75},
      {"bitonal, half as wide", {{IDC_SET_DEPTH, u"1"}, {IDC_SET_RIGHT, u"5"}}, {"depth 1", "br_x 5.0"}, TWPT_BW, 50},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> reference;
    {
      std::vector<std::string> options = base;
      options.insert(options.end(), c.options.begin(), c.options.end());
      reference = SaneTestDevice(options).ReferenceScan();
    }
    ASSERT_FALSE(reference.empty()) << c.what;
    SaneTestDevice device(base);
    TwainSession session;
    ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS) << c.what;
    ASSERT_EQ(session.Enable(MSG_ENABLEDSUIONLY, true), TWRC_SUCCESS) << c.what;
    HWND dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr) << c.what;
    EXPECT_EQ(Text(GetDlgItem(dialog, IDC_SET_RESOLUTION)), u"50") << c.what;
    for (const Entry& e : c.entries) Enter(dialog, e);
    ClickInLoop(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(AwaitEvent(session), MSG_CLOSEDSOK) << c.what;
    ASSERT_EQ(session.Disable(), TWRC_SUCCESS) << c.what;
    EXPECT_FALSE(IsWindow(dialog)) << c.what;

    session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
    ASSERT_EQ(session.Enable(), TWRC_SUCCESS) << c.what;
    ASSERT_EQ(session.AwaitEvent(), MSG_XFERREADY) << c.what;
    TW_IMAGEINFO info {};
    TW_UINT16 last = 0;
    const std::vector<unsigned char> page = session.MemoryPage(1 << 16, info, last);
    EXPECT_EQ(info.PixelType, c.pixelType) << c.what;
    EXPECT_EQ(info.XResolution.Whole, c.dpi) << c.what;
    EXPECT_TRUE(page == reference) << c.what << ": " << page.size() << " bytes against " << reference.size();
  }
}

// Values the device does not take keep the dialog up with the reason; Cancel then leaves the
// device as it was.
TEST(SourceDialogs, RefusedValuesKeepTheDialogAndCancelChangesNothing) {
  SaneTestDevice device;
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  const std::vector<unsigned char> before = session.GetSettings();
  ASSERT_EQ(session.Enable(MSG_ENABLEDSUIONLY, true), TWRC_SUCCESS) << session.SourceCondition();
  HWND dialog = ShownDialog();
  ASSERT_NE(dialog, nullptr);
  const struct {
    const char* what;
    std::vector<Entry> entries;
    std::u16string status;  // the start of the status line
  } cases[] = {
      {"a resolution out of range", {{IDC_SET_MODE, u"Color"}, {IDC_SET_RESOLUTION, u"5000"}}, u"Resolution:"},
      {"a resolution that is no number", {{IDC_SET_RESOLUTION, u"75 dpi"}}, u"Resolution:"},
      {"an edge beyond the bed", {{IDC_SET_RESOLUTION, u"75"}, {IDC_SET_BOTTOM, u"500"}}, u"Bottom:"},
      {"left of the page right of its right", {{IDC_SET_BOTTOM, u"10"}, {IDC_SET_LEFT, u"9"}, {IDC_SET_RIGHT, u"2"}},
       u"The scanner refused"},
  };
  for (const auto& c : cases) {
    for (const Entry& e : c.entries) Enter(dialog, e);
    ClickInLoop(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(AwaitEvent(session, 200), MSG_NULL) << c.what;
    EXPECT_TRUE(IsWindowVisible(dialog)) << c.what;
    EXPECT_EQ(Text(GetDlgItem(dialog, IDC_SET_STATUS)).substr(0, c.status.size()), c.status) << c.what;
  }
  ClickInLoop(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(AwaitEvent(session), MSG_CLOSEDSREQ);
  ASSERT_EQ(session.Disable(), TWRC_SUCCESS);
  EXPECT_EQ(session.GetSettings(), before);
}

// With its own interface, the source scans when Scan is pressed, takes the dialog back after the
// batch for another scan, and asks to be closed only when Close is pressed. The caller's window
// is disabled meanwhile, as the scanner engine disables it; the dialog it owns still works.
TEST(SourceDialogs, ScanButtonStartsEachBatchAndCloseEndsTheSession) {
  SaneTestDevice device({"test-picture \"Color pattern\""});
  TwainSession session;
  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  session.SetCap(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
  HWND caller = MakeParentWindow(u"TwainCaller", DefWindowProcW);
  ASSERT_NE(caller, nullptr);
  ASSERT_EQ(session.Enable(MSG_ENABLEDS, true, caller), TWRC_SUCCESS);
  EnableWindow(caller, FALSE);
  HWND dialog = ShownDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), caller);
  HWND scan = GetDlgItem(dialog, IDOK);
  EXPECT_EQ(Text(scan), u"&Scan");
  EXPECT_EQ(AwaitEvent(session, 200), MSG_NULL) << "nothing is scanned before Scan is pressed";
  for (const auto& [text, dpi] : {std::pair {u"75", 75}, std::pair {u"100", 100}}) {
    Enter(dialog, {IDC_SET_RESOLUTION, text});
    ClickInLoop(scan);
    ASSERT_EQ(AwaitEvent(session), MSG_XFERREADY);
    EXPECT_FALSE(IsWindowEnabled(scan)) << "no second scan while one runs";
    TW_IMAGEINFO info {};
    TW_UINT16 last = 0;
    EXPECT_FALSE(session.MemoryPage(1 << 16, info, last).empty());
    EXPECT_EQ(info.XResolution.Whole, dpi);
    TW_UINT16 count = 1;
    ASSERT_EQ(session.EndTransfer(count), TWRC_SUCCESS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(AwaitEvent(session, 200), MSG_NULL) << "the dialog stays for another scan";
    EXPECT_TRUE(IsWindowEnabled(scan));
    EXPECT_TRUE(IsWindowVisible(dialog));
  }
  ClickInLoop(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(AwaitEvent(session), MSG_CLOSEDSREQ);
  ASSERT_EQ(session.Disable(), TWRC_SUCCESS);
  EXPECT_FALSE(IsWindow(dialog));
  DestroyWindow(caller);
}

// Pictures of both dialogs on an X display, kept with the test artefacts.
TEST(SourceDialogsOnX11, PicturesOfBothDialogs) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X display";
  SaneTestDevice device;
  TwainSession session;
  const QString folder = QStringLiteral(QV_TEST_ARTIFACT_DIR);
  bool saved = false;
  WhenDialogShows([&](HWND dialog) {
    Pump(200);
    saved = HostOf(dialog)->grab().save(folder + QStringLiteral("/twain_select_dialog.png"));
    ClickControl(GetDlgItem(dialog, IDCANCEL));
  });
  TW_IDENTITY identity {};
  EXPECT_EQ(session.Manager(DAT_IDENTITY, MSG_USERSELECT, &identity), TWRC_CANCEL);
  EXPECT_TRUE(saved);

  ASSERT_EQ(session.OpenSource(""), TWRC_SUCCESS);
  ASSERT_EQ(session.Enable(MSG_ENABLEDS, true), TWRC_SUCCESS);
  HWND dialog = ShownDialog();
  ASSERT_NE(dialog, nullptr);
  Pump(200);
  EXPECT_TRUE(HostOf(dialog)->grab().save(folder + QStringLiteral("/twain_settings_dialog.png")));
  ClickInLoop(GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(AwaitEvent(session), MSG_CLOSEDSREQ);
}

}  // namespace
