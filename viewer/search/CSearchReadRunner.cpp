#include "viewer/search/CSearchReadRunner.h"

#include "foundation/language/CQVRCM.h"
#include "framework/views/CQVSPRTask.h"
#include "viewer/output/CSPRDialog.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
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
  // Waits until the reading has ended or `until` has come; whether it has ended.
  bool WaitForRead(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_readEnded.wait_until(lock, until, [this] { return m_bReadEnded; });
  }

protected:
  void OnProcess() override {
    try {
      m_read();
    } catch (...) {
      m_failure = std::current_exception();
    }
    SetProgress(CString(), 100, TRUE);
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      m_bReadEnded = true;
    }
    m_readEnded.notify_all();
  }

private:
  CIBSReadProgress& m_progress;
  const std::function<void()>& m_read;
  CString m_strFormat;
  std::exception_ptr m_failure;
  std::mutex m_lock;
  std::condition_variable m_readEnded;
  bool m_bReadEnded { false };
};

}  // namespace

void CSearchReadRunner::Run(CIBSReadProgress& progress, const std::function<void()>& read) {
  m_bShown = FALSE;
  ReadTask task(progress, read);
  if (!task.Start()) {
    read();
    return;
  }
  // The reading wakes this thread when it ends, so that the results follow at once.
  if (!task.WaitForRead(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_dwShowAfter))) {
    // Polled, not bound: the task is running already, and the dialog ends by itself once it is done.
    CSPRDialog dialog(m_pParent);
    dialog.SetTaskDescriptionID(u"TXT_TASK_SEARCH");
    dialog.SetTask(&task, TRUE);
    m_bShown = dialog.ShowModal() != IDABORT;
    // A dialog closed while the reading goes on stops it; one that could not show leaves it be.
    if (m_bShown && !task.IsFinished()) progress.RequestStop();
  }
  // Once the reading has ended, the worker has only its own ending left.
  while (!task.IsFinished())
    if (task.WaitForRead(std::chrono::steady_clock::now() + std::chrono::milliseconds(10))) std::this_thread::yield();
  task.Close();
  task.RethrowFailure();
}
