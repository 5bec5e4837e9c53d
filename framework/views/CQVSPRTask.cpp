/*
 * Implements the progress tasks: a task keeps its text, percent and done flag under the progress
 * lock, and every report wakes the dialog bound under the dialog lock. The static adapters turn
 * the dialog's user value back into a task before asking it. CQVSPRTaskEx stores three levels of
 * counters under their own lock and turns them into a percent and a mode-dependent text. It then
 * reports that percent and text through SetProgress. Each report takes its locks in the order
 * mode, counters, progress and dialog, and releases the earlier ones before SetProgress takes its
 * own.
 */
#include "framework/views/CQVSPRTask.h"

#include "foundation/language/CQVRCM.h"
#include "framework/views/CQVSPRDialog.h"

#include <algorithm>
#include <climits>

IMPLEMENT_DYNCREATE(CQVSPRTask, CDPXThread)
IMPLEMENT_DYNAMIC(CQVSPRTaskEx, CQVSPRTask)

// ---- CQVSPRTask --------------------------------------------------------------------------------

CQVSPRTask::~CQVSPRTask() {
  // The worker may still be inside OnProcess, which reports through this object's locks and
  // text; those must outlive it, however long it takes to heed the stop.
  if (!RequestStop(TRUE)) {
    m_nStopWait = -1;
    WaitForExit();
  }
}

// Binding and unbinding both wait for the dialog lock, so a change never lands in the middle of a
// wake; when the lock fails, the previous dialog stays bound.
BOOL CQVSPRTask::SetDialog(CQVSPRDialog* dialog) {
  CSingleLock guard(&m_csDialog);
  if (!guard.Lock()) return FALSE;
  m_pDialog = dialog;
  return TRUE;
}

CQVSPRDialog* CQVSPRTask::GetDialog() {
  CSingleLock guard(&m_csDialog);
  return guard.Lock() ? m_pDialog : nullptr;
}

BOOL CQVSPRTask::SetProgress(const CString& text, int percent, BOOL done) {
  {
    CSingleLock guard(&m_csProgress);
    if (!guard.Lock()) return FALSE;
    m_strProgress = text;
    m_strProgress.Trim();
    // A percent of 150 is stored as 100 and one of -5 as 0, so the dialog's bar always gets a
    // value in range.
    m_nPercent = std::clamp(percent, 0, 100);
    m_bDone = done;
  }
  // The dialog is woken while it is still bound: unbinding waits for this lock, so a dialog that
  // has let the task go is never reached. Waking only posts; it never waits for the dialog.
  CSingleLock guard(&m_csDialog);
  if (guard.Lock() && m_pDialog) m_pDialog->UpdateProgress();
  return TRUE;
}

// When the lock fails, the outputs keep whatever the caller put in them.
void CQVSPRTask::GetProgress(CString& text, int& percent, int& done) {
  CSingleLock guard(&m_csProgress);
  if (!guard.Lock()) return;
  text = m_strProgress;
  percent = m_nPercent;
  done = m_bDone;
}

// Only the done flag changes: the last text and percent stay, so the dialog either shows its
// completion message or closes.
void CQVSPRTask::OnStepFailed() {
  CString text;
  int percent = 0, done = 0;
  GetProgress(text, percent, done);
  SetProgress(text, percent, TRUE);
}

namespace {

// The null check comes before IsKindOf, and a CQVSPRTaskEx passes because it derives from
// CQVSPRTask.
CQVSPRTask* TaskOf(LPARAM value) {
  auto* object = reinterpret_cast<CObject*>(value);
  return object && object->IsKindOf(RUNTIME_CLASS(CQVSPRTask)) ? static_cast<CQVSPRTask*>(object) : nullptr;
}

}  // namespace

void CQVSPRTask::CB_GetProgress(LPARAM task, CString& text, int& percent, int& done) {
  if (CQVSPRTask* t = TaskOf(task)) t->GetProgress(text, percent, done);
}

BOOL CQVSPRTask::CB_GetProgressIcon(LPARAM task, CQVBitmapHandle& icon, CQVBitmapHandle& mask) {
  CQVSPRTask* t = TaskOf(task);
  return t ? t->GetProgressIcon(icon, mask) : FALSE;
}

BOOL CQVSPRTask::CB_GetStopConfirmMessage(LPARAM task, CString& text) {
  CQVSPRTask* t = TaskOf(task);
  return t ? t->GetStopConfirmMessage(text) : FALSE;
}

BOOL CQVSPRTask::CB_GetCompleteMessage(LPARAM task, CString& text) {
  CQVSPRTask* t = TaskOf(task);
  return t ? t->GetCompleteMessage(text) : FALSE;
}

void CQVSPRTask::CB_Stop(LPARAM task) {
  if (CQVSPRTask* t = TaskOf(task)) t->Stop();
}

// ---- CQVSPRTaskEx ------------------------------------------------------------------------------

CQVSPRTaskEx::CQVSPRTaskEx(int mode) : m_nMode(mode) {}

int CQVSPRTaskEx::GetCurrentMode() {
  CSingleLock guard(&m_csMode);
  return guard.Lock() ? m_nMode : 0;
}

// The counter lock is let go before reporting, because UpdateProgress takes the mode lock first
// and then the counter lock.
void CQVSPRTaskEx::SetCounter(int& counter, int value, BOOL update) {
  {
    CSingleLock guard(&m_csCounter);
    if (!guard.Lock()) return;
    counter = value;
  }
  if (update) UpdateProgress();
}

void CQVSPRTaskEx::L1_SetTotal(int value, BOOL update) { SetCounter(m_nL1Total, value, update); }
void CQVSPRTaskEx::L1_SetCompleted(int value, BOOL update) { SetCounter(m_nL1Completed, value, update); }
void CQVSPRTaskEx::L2_SetTotal(int value, BOOL update) { SetCounter(m_nL2Total, value, update); }
void CQVSPRTaskEx::L2_SetCompleted(int value, BOOL update) { SetCounter(m_nL2Completed, value, update); }
void CQVSPRTaskEx::L3_SetTotal(int value, BOOL update) { SetCounter(m_nL3Total, value, update); }
void CQVSPRTaskEx::L3_SetCompleted(int value, BOOL update) { SetCounter(m_nL3Completed, value, update); }

// Text and percent are copied out and the lock released, since SetProgress takes the progress lock
// itself.
void CQVSPRTaskEx::SetCompleted(BOOL done) {
  CString text;
  int percent = 0;
  {
    CSingleLock guard(&m_csProgress);
    if (!guard.Lock()) return;
    text = m_strProgress;
    percent = m_nPercent;
  }
  SetProgress(text, percent, done);
}

// With T1=4, C1=1, T2=10, C2=5 and the default T3=1, C3=0: 1*100/4 = 25, then 5*100/40 = 12,
// giving 37, and level 3 stops the loop; a level that stops the loop also drops every level below
// it.
int CQVSPRTaskEx::CalculateProgress() {
  CSingleLock guard(&m_csCounter);
  if (!guard.Lock()) return 0;
  // 64 bits hold every product of two totals; a third that would not fit is far beyond what one
  // per cent can show, so it adds nothing.
  const long long totals[3] = {m_nL1Total, m_nL2Total, m_nL3Total};
  const long long counts[3] = {m_nL1Completed, m_nL2Completed, m_nL3Completed};
  long long percent = 0;
  long long product = 1;
  for (int level = 0; level < 3; ++level) {
    if (totals[level] <= 0 || counts[level] <= 0) break;
    // Checked before multiplying, since the multiplication itself would overflow.
    if (product > LLONG_MAX / totals[level]) break;
    product *= totals[level];
    percent = std::clamp(percent + counts[level] * 100 / product, 0LL, 100LL);
  }
  return static_cast<int>(percent);
}

void CQVSPRTaskEx::UpdateProgress() {
  CString text;
  int percent = 0;
  BOOL done = FALSE;
  {
    CSingleLock mode(&m_csMode);
    CSingleLock counters(&m_csCounter);
    CSingleLock progress(&m_csProgress);
    if (!mode.Lock() || !counters.Lock() || !progress.Lock()) return;
    percent = CalculateProgress();
    done = m_bDone;
    CString number;
    // The wording is looked up again only when the mode differs from the one it was loaded for;
    // any other mode leaves the text empty.
    if ((m_nMode == 1 || m_nMode == 2) && m_nDescriptionMode != m_nMode) {
      m_strDescription.Empty();
      CQVRCM::LoadText(m_nMode == 1 ? u"STR_SPR_PROGRESSDESC_PERCENTAGE" : u"STR_SPR_PROGRESSDESC_XOFY", m_strDescription);
      m_nDescriptionMode = m_nMode;
    }
    if (m_nMode == 1) {
      number.Format(u"%d", percent);
      text = m_strDescription;
      text.Replace(u"<%progress%>", number);
    } else if (m_nMode == 2) {
      // With a total of 5 and 7 completed, the text reads "5 of 5"; a negative total gives "0 of
      // 0".
      const int y = std::max(m_nL1Total, 0);
      const int x = std::min(std::max(m_nL1Completed, 0), y);
      text = m_strDescription;
      number.Format(u"%d", x);
      text.Replace(u"<%x%>", number);
      number.Format(u"%d", y);
      text.Replace(u"<%y%>", number);
    }
  }
  // Called after all three locks are released, because SetProgress takes the progress lock and
  // then the dialog lock.
  SetProgress(text, percent, done);
}
