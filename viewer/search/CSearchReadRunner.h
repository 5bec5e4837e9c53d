#pragma once
// The reading of a search's indexes as the program runs it: on a worker thread, with the viewer's
// progress dialog ("TXT_TASK_SEARCH") showing how far it has come and offering Stop, as the
// viewer's other long tasks do. Most searches end within a moment; the dialog shows only once the
// reading has taken longer than that, so that a quick search flashes no window. Closing the dialog
// stops the reading as Stop does; either way Run returns soon after, with the hits found so far.

#include "platform/core/wintypes.h"
#include "viewer/model/CIBSReadProgress.h"

class CWnd;

class CSearchReadRunner : public CIBSReadRunner {
public:
  // How long a reading runs before the dialog shows, by default.
  static constexpr DWORD kShowAfterMs = 400;

  // `parent` (not owned) is the dialog's owner.
  explicit CSearchReadRunner(CWnd* parent) : m_pParent(parent) {}

  void SetShowAfter(DWORD milliseconds) { m_dwShowAfter = milliseconds; }
  // Whether the last Run showed the dialog.
  BOOL HasShownDialog() const { return m_bShown; }

  void Run(CIBSReadProgress& progress, const std::function<void()>& read) override;

private:
  CWnd* m_pParent;
  DWORD m_dwShowAfter { kShowAfterMs };
  BOOL m_bShown { FALSE };
};
