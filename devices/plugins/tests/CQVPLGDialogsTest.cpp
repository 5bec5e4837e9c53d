// The plug-in selection and set-up dialogs: what a failed or empty search tells, which plug-in
// each opens with, what OK and Cancel hand back, and that a plug-in switched to starts from an
// empty configuration. Screenshots of both go to build/artifacts.

#include "devices/plugins/CQVPLGSelectDialog.h"
#include "devices/plugins/CQVPLGSetupDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/plugins/tests/PluginTestSupport.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/winctrl.h"

using namespace plugintest;

namespace {

// Converts to UTF-8 so gtest can compare and print the texts.
std::string U8(const CString& text) { return text.ToUtf8(); }

// The plug-ins the dialogs find, in the order of their folders: one with the host's default page,
// one with its own interface, one whose interface cannot start (the frame's error page).
class PluginDialogs : public ::testing::Test {
protected:
  // The folders a, b and c give the search order default, own, failing, which are the indices 0, 1
  // and 2 that the tests choose.
  void SetUp() override {
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", QVKernelInstance(), TRUE));
    m_default = Wide(m_root.Place("default_ui_only", "", "a"));
    m_own = Wide(m_root.Place("tst", "", "b"));
    m_failing = Wide(m_root.Place("own_ui_fails", "", "c"));
  }

  CString Root() const { return Wide(m_root.Path()); }

  ScratchFolder m_root;
  CString m_default;
  CString m_own;
  CString m_failing;
};

// The combo box's choice as the user makes it: the selection, then its notification.
void Choose(CDialog& dialog, int id, int index) {
  CWnd* combo = dialog.GetDlgItem(id);
  combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
}

// Returns CB_ERR (-1) when nothing is selected; the tests start from -2 so a callback that never
// ran is told apart from no selection.
int Chosen(CDialog& dialog, int id) { return static_cast<int>(dialog.GetDlgItem(id)->SendMessage(CB_GETCURSEL)); }

void PressOK(CDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
void PressCancel(CDialog& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

// Gives the tests access to the dialog's configuration frame and its interface mode.
class SetupDialog : public CQVPLGSetupDialog {
public:
  int UIMode() const { return m_frameConfig.GetUIMode(); }
  const CQVPLGCFGACIFrameWndEx& Frame() const { return m_frameConfig; }
};

TEST_F(PluginDialogs, AFailedOrEmptySearchIsToldAndOpensNothing) {
  ScratchFolder empty;
  const struct {
    const char* what;
    CString root;
    const char* selectMessage;
    const char* setupMessage;
  } cases[] = {
      {"no root", u"", "The plug-in folder could not be searched.", "The plug-in folder could not be searched."},
      {"no plug-ins", Wide(empty.Path()), "No plug-in of this kind is installed.",
       "No plug-in of this kind is installed."},
      {"none of the type", Root(), "No plug-in of this kind is installed.", "No plug-in of this kind is installed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the third case asks for a type; the first two fail on the folder itself before any type
    // matters.
    const DWORD type = std::string(c.what) == "none of the type" ? QVAPI_TYPE_DM : 0;
    // Collects the message boxes raised while it exists: one from the select dialog, then one from
    // the set-up dialog, the first with the error icon.
    BoxRecorder boxes;
    CString path(u"kept");
    CQVPLGSelectDialog select;
    EXPECT_FALSE(select.DoDialog(c.root, type, u"", path));
    CDPXGMemBuffer configuration;
    Fill(configuration, "kept");
    CQVPLGSetupDialog setup;
    EXPECT_FALSE(setup.DoDialog(c.root, type, u"", path, configuration));
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(U8(boxes.asked[0].text), c.selectMessage);
    EXPECT_EQ(U8(boxes.asked[1].text), c.setupMessage);
    EXPECT_EQ(boxes.asked[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // A failed search hands back nothing: the path and configuration stay "kept", and the select
    // dialog never gets a window.
    EXPECT_EQ(U8(path), "kept");
    EXPECT_EQ(Bytes(configuration), "kept");
    EXPECT_EQ(select.GetSafeHwnd(), nullptr);
  }
}

TEST_F(PluginDialogs, TheSelectDialogOpensOnThePathOrTheFirstPluginAndOnlyOKHandsTheChoiceBack) {
  const struct {
    const char* what;
    CString path;
    int opened;
    std::function<void(CDialog&)> end;
    BOOL answer;
    CString result;
  } cases[] = {
      {"OK on the path given", CString(u" ") + m_own + u" ", 1, PressOK, TRUE, m_own},
      {"a path not found", u"/elsewhere/tst.so", 0, PressOK, TRUE, m_default},
      {"another choice", m_own, 1, [](CDialog& d) { Choose(d, CQVPLGSelectDialog::IDC_NAME, 2); PressOK(d); }, TRUE,
       m_failing},
      {"Cancel", m_own, 1, [](CDialog& d) { Choose(d, CQVPLGSelectDialog::IDC_NAME, 2); PressCancel(d); }, FALSE,
       m_own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQVPLGSelectDialog dialog;
    CString path = c.path;
    int opened = -2;
    std::string names, title;
    BOOL answer = FALSE;
    // RunModal runs DoDialog and calls the second lambda on the open dialog; that lambda has to
    // end the dialog, or the modal loop would not return.
    RunModal(
        dialog, [&]() -> INT_PTR { return answer = dialog.DoDialog(Root(), QVAPI_TYPE_TST, u"so", path); },
        [&](CDialog& d) {
          opened = Chosen(d, CQVPLGSelectDialog::IDC_NAME);
          names = U8(ItemText(d, CQVPLGSelectDialog::IDC_T_NAME));
          CString caption;
          d.GetWindowText(caption);
          title = U8(caption);
          c.end(d);
        });
    EXPECT_EQ(opened, c.opened);
    // Static label and caption as the en-us resources give them.
    EXPECT_EQ(names, "Plug-in:");
    EXPECT_EQ(title, "Select plug-in");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(U8(path), U8(c.result.IsEmpty() ? c.path : c.result));
  }
}

// The description follows the choice.
TEST_F(PluginDialogs, TheSelectDialogDescribesTheChosenPlugin) {
  CQVPLGSelectDialog dialog;
  CString path = m_own;
  std::string first, chosen;
  RunModal(
      dialog, [&]() -> INT_PTR { return dialog.DoDialog(Root(), 0, u"", path); },
      [&](CDialog& d) {
        first = U8(ItemText(d, CQVPLGSelectDialog::IDC_DESC));
        // Choosing index 0 through the notification updates the description to the default
        // plug-in's file.
        Choose(d, CQVPLGSelectDialog::IDC_NAME, 0);
        chosen = U8(ItemText(d, CQVPLGSelectDialog::IDC_DESC));
        PressCancel(d);
      });
  EXPECT_NE(first.find("File: " + U8(m_own) + "\r\n"), std::string::npos) << first;
  EXPECT_NE(chosen.find("File: " + U8(m_default) + "\r\n"), std::string::npos) << chosen;
}

// The default page hands back the configuration it was started with, so what OK returns shows
// what the plug-in's interface began from.
TEST_F(PluginDialogs, TheSetupDialogStartsFromTheCallersConfigurationOnlyForTheCallersPlugin) {
  const struct {
    const char* what;
    CString path;
    int opened;
    std::function<void(CDialog&)> act;
    BOOL answer;
    CString resultPath;
    std::string configuration;
  } cases[] = {
      {"OK at once", m_default, 0, PressOK, TRUE, m_default, "given"},
      {"a path not found", u"/elsewhere/tst.so", 0, PressOK, TRUE, m_default, ""},
      {"away and back",
       m_default,
       0,
       [](CDialog& d) {
         Choose(d, CQVPLGSetupDialog::IDC_NAME, 1);
         Choose(d, CQVPLGSetupDialog::IDC_NAME, 0);
         PressOK(d);
       },
       TRUE,
       m_default,
       ""},
      {"the plug-in's own interface",
       m_default,
       0,
       [](CDialog& d) {
         Choose(d, CQVPLGSetupDialog::IDC_NAME, 1);
         PressOK(d);
       },
       TRUE,
       m_own,
       "plugin-config"},
      {"Cancel",
       m_default,
       0,
       [](CDialog& d) {
         Choose(d, CQVPLGSetupDialog::IDC_NAME, 1);
         PressCancel(d);
       },
       FALSE,
       m_default,
       "given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetupDialog dialog;
    CString path = c.path;
    CDPXGMemBuffer configuration;
    Fill(configuration, "given");
    int opened = -2;
    BOOL answer = FALSE;
    RunModal(
        dialog,
        [&]() -> INT_PTR { return answer = dialog.DoDialog(Root(), 0, u"", path, configuration); },
        [&](CDialog& d) {
          opened = Chosen(d, CQVPLGSetupDialog::IDC_NAME);
          c.act(d);
        });
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(U8(path), U8(c.resultPath));
    EXPECT_EQ(Bytes(configuration), c.configuration);
  }
}

// A plug-in that shows the error page has no configuration: OK must not pass an empty one off
// as the plug-in's.
TEST_F(PluginDialogs, OKOnAPluginThatCannotBeSetUpLeavesTheCallersChoiceAndConfiguration) {
  // Whether the dialog starts on the failing plug-in or switches to it, index 2 shows the error
  // page.
  for (const CString& start : {m_failing, m_default}) {
    SCOPED_TRACE(U8(start));
    SetupDialog dialog;
    CString path = start;
    CDPXGMemBuffer configuration;
    Fill(configuration, "given");
    int mode = -1;
    // Starts TRUE so that the FALSE expected below can only come from DoDialog.
    BOOL answer = TRUE;
    RunModal(
        dialog,
        [&]() -> INT_PTR { return answer = dialog.DoDialog(Root(), 0, u"", path, configuration); },
        [&](CDialog& d) {
          Choose(d, CQVPLGSetupDialog::IDC_NAME, 2);
          mode = dialog.UIMode();
          PressOK(d);
        });
    EXPECT_EQ(mode, CQVPLGCFGACIFrameWnd::kErrorUI);
    EXPECT_FALSE(answer);
    // OK with no configuration to hand back returns FALSE and keeps the caller's path and bytes.
    EXPECT_EQ(U8(path), U8(start));
    EXPECT_EQ(Bytes(configuration), "given");
  }
}

// The frame takes the place and the ID of the placeholder, which goes.
TEST_F(PluginDialogs, TheConfigurationFrameStandsWhereThePlaceholderWas) {
  SetupDialog dialog;
  CString path = m_own;
  CDPXGMemBuffer configuration;
  CWnd* item = nullptr;
  CRect frame, label, cancel;
  int mode = -1;
  RunModal(
      dialog, [&]() -> INT_PTR { return dialog.DoDialog(Root(), 0, u"", path, configuration); },
      [&](CDialog& d) {
        item = d.GetDlgItem(CQVPLGSetupDialog::IDC_CONFIG);
        frame = ItemRect(d, CQVPLGSetupDialog::IDC_CONFIG);
        label = ItemRect(d, CQVPLGSetupDialog::IDC_T_CONFIG);
        cancel = ItemRect(d, IDCANCEL);
        mode = dialog.UIMode();
        PressCancel(d);
      });
  // The dialog item under IDC_CONFIG is the frame object itself, so the frame took the
  // placeholder's ID. It lies below the label and above Cancel, left-aligned with the label and
  // right-aligned with Cancel.
  EXPECT_EQ(item, &dialog.Frame());
  EXPECT_EQ(mode, CQVPLGCFGACIFrameWnd::kUserUI);
  EXPECT_GE(frame.top, label.bottom);
  EXPECT_LE(frame.bottom, cancel.top);
  EXPECT_EQ(frame.left, label.left);
  EXPECT_EQ(frame.right, cancel.right);
}

// Run on a virtual X display as well, in both languages: the pictures are for people to look at,
// and with real fonts the description still names the plug-in opened with and the configuration
// frame still lies inside the dialog, below its label.
TEST_F(PluginDialogs, ScreenshotsOnX11) {
  const struct {
    LPCWSTR language;
    const char* suffix;
  } languages[] = {{u"en-us", "en"}, {u"de-de", "de"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.suffix);
    // Each language pass switches the kernel language, and the end of the test switches back,
    // since SetUp alone sets en-us.
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(l.language, QVKernelInstance(), TRUE));
    CQVPLGSelectDialog select;
    CString path = m_own;
    bool saved = false;
    std::string description;
    RunModal(
        select, [&]() -> INT_PTR { return select.DoDialog(Root(), 0, u"", path); },
        [&](CDialog& d) {
          description = U8(ItemText(d, CQVPLGSelectDialog::IDC_DESC));
          // SaveScreenshot reports whether the picture was written; the name carries the language
          // suffix, so the two passes do not overwrite each other.
          saved = SaveScreenshot(d.GetSafeHwnd(), std::string("plugin-select-") + l.suffix);
          PressCancel(d);
        });
    EXPECT_TRUE(saved);
    EXPECT_NE(description.find(U8(m_own)), std::string::npos) << description;

    CQVPLGSetupDialog setup;
    path = m_default;
    CDPXGMemBuffer configuration;
    saved = false;
    CRect client, frame, label;
    bool frameShown = false;
    RunModal(
        setup, [&]() -> INT_PTR { return setup.DoDialog(Root(), 0, u"", path, configuration); },
        [&](CDialog& d) {
          d.GetClientRect(&client);
          frame = ItemRect(d, CQVPLGSetupDialog::IDC_CONFIG);
          label = ItemRect(d, CQVPLGSetupDialog::IDC_T_CONFIG);
          // Visibility is read while the dialog is open, since the frame's window is gone once the
          // dialog ends.
          frameShown = d.GetDlgItem(CQVPLGSetupDialog::IDC_CONFIG)->IsWindowVisible();
          saved = SaveScreenshot(d.GetSafeHwnd(), std::string("plugin-setup-") + l.suffix);
          PressCancel(d);
        });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(frameShown);
    // With real fonts the frame must still have a size, lie below its label and stay inside the
    // dialog's client area.
    EXPECT_FALSE(frame.IsRectEmpty());
    EXPECT_GE(frame.top, label.bottom);
    EXPECT_GE(frame.left, client.left);
    EXPECT_LE(frame.right, client.right);
    EXPECT_LE(frame.bottom, client.bottom);
  }
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", QVKernelInstance(), TRUE));
}

}  // namespace
