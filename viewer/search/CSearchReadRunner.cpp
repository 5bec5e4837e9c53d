#include "viewer/search/CSearchReadRunner.h"

#include "foundation/language/CQVRCM.h"
#include "framework/views/CQVSPRTask.h"
#include "viewer/output/CSPRDialog.h"

#include <chrono>
#include <exception>
#include <thread>

namespace {

// The reading as a progress task: the dialog asks it for the progress by timer; Stop reaches the
// reading through its progress record.
class ReadTask : public CQVSPRTask {
public:
  ReadTask(CIBSReadProgress& progress, const std::function<void()>& read) : m_progress(progress), m_read(read) {
    CQVRCM::LoadText(u"STR_SPR_PROGRESSDESC_PERCENTAGE", m_strFormat);
  }

  void GetProgress(CString& text, int& percent, int& done) override {
    CQVSPRTask::GetProgress(text, percent, done);
    percent = m_progress.GetPercent();
    CString figure;
    figure.Format(u"%d", percent);
    text = m_strFormat;
    text.Replace(u"<%progress%>", figure);
  }
  void Stop() override {
    m_progress.RequestStop();
    CQVSPRTask::Stop();
  }
  void RethrowFailure() const {
    if (m_failure) std::rethrow_exception(m_failure);
  }

protected:
  void OnProcess() override {
    try {
      m_read();
    } catch (...) {
      m_failure = std::current_exception();
    }
    SetProgress(CString(), 100, TRUE);
  }

private:
  CIBSReadProgress& m_progress;
  const std::function<void()>& m_read;
  CString m_strFormat;
  std::exception_ptr m_failure;
};

}  // namespace

void CSearchReadRunner::Run(CIBSReadProgress& progress, const std::function<void()>& read) {
  m_bShown = FALSE;
  ReadTask task(progress, read);
  if (!task.Start()) {
    read();
    return;
  }
  const auto showAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_dwShowAfter);
  while (!task.IsFinished() && std::chrono::steady_clock::now() < showAt) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (!task.IsFinished()) {
    // Polled, not bound: the task is running already, and the dialog ends by itself once it is done.
    CSPRDialog dialog(m_pParent);
    dialog.SetTaskDescriptionID(u"TXT_TASK_SEARCH");
    dialog.SetTask(&task, TRUE);
    m_bShown = dialog.ShowModal() != IDABORT;
    // A dialog closed while the reading goes on stops it; one that could not show leaves it be.
    if (m_bShown && !task.IsFinished()) progress.RequestStop();
  }
  while (!task.IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  task.Close();
  task.RethrowFailure();
}
