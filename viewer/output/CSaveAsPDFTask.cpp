#include "viewer/output/CSaveAsPDFTask.h"

#include "foundation/imaging/CQVPDFWriter.h"
#include "foundation/language/CQVRCM.h"
#include "platform/core/CException.h"
#include "viewer/output/CIBSImageSource.h"

#include <algorithm>
#include <exception>
#include <memory>

IMPLEMENT_DYNAMIC(CSaveAsPDFTask, CQVSPRTaskEx)
IMPLEMENT_DYNAMIC(CDocumentBrowserTasks, CSaveAsPDFTask)
IMPLEMENT_DYNAMIC(CIBSImageListTasks, CSaveAsPDFTask)

namespace {
constexpr int kPercentDescription = 1;

// The message for a failed write: a full disk says so.
LPCWSTR FailureOf(int cause) { return cause == CFileException::diskFull ? u"ERR_CREATEPDF_DISKFULL" : nullptr; }
}

CSaveAsPDFTask::CSaveAsPDFTask(CIBSImageSource* source) : CQVSPRTaskEx(kPercentDescription), m_pSource(source) {}

void CSaveAsPDFTask::SetOptions(const SaveAsPDFOption& options) {
  m_options = options;
  m_options.strPath.Trim();
}

BOOL CSaveAsPDFTask::GetStopConfirmMessage(CString& text) { return CQVRCM::LoadText(u"MSG_CONFIRM_STOPCREATEPDF", text); }

BOOL CSaveAsPDFTask::GetCompleteMessage(CString& text) {
  if (!m_bFailed) return FALSE;
  // A run that took no page names each page with why, as its cell does.
  if (m_bNoPages) {
    LPCWSTR key = u"ERR_CREATEPDF_NOPAGES_REFUSED";
    if (m_leftOut.AllLeftOutFor(CIBSImage::refusalUnreadable)) key = u"ERR_CREATEPDF_NOPAGES";
    else if (m_leftOut.AllLeftOutFor(CIBSImage::refusalUnsupported)) key = u"ERR_CREATEPDF_NOPAGES_UNSUPPORTED";
    text = m_leftOut.Message(key);
    return !text.IsEmpty();
  }
  return CQVRCM::LoadText(m_pszFailure ? m_pszFailure : u"ERR_CREATEPDF_FAILED", text);
}

void CSaveAsPDFTask::OnProcess() {
  m_bFailed = FALSE;
  m_bSucceeded = FALSE;
  m_pszFailure = nullptr;
  m_bNoPages = FALSE;
  m_leftOut.RemoveAll();
  CSingleLock lock(&m_csSource);
  BOOL written = FALSE;
  // A write that fails (a full disk) throws from the writer; the run fails, the program goes on.
  try {
    written = lock.Lock() && m_pSource && WriteFile(*m_pSource);
  } catch (CException* e) {
    if (const auto* file = dynamic_cast<CFileException*>(e)) m_pszFailure = FailureOf(file->m_cause);
    e->Delete();
  } catch (const std::exception&) {
  }
  if (!written) m_bFailed = TRUE;
  SetCompleted(TRUE);
}

BOOL CSaveAsPDFTask::WriteFile(CIBSImageSource& source) {
  const int count = source.GetImageCount();
  int first = 0, end = count;
  GetRange(source, count, first, end);
  L1_SetTotal(std::max(0, end - first), FALSE);
  L2_SetTotal(100, FALSE);
  L1_SetCompleted(0, TRUE);
  L2_SetCompleted(0, TRUE);
  if (m_options.strPath.IsEmpty()) return FALSE;

  std::unique_ptr<CQVPDFWriter> writer;
  try {
    writer = std::make_unique<CQVPDFWriter>(m_options.strPath.GetString());
  } catch (CException* e) {
    if (const auto* file = dynamic_cast<CFileException*>(e)) m_pszFailure = FailureOf(file->m_cause);
    e->Delete();
    return FALSE;
  }
  // Without Finish the writer would put what it has in place when it goes; a failed run drops it
  // instead, also when a write throws. A stopped run keeps the pages done as a whole file (none
  // done: nothing to keep).
  struct DropUnfinished {
    CQVPDFWriter& writer;
    ~DropUnfinished() { writer.Discard(); }
  } drop { *writer };
  int pages = 0;
  for (int i = first; i < end; ++i) {
    if (IsStopRequested()) return pages > 0 ? writer->Finish() : TRUE;
    L2_SetCompleted(0, TRUE);
    CQVBitmapHandle bitmap;
    if (source.LoadImageInto(i, bitmap)) {
      L2_SetCompleted(50, TRUE);
      if (!writer->_AddImage(bitmap)) return FALSE;
      ++pages;
    } else {
      CString name;
      const CIBSImage::Refusal reason = source.DescribeImage(i, name);
      m_leftOut.Add(i + 1, name, reason);
    }
    L2_SetCompleted(0, FALSE);
    L1_SetCompleted(i - first + 1, TRUE);
  }
  if (pages == 0 && !m_leftOut.IsEmpty()) {
    m_bNoPages = TRUE;
    return FALSE;
  }
  CFileException error;
  m_bSucceeded = writer->Finish(&error);
  if (!m_bSucceeded) m_pszFailure = FailureOf(error.m_cause);
  return m_bSucceeded;
}

void CDocumentBrowserTasks::GetRange(CIBSImageSource& source, int count, int& first, int& end) {
  const SaveAsPDFOption& options = GetOptions();
  first = 0;
  end = count;
  if (options.nSaveRange == 2) {
    first = std::max(0, options.nImageFrom - 1);
    end = std::min(options.nImageTo, count);
  } else if (options.nSaveRange == 3) {
    first = std::max(0, source.GetFirstVisibleIndex());
    end = std::min(count, first + source.GetCellCount());
  }
}
