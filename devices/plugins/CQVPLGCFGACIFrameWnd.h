#pragma once
#pragma GCC visibility push(default)
// CQVPLGCFGACIFrameWnd: a child window that hosts the configuration interface of one plug-in. The
// plug-in draws its own interface into the frame when it has one; otherwise the frame shows its
// default page when the plug-in allows it, or its error page. While nothing is up it shows an
// empty page. The frame works on a copy of the configuration from BeginUI to EndUI.
//
// The frame object outlives its window: its owner deletes it.

#include "devices/plugins/CQVCFGACIInvoker.h"
#include "foundation/util/CDPXBuffer.h"
#include "platform/ui/afx/CFrameWnd.h"

class CQVCFGACIUIEX;
class CQVPLGCFGACIEmptyView;
class CQVPLGCFGACIDefaultView;
class CQVPLGCFGACIErrorView;

class CQVPLGCFGACIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CQVPLGCFGACIFrameWnd)
public:
  enum UIMode { kNone = 0, kUserUI = 1, kDefaultUI = 2, kErrorUI = 3 };

  CQVPLGCFGACIFrameWnd();
  ~CQVPLGCFGACIFrameWnd() override;

  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // FALSE while an interface is up or without an invoker. A plug-in that can be configured in
  // neither way shows the error page and still answers TRUE.
  BOOL BeginUI(CQVCFGACIInvoker* invoker, CDPXGMemBuffer& configuration);
  // Gives the configuration the interface ended with: the plug-in's own, or on the default page
  // the one BeginUI was given. FALSE when nothing is up or the error page was shown.
  BOOL EndUI(CDPXGMemBuffer& configuration);

  int GetUIMode() const { return m_nUIMode; }

  // The page classes to make instead of the default ones; a class that does not derive from the
  // slot's default class is ignored. They take effect when the page is first made.
  CRuntimeClass* m_pEmptyViewClass { nullptr };
  CRuntimeClass* m_pDefaultViewClass { nullptr };
  CRuntimeClass* m_pErrorViewClass { nullptr };

protected:
  void ShowUserView(BOOL show);
  CQVCFGACIUIEX* GetEmptyView();
  void ShowEmptyView(BOOL show);
  CQVCFGACIUIEX* GetDefaultView();
  void ShowDefaultView(BOOL show);
  CQVCFGACIUIEX* GetErrorView();
  void ShowErrorView(BOOL show);
  void ShowErrorPage();
  void ResizeViews(int width, int height);
  void ResizeViewsToClient();

  // The object in the slot, made on first use from `runtimeClass` when it derives from
  // `defaultClass`, else from `defaultClass`.
  static CQVCFGACIUIEX* GetObject(CQVCFGACIUIEX*& slot, CRuntimeClass* defaultClass, CRuntimeClass* runtimeClass);

  void OnSize(UINT type, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* dc);
  void PostNcDestroy() override {}
  DECLARE_MESSAGE_MAP()

  CQVCFGACIInvoker* m_pInvoker { nullptr };
  CDPXGMemBuffer m_configuration;
  int m_nUIMode { kNone };
  CQVCFGACIUIEX* m_pEmptyView { nullptr };
  CQVCFGACIUIEX* m_pDefaultView { nullptr };
  CQVCFGACIUIEX* m_pErrorView { nullptr };
};
#pragma GCC visibility pop
