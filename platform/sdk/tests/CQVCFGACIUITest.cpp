/*
 * The tests put a one-value page inside a plain host window. They check that it is created once as
 * a child, that a missing template fails, that data moves both ways, and that the page survives
 * Enter, Escape and the loss of its window.
 */
#include "platform/sdk/CQVCFGACIUI.h"

#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// IDD_SDK_PAGE must contain an edit box with this ID, since both the exchange and the text reads
// in the tests address it.
constexpr int IDC_PAGE_VALUE = 1001;

// A page with one value in an edit box.
class ValuePage : public CQVCFGACIUI {
public:
  explicit ValuePage(LPCWSTR templateName) : CQVCFGACIUI(templateName) {}
  CString m_value;

protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_PAGE_VALUE, m_value); }
};

// The host only needs default message handling so that it can act as a parent.
LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class CQVCFGACIUITest : public ::testing::Test {
protected:
  void SetUp() override {
    m_host = MakeParentWindow(u"SdkPageHost", HostProc);
    ASSERT_NE(m_host, nullptr);
  }
  void TearDown() override { DestroyWindow(m_host); }
  HWND m_host {};
};

}  // namespace

TEST_F(CQVCFGACIUITest, PageIsMadeOnceAsAChildOfItsHost) {
  ValuePage page(u"IDD_SDK_PAGE");
  ASSERT_TRUE(page.Create(CWnd::FromHandle(m_host)));
  EXPECT_EQ(::GetParent(page.GetSafeHwnd()), m_host);
  EXPECT_TRUE(page.GetStyle() & WS_CHILD);
  // A second Create fails because the page already has a window.
  EXPECT_FALSE(page.Create(CWnd::FromHandle(m_host))) << "a second window for the same page";

  ValuePage missing(u"IDD_NO_SUCH_PAGE");
  EXPECT_FALSE(missing.Create(CWnd::FromHandle(m_host)));
  EXPECT_EQ(missing.GetSafeHwnd(), nullptr);
}

TEST_F(CQVCFGACIUITest, RefreshAndPreSaveExchangeTheDataWithTheControls) {
  ValuePage page(u"IDD_SDK_PAGE");
  // With no window, GetSafeHwnd is null, so both exchanges return FALSE without touching m_value.
  EXPECT_FALSE(page.Refresh()) << "no window yet";
  EXPECT_FALSE(page.OnPreSave()) << "no window yet";
  ASSERT_TRUE(page.Create(CWnd::FromHandle(m_host)));

  page.m_value = u"300 dpi";
  ASSERT_TRUE(page.Refresh());
  CString shown;
  page.GetDlgItemText(IDC_PAGE_VALUE, shown);
  EXPECT_EQ(shown, CString(u"300 dpi"));

  // The edit box is changed directly so that OnPreSave has a new value to copy into m_value.
  page.SetDlgItemText(IDC_PAGE_VALUE, u"600 dpi");
  ASSERT_TRUE(page.OnPreSave());
  EXPECT_EQ(page.m_value, CString(u"600 dpi"));
}

TEST_F(CQVCFGACIUITest, PageOutlivesItsWindowAndIgnoresEnterAndEscape) {
  ValuePage page(u"IDD_SDK_PAGE");
  ASSERT_TRUE(page.Create(CWnd::FromHandle(m_host)));
  ::SendMessageW(page.GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  ::SendMessageW(page.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  // OnOK and OnCancel are empty, so IDOK and IDCANCEL do not end the dialog.
  EXPECT_TRUE(::IsWindow(page.GetSafeHwnd()));

  // Destroying the host takes the page's window; the object is its owner's to delete.
  DestroyWindow(m_host);
  m_host = nullptr;
  // PostNcDestroy is empty, so the object is not deleted; its handle is simply cleared, which lets
  // Create run again.
  EXPECT_EQ(page.GetSafeHwnd(), nullptr);
  m_host = MakeParentWindow(u"SdkPageHost", HostProc);
  EXPECT_TRUE(page.Create(CWnd::FromHandle(m_host))) << "the page is made again in a new host";
}
