// The plug-in configuration page base: its set-up hooks run in order and the first FALSE ends the
// set-up, and a page without a layout script of its own is still set up.

#include "devices/plugins/CQVCFGACIUIEX.h"

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int IDC_PAGE_LABEL = 1001;

class HookedPage : public CQVCFGACIUIEX {
public:
  HookedPage() : CQVCFGACIUIEX(u"IDD_PLUGIN_PAGE") {}
  std::vector<std::string> hooks;
  std::string failAt;

protected:
  BOOL Log(const char* hook) {
    hooks.emplace_back(hook);
    return failAt != hook;
  }
  BOOL OnInitControls() override { return Log("controls"); }
  BOOL OnInitIDMap() override {
    BeginIDMap(u"PLG_TESTPAGE");
    DlgItem(IDC_PAGE_LABEL, u"LABEL", TRUE);
    EndIDMap();
    return Log("map");
  }
  BOOL OnInitLayout() override { return CQVCFGACIUIEX::OnInitLayout() && Log("layout"); }
  BOOL OnInitSettings() override { return Log("settings"); }
};

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(CQVCFGACIUIEX, HooksRunInOrderAndTheFirstFalseEndsTheSetUp) {
  using Hooks = std::vector<std::string>;
  const struct {
    const char* failAt;
    Hooks hooks;
    BOOL result;
  } cases[] = {
      {"", {"controls", "map", "layout", "settings"}, TRUE},
      {"controls", {"controls"}, FALSE},
      {"map", {"controls", "map"}, FALSE},
      {"layout", {"controls", "map", "layout"}, FALSE},
      {"settings", {"controls", "map", "layout", "settings"}, FALSE},
  };
  HWND host = MakeParentWindow(u"PluginPageHost", HostProc);
  ASSERT_NE(host, nullptr);
  for (const auto& c : cases) {
    HookedPage page;
    page.failAt = c.failAt;
    // The page has no layout script in any language file: with the layout flag on it is still set up.
    ASSERT_TRUE(page.Create(CWnd::FromHandle(host))) << c.failAt;
    EXPECT_EQ(page.hooks, c.hooks) << c.failAt;
    EXPECT_TRUE(page.GetStyle() & WS_CHILD);
    page.hooks.clear();
    EXPECT_EQ(page.OnInitDialog(), c.result) << c.failAt;
    EXPECT_EQ(page.hooks, c.hooks) << c.failAt;
    page.DestroyWindow();
  }
  DestroyWindow(host);
}

// The erase flag decides whether the page paints its background over what the DC holds.
TEST(CQVCFGACIUIEX, WithoutTheEraseFlagTheBackgroundIsLeftAlone) {
  HWND host = MakeParentWindow(u"PluginPageHost", HostProc);
  ASSERT_NE(host, nullptr);
  for (const BOOL erase : {TRUE, FALSE}) {
    HookedPage page;
    page.SetEraseBackground(erase);
    ASSERT_TRUE(page.Create(CWnd::FromHandle(host)));
    CDC* dc = page.GetDC();
    ASSERT_NE(dc, nullptr);
    CBrush red(RGB(255, 0, 0));
    CRect client;
    page.GetClientRect(&client);
    dc->FillRect(&client, &red);
    EXPECT_TRUE(::SendMessageW(page.GetSafeHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0));
    EXPECT_EQ(dc->GetPixel(2, 2) == RGB(255, 0, 0), !erase) << "erase flag " << erase;
    page.ReleaseDC(dc);
    page.DestroyWindow();
  }
  DestroyWindow(host);
}

}  // namespace
