// Scanning in the demonstration capture program: the scanner's hooks, the pipeline that carries the
// pages to the store, and the frame's scan commands.

#include "tests/capture-demo/CaptureDemo.h"

#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/language/CQVRCM.h"
#include "platform/core/thread.h"
#include "platform/ui/win/winctrl.h"

#include <cstdlib>
#include <string>

namespace {

// The release bit of the store stage, the pipeline's only consumer.
constexpr uint64_t kStoreConsumer = 1;
// The kind of a stored image whose pixels are kept as they are.
constexpr int kUncompressed = 2;

}  // namespace

// ---- Scanner hooks (scan thread) ------------------------------------------------------------------

int CaptureScanner::Buffer_OnData(void* data, unsigned long length, QVVIRTUALSCANNER_IMAGEINFO* info) {
  auto page = std::make_unique<CapturePage>();
  const BOOL converted = BufferData_Bitmap(data, length, info, page->bitmap);
  std::free(data);
  delete info;
  if (!converted) page.reset();
  m_owner.Carry(std::move(page));
  return 0;
}

void CaptureScanner::Buffer_OnStop() { m_owner.Ended(CaptureScan::kEndFinished); }

void CaptureScanner::Buffer_OnCancel() { m_owner.Ended(CaptureScan::kEndCancelled); }

void CaptureScanErrors::OnTwainError(TW_UINT32, TW_UINT16 dat, TW_UINT16, TW_UINT16, TW_UINT16 conditionCode) {
  if (dat != DAT_EXTIMAGEINFO) condition = conditionCode;
}

void CaptureScanErrors::OnTwainStatusText(const char* text) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_text = text ? text : "";
}

void CaptureScanErrors::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_text.clear();
  condition = TWCC_SUCCESS;
}

std::string CaptureScanErrors::StatusText() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_text;
}

// ---- Store stage ----------------------------------------------------------------------------------

void CaptureStoreStage::OnProcessTask(uint64_t key, CQVGTMPieceList* list, CQVGTMQueue**) {
  auto* page = static_cast<CapturePage*>(list->Get(key));
  if (!page) return;
  const ULONG document = page->document;
  const BOOL stored = m_owner.StorePage(*page);
  list->Flag(key, kStoreConsumer);
  ++(stored ? m_owner.m_stored : m_owner.m_failed);
  m_owner.Notify(stored ? CaptureScan::kPageStored : CaptureScan::kPageFailed, document);
}

void CaptureStoreStage::OnTaskFailed(uint64_t key, CQVGTMPieceList* list) {
  auto* page = static_cast<CapturePage*>(list->Get(key));
  const ULONG document = page ? page->document : 0;
  list->Flag(key, kStoreConsumer);
  ++m_owner.m_failed;
  m_owner.Notify(CaptureScan::kPageFailed, document);
}

// ---- The scan and its pipeline --------------------------------------------------------------------

CaptureScan::CaptureScan() {
  // The demonstration runs from the build tree, where the source manager is not beside it.
  CQVScannerController::SetManagerFolder(CString::FromUtf8(QV_SOURCE_MANAGER_DIR));
  m_order.SetInTaskQueue(&m_scanned);
  m_order.SetOutTaskQueue(0, &m_ordered);
  m_storeStage.SetInTaskQueue(&m_ordered);
}

CaptureScan::~CaptureScan() { Shutdown(); }

BOOL CaptureScan::Start(HWND notify, const CString& root, const CString& batch, ULONG document) {
  if (IsBusy() || !document) return FALSE;
  if (!m_pipelineRunning) {
    if (!m_order.Start() || !m_storeStage.Start()) return FALSE;
    m_pipelineRunning = true;
  }
  m_notify = notify;
  m_store.GetHelper().SetJobRootDir(root);
  m_batch = batch;
  m_document = document;
  m_delivered = 0;
  m_stored = 0;
  m_failed = 0;
  m_stoppedAt = -1;
  m_errors.Clear();
  m_scanner.SetErrorObserver(&m_errors);
  m_end = kEndRunning;
  m_notStarted = false;
  if (m_scanner.Start(CQVVirtualScanner::kStyleBuffer, -1)) return TRUE;
  m_notStarted = true;
  m_end = kEndCancelled;
  return FALSE;
}

void CaptureScan::Stop() {
  if (!IsScanning()) return;
  m_stoppedAt = m_delivered.load();
  m_scanner.Stop(FALSE);
}

void CaptureScan::Shutdown() {
  if (IsScanning()) {
    m_stoppedAt = m_delivered.load();
    m_scanner.Stop(TRUE);
  }
  m_scanner.UnloadSourceManager();
  // Every page delivered is stored before the stages go; a stage that fails a page counts it.
  while (m_pipelineRunning && m_stored + m_failed < m_delivered) Sleep(5);
  m_notify = nullptr;
}

void CaptureScan::Carry(std::unique_ptr<CapturePage> page) {
  ++m_delivered;
  uint64_t key = 0;
  if (page) {
    page->m_nSequence = m_nextSequence;
    page->batch = m_batch;
    page->document = m_document;
    key = m_pieces.Add(page.get(), kStoreConsumer);
  }
  if (!key) {
    // A page that could not be read or carried is counted as lost, not left pending.
    ++m_failed;
    Notify(kPageFailed, m_document);
    return;
  }
  page.release();
  ++m_nextSequence;
  m_scanned.PushTask(key, &m_pieces);
}

namespace {

// The words for a condition code; empty for TWCC_SUCCESS.
CString ConditionText(TW_UINT16 condition) {
  static const struct {
    TW_UINT16 condition;
    const char16_t* key;
  } reasons[] = {
      {TWCC_NOMEDIA, u"STR_SCAN_NO_PAPER"},
      {TWCC_BADVALUE, u"STR_SCAN_BAD_SETTINGS"},
      {TWCC_PAPERJAM, u"STR_SCAN_PAPER_JAM"},
      {TWCC_CHECKDEVICEONLINE, u"STR_SCAN_OFFLINE"},
      {TWCC_DENIED, u"STR_SCAN_DENIED"},
      {TWCC_LOWMEMORY, u"STR_SCAN_NO_MEMORY"},
      {TWCC_NODS, u"STR_SCAN_NO_DEVICE"},
  };
  if (condition == TWCC_SUCCESS) return CString();
  CString reason;
  for (const auto& r : reasons)
    if (r.condition == condition) CQVRCM::LoadText(r.key, reason);
  return reason.IsEmpty() ? CaptureText(u"STR_SCAN_ERROR_CODE", CString::FromUtf8(std::to_string(condition))) : reason;
}

}  // namespace

CString CaptureScan::WhyEnded() const {
  // A scanner that did not start has said so already (WhyNotStarted).
  if (m_end != kEndCancelled || m_stoppedAt >= 0 || m_notStarted) return CString();
  return ConditionText(m_errors.condition);
}

CString CaptureScan::WhyNotStarted() {
  const std::string text = m_errors.StatusText();
  if (text.empty()) {
    if (m_errors.condition != TWCC_SUCCESS) return ConditionText(m_errors.condition);
    return CaptureText(u"STR_SCAN_NO_REASON");
  }
  CString reason = CString::FromUtf8(text.c_str());
  return reason[reason.GetLength() - 1] == u'.' ? reason : reason + u".";
}

void CaptureScan::Ended(End how) {
  m_end = how;
  Notify(kBatchEnded, m_document);
}

BOOL CaptureScan::StorePage(CapturePage& page) {
  if (!m_store.GetHelper().SetActiveBatch(page.batch)) return FALSE;
  QVBDEIMAGEINFO info;
  info.compression = kUncompressed;
  info.xDpi = page.bitmap.GetXDPI();
  info.yDpi = page.bitmap.GetYDPI();
  return AppendPage(m_store, page.document, page.bitmap, &info);
}

void CaptureScan::Notify(Event event, ULONG document) {
  if (HWND notify = m_notify) ::PostMessageW(notify, WM_CAPTURE_SCAN, event, static_cast<LPARAM>(document));
}

// ---- The frame's scan commands --------------------------------------------------------------------

void CaptureFrame::OnScan() {
  // Without a document chosen the pages start a new one.
  if (!m_nDocument) OnNewDocument();
  m_scanMessage.Empty();
  CString root, batch;
  m_store.GetHelper().GetJobRootDir(root);
  m_store.GetHelper().GetActiveBatch(batch);
  if (!m_nDocument || m_scan.Start(GetSafeHwnd(), root, batch, m_nDocument)) return;
  const CString why = m_scan.WhyNotStarted();
  m_scanMessage = CaptureText(u"STR_SCAN_NOT_STARTED", why);
  Tell(u"STR_SCAN_NOT_STARTED", why);
}

void CaptureFrame::OnScanStop() { m_scan.Stop(); }

void CaptureFrame::OnUpdateScanStop(CCmdUI* cmdUI) { cmdUI->Enable(m_scan.IsScanning()); }

LRESULT CaptureFrame::OnScanEvent(WPARAM event, LPARAM document) {
  // The document's pages as the store now holds them, in sight.
  const ULONG id = static_cast<ULONG>(document);
  HTREEITEM item = m_tree.FindItem(nullptr, id);
  if (!item) item = m_tree.InsertItemAuto(nullptr, id);
  if (item && m_tree.OpenItem(item, TRUE, TRUE)) m_tree.Expand(item, TVE_EXPAND);
  if (id == m_nDocument) m_views.ShowDocument(id);
  // A batch that ended as it should leaves the message of its start (empty, or why the scanner did
  // not start).
  if (const CString why = m_scan.WhyEnded(); event == CaptureScan::kBatchEnded && !why.IsEmpty()) {
    m_scanMessage = why;
    Tell(u"STR_SCAN_ENDED_EARLY", why);
  }
  return 0;
}

BOOL CaptureFrame::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_scan.IsScanning()) {
    OnScanStop();
    return TRUE;
  }
  return CQVMainFrame::PreTranslateMessage(msg);
}
