#pragma once
#pragma GCC visibility push(default)
// The host's own pages of the plug-in configuration frame: the empty page while nothing is up, the
// default page for a plug-in that allows one, and the error page for a plug-in that cannot be
// configured. Each is made from its own template unless given another.

#include "devices/plugins/CQVCFGACIUIEX.h"

class CQVPLGCFGACIEmptyView : public CQVCFGACIUIEX {
  DECLARE_DYNCREATE(CQVPLGCFGACIEmptyView)
public:
  CQVPLGCFGACIEmptyView();
  explicit CQVPLGCFGACIEmptyView(LPCWSTR templateName, CWnd* parent = nullptr);
  explicit CQVPLGCFGACIEmptyView(UINT templateId, CWnd* parent = nullptr);
};

class CQVPLGCFGACIDefaultView : public CQVCFGACIUIEX {
  DECLARE_DYNCREATE(CQVPLGCFGACIDefaultView)
public:
  static constexpr int IDC_SETUP = 1046;

  CQVPLGCFGACIDefaultView();
  explicit CQVPLGCFGACIDefaultView(LPCWSTR templateName, CWnd* parent = nullptr);
  explicit CQVPLGCFGACIDefaultView(UINT templateId, CWnd* parent = nullptr);

protected:
  BOOL OnInitIDMap() override;
};

class CQVPLGCFGACIErrorView : public CQVCFGACIUIEX {
  DECLARE_DYNCREATE(CQVPLGCFGACIErrorView)
public:
  static constexpr int IDC_MESSAGE = 1047;

  // Its own template has no layout script: the message fills the page instead.
  CQVPLGCFGACIErrorView();
  explicit CQVPLGCFGACIErrorView(LPCWSTR templateName, CWnd* parent = nullptr);
  explicit CQVPLGCFGACIErrorView(UINT templateId, CWnd* parent = nullptr);

protected:
  BOOL OnInitIDMap() override;
  void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};
#pragma GCC visibility pop
