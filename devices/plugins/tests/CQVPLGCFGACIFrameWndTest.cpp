// The plug-in configuration frame: which page or interface a plug-in gets, what EndUI gives back,
// how the frame refuses a second interface, passes its size to the plug-in's own interface, and
// loads a plug-in itself from a path.

#include "devices/plugins/CQVPLGCFGACIFrameWndEx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/plugins/CQVPLGCFGACIViews.h"
#include "devices/plugins/tests/PluginTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace plugintest;

namespace {

// Plain default window procedure for the host window that each fixture creates, so the frame,
// created with WS_CHILD, has a real parent.
LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The frame with its pages in view of the tests.
class TestFrame : public CQVPLGCFGACIFrameWndEx {
public:
  using CQVPLGCFGACIFrameWnd::GetDefaultView;
  using CQVPLGCFGACIFrameWnd::GetEmptyView;
  using CQVPLGCFGACIFrameWnd::GetErrorView;
  using CQVPLGCFGACIFrameWnd::GetObject;

  // Which of the frame's pages is visible: "empty", "default", "error", "" for none, "many".
  std::string VisiblePage() {
    // Stays "" when no page is visible, takes the page's name for the first visible page, and
    // becomes "many" on a second one, so a test that expects one name fails if two pages show at
    // once.
    std::string visible;
    const std::pair<const char*, CQVCFGACIUIEX*> pages[] = {
        {"empty", GetEmptyView()}, {"default", GetDefaultView()}, {"error", GetErrorView()}};
    // A page with no window counts as not visible, so asking before the pages exist answers ""
    // rather than failing.
    for (const auto& [name, page] : pages) {
      if (page->GetSafeHwnd() && (page->GetStyle() & WS_VISIBLE)) visible = visible.empty() ? name : "many";
    }
    return visible;
  }
};

// Each test gets a new host and a new visible 300x200 frame with ID 100; the sizes checked later
// are measured against these.
class FrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_host = MakeParentWindow(u"PluginFrameHost", HostProc);
    ASSERT_NE(m_host, nullptr);
    ASSERT_TRUE(m_frame.CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), CWnd::FromHandle(m_host), 100));
  }
  // The frame's window is destroyed before the host, while its parent still exists.
  void TearDown() override {
    m_frame.DestroyWindow();
    DestroyWindow(m_host);
  }

  HWND m_host {};
  TestFrame m_frame;
};

TEST_F(FrameTest, CreatedFramesShowNoPageAndHaveNoClientEdgeUnlessAskedFor) {
  EXPECT_EQ(m_frame.VisiblePage(), "");
  EXPECT_FALSE(m_frame.GetExStyle() & WS_EX_CLIENTEDGE);
  // The frame builds its pages as its own children and sizes them to its client area; with no
  // client edge, that area is the full 300x200 given to CreateEx.
  EXPECT_TRUE(m_frame.GetEmptyView()->GetStyle() & WS_CHILD);
  EXPECT_EQ(m_frame.GetEmptyView()->GetParent(), &m_frame);
  CRect page;
  m_frame.GetErrorView()->GetWindowRect(&page);
  EXPECT_EQ(page.Size(), CSize(300, 200));

  // A second frame, created as a child of the first with WS_EX_CLIENTEDGE, shows that the extended
  // style is kept when a caller asks for it.
  TestFrame edged;
  ASSERT_TRUE(edged.CreateEx(WS_EX_CLIENTEDGE, WS_CHILD, CRect(0, 0, 50, 50), &m_frame, 101));
  EXPECT_TRUE(edged.GetExStyle() & WS_EX_CLIENTEDGE);
  edged.DestroyWindow();
}

// What a plug-in can do decides the interface; EndUI gives the plug-in's configuration, the one
// given to BeginUI, or nothing.
TEST_F(FrameTest, TheInterfaceFollowsWhatThePluginSupports) {
  // For each plug-in: the mode after BeginUI, the page then visible, what EndUI returns, and what
  // it leaves in the buffer. "tst" has its own interface, so no page shows and EndUI yields its
  // "plugin-config"; "default_ui_only" gets the default page and EndUI returns "given";
  // "own_ui_fails" gets the error page and EndUI returns FALSE, leaving "untouched".
  const struct {
    const char* plugin;
    int mode;
    const char* page;
    BOOL ended;
    std::string configuration;
  } cases[] = {
      {"tst", CQVPLGCFGACIFrameWnd::kUserUI, "", TRUE, "plugin-config"},
      {"default_ui_only", CQVPLGCFGACIFrameWnd::kDefaultUI, "default", TRUE, "given"},
      {"own_ui_fails", CQVPLGCFGACIFrameWnd::kErrorUI, "error", FALSE, "untouched"},
  };
  for (const auto& c : cases) {
    CQVAPIProxy proxy;
    // The proxy loads the library at the path Built gives for the plug-in's name, and the invoker
    // then connects its configuration interface.
    ASSERT_TRUE(proxy.Connect(Wide(Built(c.plugin)))) << c.plugin;
    CQVCFGACIInvoker invoker(&proxy);
    ASSERT_TRUE(invoker.CFGACI_Connect()) << c.plugin;

    CDPXGMemBuffer given;
    Fill(given, "given");
    ASSERT_TRUE(m_frame.BeginUI(&invoker, given)) << c.plugin;
    // BeginUI only reads the caller's buffer; its bytes are the same afterwards.
    EXPECT_EQ(Bytes(given), "given") << c.plugin;
    EXPECT_EQ(m_frame.GetUIMode(), c.mode) << c.plugin;
    EXPECT_EQ(m_frame.VisiblePage(), c.page) << c.plugin;

    CDPXGMemBuffer ended;
    Fill(ended, "untouched");
    EXPECT_EQ(m_frame.EndUI(ended), c.ended) << c.plugin;
    EXPECT_EQ(Bytes(ended), c.configuration) << c.plugin;
    // After EndUI the frame is back to kNone with only the empty page showing, and a second EndUI,
    // with no interface up, returns FALSE.
    EXPECT_EQ(m_frame.GetUIMode(), CQVPLGCFGACIFrameWnd::kNone) << c.plugin;
    EXPECT_EQ(m_frame.VisiblePage(), "empty") << c.plugin;
    EXPECT_FALSE(m_frame.EndUI(ended)) << c.plugin;
  }
}

TEST_F(FrameTest, ASecondInterfaceIsRefusedAndChangesNothing) {
  CQVAPIProxy proxy;
  ASSERT_TRUE(proxy.Connect(Wide(Built("default_ui_only"))));
  CQVCFGACIInvoker invoker(&proxy);
  ASSERT_TRUE(invoker.CFGACI_Connect());
  CDPXGMemBuffer configuration;
  // A null invoker is refused before any interface starts, so the mode stays kNone.
  EXPECT_FALSE(m_frame.BeginUI(nullptr, configuration));
  EXPECT_EQ(m_frame.GetUIMode(), CQVPLGCFGACIFrameWnd::kNone);

  Fill(configuration, "first");
  ASSERT_TRUE(m_frame.BeginUI(&invoker, configuration));
  CDPXGMemBuffer second;
  Fill(second, "second");
  // While one interface is up, both BeginUI and BeginPluginUI refuse; the mode, the visible page
  // and the first configuration are unchanged, as the "first" returned by EndUI shows.
  EXPECT_FALSE(m_frame.BeginUI(&invoker, second));
  EXPECT_FALSE(m_frame.BeginPluginUI(Wide(Built("tst")), second, u""));
  EXPECT_EQ(m_frame.GetUIMode(), CQVPLGCFGACIFrameWnd::kDefaultUI);
  EXPECT_EQ(m_frame.VisiblePage(), "default");

  CDPXGMemBuffer ended;
  EXPECT_TRUE(m_frame.EndUI(ended));
  EXPECT_EQ(Bytes(ended), "first");
}

TEST_F(FrameTest, ResizingTheFrameMovesThePluginsOwnInterface) {
  CQVAPIProxy proxy;
  ASSERT_TRUE(proxy.Connect(Wide(Built("tst"))));
  CQVCFGACIInvoker invoker(&proxy);
  ASSERT_TRUE(invoker.CFGACI_Connect());
  CDPXGMemBuffer configuration;
  Fill(configuration, "c");
  ASSERT_TRUE(m_frame.BeginUI(&invoker, configuration));

  // The frame moves to (10,10) in the host and becomes 320x240. The plug-in's last call is MoveUI
  // with (0,0,320,240): its interface is placed at the origin of the frame's own client area, not
  // at the frame's position in the host.
  m_frame.MoveWindow(10, 10, 320, 240);
  const TestPluginProbe probe = Probe(proxy);
  EXPECT_EQ(std::u16string(probe.szLastEntry), u"QVCFGACI.MoveUI");
  QVACI_4INT_PARAM moved {};
  // The probe holds the last call's record as raw bytes, so it is copied into the four-int
  // parameter type before its fields are read.
  std::memcpy(&moved, probe.lastRecord, sizeof(moved));
  EXPECT_EQ(moved.n1, 0);
  EXPECT_EQ(moved.n2, 0);
  EXPECT_EQ(moved.n3, 320);
  EXPECT_EQ(moved.n4, 240);
  CRect page;
  // The default page is resized as well, even though the plug-in's own interface is what is
  // showing.
  m_frame.GetDefaultView()->GetWindowRect(&page);
  EXPECT_EQ(page.Size(), CSize(320, 240));

  CDPXGMemBuffer ended;
  EXPECT_TRUE(m_frame.EndUI(ended));
}

// The error page's message fills the page whatever its size.
TEST_F(FrameTest, TheErrorMessageFillsTheErrorPage) {
  // With no client edge, the error message control covers the whole 260x90 frame.
  m_frame.MoveWindow(0, 0, 260, 90);
  CWnd* message = m_frame.GetErrorView()->GetDlgItem(CQVPLGCFGACIErrorView::IDC_MESSAGE);
  ASSERT_NE(message, nullptr);
  CRect rect;
  message->GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(260, 90));
  EXPECT_NE(m_frame.GetDefaultView()->GetDlgItem(CQVPLGCFGACIDefaultView::IDC_SETUP), nullptr);
}

TEST_F(FrameTest, APluginLoadedByPathIsReleasedWhenItsInterfaceEnds) {
  CDPXGMemBuffer configuration;
  Fill(configuration, "c");
  // A path of blanks only is refused.
  EXPECT_FALSE(m_frame.BeginPluginUI(u"  ", configuration, u""));

  ScratchFolder folder;
  folder.Write("not-a-plugin.so", "no library here");
  // A file that is not a library still starts an interface, the error page. No plug-in path is
  // kept, and EndPluginUI returns FALSE but still brings the mode back to kNone.
  EXPECT_TRUE(m_frame.BeginPluginUI(Wide(folder.Path() / "not-a-plugin.so"), configuration, u"en-us"));
  EXPECT_EQ(m_frame.GetUIMode(), CQVPLGCFGACIFrameWnd::kErrorUI);
  EXPECT_EQ(m_frame.VisiblePage(), "error");
  EXPECT_TRUE(m_frame.GetPluginPath().IsEmpty());
  CDPXGMemBuffer ended;
  EXPECT_FALSE(m_frame.EndPluginUI(ended));
  EXPECT_EQ(m_frame.GetUIMode(), CQVPLGCFGACIFrameWnd::kNone);

  const CString path = Wide(Built("tst"));
  // Blanks around the path are trimmed, so the path the frame keeps equals the built path without
  // them.
  ASSERT_TRUE(m_frame.BeginPluginUI(CString(u" ") + path + u" ", configuration, u"en-us"));
  EXPECT_EQ(m_frame.GetUIMode(), CQVPLGCFGACIFrameWnd::kUserUI);
  EXPECT_EQ(m_frame.GetPluginPath(), path);
  EXPECT_TRUE(m_frame.EndPluginUI(ended));
  EXPECT_EQ(Bytes(ended), "plugin-config");
  EXPECT_TRUE(m_frame.GetPluginPath().IsEmpty());
  EXPECT_FALSE(m_frame.EndPluginUI(ended));

  // A frame that goes with its interface up and its window still there ends the interface itself.
  auto* frame = new TestFrame;
  // This frame is deleted while its interface is up and its window exists; its destructor must end
  // the interface and destroy the window, so the handle is no longer a window.
  ASSERT_TRUE(frame->CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 60), &m_frame, 102));
  ASSERT_TRUE(frame->BeginPluginUI(path, configuration, u""));
  const HWND hwnd = frame->GetSafeHwnd();
  delete frame;
  EXPECT_FALSE(IsWindow(hwnd));
}

// Derives from the error page and is dynamically creatable, so GetObject can build it from its
// runtime class.
class OwnErrorView : public CQVPLGCFGACIErrorView {
  DECLARE_DYNCREATE(OwnErrorView)
};
IMPLEMENT_DYNCREATE(OwnErrorView, CQVPLGCFGACIErrorView)

// A page class is taken only when it derives from the slot's default class.
TEST(CQVPLGCFGACIFrameWnd, PageClassesMustDeriveFromTheSlotsClass) {
  // With no class asked for, the slot's class is made. A class derived from it is made as asked.
  // An unrelated page class, the default view, is ignored and the slot's class is made instead.
  const struct {
    CRuntimeClass* asked;
    CRuntimeClass* made;
  } cases[] = {
      {nullptr, RUNTIME_CLASS(CQVPLGCFGACIErrorView)},
      {RUNTIME_CLASS(OwnErrorView), RUNTIME_CLASS(OwnErrorView)},
      {RUNTIME_CLASS(CQVPLGCFGACIDefaultView), RUNTIME_CLASS(CQVPLGCFGACIErrorView)},
  };
  for (const auto& c : cases) {
    CQVCFGACIUIEX* slot = nullptr;
    // GetObject stores what it makes in the slot and returns it. A second call with the slot
    // already filled returns the same object instead of making another.
    CQVCFGACIUIEX* made = TestFrame::GetObject(slot, RUNTIME_CLASS(CQVPLGCFGACIErrorView), c.asked);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, slot);
    EXPECT_EQ(made->GetRuntimeClass(), c.made);
    EXPECT_EQ(TestFrame::GetObject(slot, RUNTIME_CLASS(CQVPLGCFGACIErrorView), nullptr), made);
    // The test owns what GetObject made and deletes it.
    delete made;
  }
}

}  // namespace
