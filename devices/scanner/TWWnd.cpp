// TWWnd: scan requests, the scan thread's messages and the images of the three transfers.
#include "devices/scanner/TWWnd.h"

#include "platform/core/globalmem.h"
#include "platform/ui/win/winuser.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The extended attributes asked of the source for every image, in this order.
constexpr TW_UINT16 kExtendedInfoIds[] = {
    4664,   4668,   4665,   4651,   4666,   4670,   4669,   4667,   4671,   4652,   0x8011, 0x802D,
    0x802C, 0x802E, 0x800D, 0x8008, 0x8009, 0x8012, 0x8013, 0x8033, 0x8002, 0x8021, 0x801E, 0x8022,
    0x8017, 0x8010, 0x8003, 0x8004, 0x8006, 0x8035, 0x8036, 0x8005, 0x800F, 0x8019, 0x8007, 0x8018,
    0x8001, 0x8014, 0x8015, 0x800C, 0x800B, 0x800E, 0x800A, 0x801F, 0x8020,
};
static_assert(std::size(kExtendedInfoIds) == 45);

// The source's own message for extended information; MSG_GET when it is refused.
constexpr TW_UINT16 kExtendedInfoMessage = 0x8005;

}  // namespace

TWWnd::TWWnd(LPCWSTR managerFolder) : TWEngine(managerFolder) {}

TWWnd::~TWWnd() { FreeImage(); }

void TWWnd::SetBufferCallback(TWBufferCallback callback, void* object) {
  m_bufferData = callback;
  m_bufferObject = object;
}

void TWWnd::SetNativeCallback(TWNativeCallback callback, void* object) {
  m_nativeData = callback;
  m_nativeObject = object;
}

void TWWnd::SetFileCallbacks(TWCreateFileCallback create, TWFileCallback data, void* object) {
  m_createFile = create;
  m_fileData = data;
  m_fileObject = object;
}

BOOL TWWnd::OpenCurrentSource() {
  return m_scannerName.IsEmpty() ? OpenDefaultSource() : OpenSourceByName(m_scannerName);
}

BOOL TWWnd::BringUpSource() {
  if (GetState() < 3) OpenDSM();
  if (GetState() > 3)
    DropToState(4);
  else if (GetState() == 3)
    OpenCurrentSource();
  return GetState() == 4;
}

// ---- Requests -----------------------------------------------------------------------------------

void TWWnd::OnStartScanRequest(ScanRequest* request) {
  std::unique_ptr<ScanRequest> owned(request);
  m_startResult = 0;
  if (request && GetState() < 5) {
    if (BringUpSource()) {
      SetShowUI(FALSE);
      SetUnits(0);
      SetMechanism(request->mechanism);
      SetTransferCount(request->count);
      owned.reset();
      m_startResult = EnableSource(this);
    }
  }
  Started().Set();
}

void TWWnd::OnStopScanRequest() {
  if (GetState() > 4) {
    // A scan still waiting for its first page has no acquisition loop to stop: it ends here.
    m_stopResult = 1;
    RequestCancel();
    AbandonStartedScan();
  } else {
    // Nothing runs, so no acquisition loop will signal the stop.
    m_stopResult = 0;
    Stopped().Set();
  }
}

BOOL TWWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_SCAN_STOP) {
    MSG queued {};
    if (PeekMessageW(&queued, nullptr, WM_SCAN_REQUEST, WM_SCAN_REQUEST, PM_REMOVE)) {
      // The start that never ran is answered as refused, so that its caller does not wait on; a
      // caller waiting for the stop is answered too, since nothing will run to signal it.
      delete reinterpret_cast<ScanRequest*>(queued.lParam);
      m_startResult = 0;
      Started().Set();
      m_stopResult = 1;
      Stopped().Set();
      return TRUE;
    }
    return FALSE;
  }
  if (ProcessEvent(msg)) return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

BOOL TWWnd::OnThreadMessage(const MSG& msg) {
  if (msg.message == WM_SCAN_QUIT) {
    RequestCancel();
    m_quitRequested = TRUE;
    return TRUE;
  }
  return OnScanMessage(msg);
}

BOOL TWWnd::OnScanMessage(const MSG& msg) {
  switch (msg.message) {
  case WM_SCAN_REQUEST: OnStartScanRequest(reinterpret_cast<ScanRequest*>(msg.lParam)); return TRUE;
  case WM_SCAN_STOP: OnStopScanRequest(); return TRUE;
  default: return FALSE;
  }
}

// ---- Images -------------------------------------------------------------------------------------

TWWnd::Attributes TWWnd::ReadExtendedInfo() {
  Attributes block(QVAllocExtImageInfo(static_cast<TW_UINT32>(std::size(kExtendedInfoIds))));
  if (!block) return nullptr;
  TW_INFO* entries = QVExtImageInfoEntries(block.get());
  for (size_t i = 0; i < std::size(kExtendedInfoIds); ++i) entries[i].InfoID = kExtendedInfoIds[i];
  if (CallSource(DG_IMAGE, DAT_EXTIMAGEINFO, kExtendedInfoMessage, block.get()) ||
      CallSource(DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, block.get()))
    return block;
  return nullptr;
}

void TWWnd::FreeImage() {
  m_record.reset();
  m_attributes.reset();
  std::free(m_buffer);
  m_buffer = nullptr;
  m_bufferLength = m_bufferFilled = 0;
  m_bytesPerRow = 0;
}

void TWWnd::OnNativeImage(HGLOBAL dib) {
  Attributes attributes = ReadExtendedInfo();
  if (!m_nativeData) {
    GlobalFree(dib);
    return;
  }
  m_nativeData(dib, attributes.release(), GetState() < 6, FALSE, m_nativeObject);
}

void TWWnd::OnNativeTransferFailed() {
  if (m_nativeData) m_nativeData(nullptr, nullptr, GetState() < 6, TRUE, m_nativeObject);
}

void TWWnd::OnMemoryTransferFailed() {
  if (m_bufferData) m_bufferData(nullptr, nullptr, nullptr, 0, FALSE, TRUE, m_bufferObject);
}

void TWWnd::OnFileTransferFailed() {
  if (m_fileData) m_fileData(nullptr, GetState() < 6, TRUE, m_fileObject);
}

BOOL TWWnd::OnImageInfo(const TW_IMAGEINFO& info) {
  FreeImage();
  m_record = std::make_unique<TW_IMAGEINFO>(info);
  return TRUE;
}

// The source decides the strip sizes, so each strip is checked against the image before it is
// copied: a strip that does not fit fails the transfer rather than write past the buffer.
BOOL TWWnd::OnMemoryBuffer(int row, TW_IMAGEMEMXFER* xfer) {
  if (!m_record || !xfer->Memory.TheMem || xfer->BytesWritten > xfer->Memory.Length) return FALSE;
  const auto* data = static_cast<const BYTE*>(xfer->Memory.TheMem);
  const int length = m_record->ImageLength;
  if (m_record->Compression != TWCP_NONE) {
    if (xfer->BytesWritten > std::numeric_limits<size_t>::max() / 2 - m_bufferFilled) return FALSE;
    const size_t needed = m_bufferFilled + xfer->BytesWritten;
    if (needed > m_bufferLength) {
      const size_t grown = std::max(needed, m_bufferLength * 2);
      auto* bigger = static_cast<BYTE*>(std::realloc(m_buffer, grown ? grown : 1));
      if (!bigger) return FALSE;
      m_buffer = bigger;
      m_bufferLength = grown;
    }
    if (xfer->BytesWritten) std::memcpy(m_buffer + m_bufferFilled, data, xfer->BytesWritten);
    m_bufferFilled = needed;
    if (row == length) {
      m_bufferLength = m_bufferFilled;
      DeliverBuffer();
    }
    return TRUE;
  }
  if (xfer->BytesPerRow == 0 || length <= 0 || row < 0 || row >= length) return FALSE;
  if (!m_buffer) {
    const size_t size = static_cast<size_t>(xfer->BytesPerRow) * static_cast<size_t>(length);
    m_buffer = static_cast<BYTE*>(std::calloc(size, 1));
    if (!m_buffer) return FALSE;
    m_bufferLength = size;
    m_bytesPerRow = xfer->BytesPerRow;
  }
  if (xfer->BytesPerRow != m_bytesPerRow) return FALSE;
  const size_t offset = static_cast<size_t>(row) * m_bytesPerRow;
  if (xfer->BytesWritten > m_bufferLength - offset) return FALSE;
  std::memcpy(m_buffer + offset, data, xfer->BytesWritten);
  if (row + static_cast<long long>(xfer->Rows) >= length) DeliverBuffer();
  return TRUE;
}

BOOL TWWnd::OnMemoryRow(int, const BYTE*, TW_IMAGEMEMXFER*) { return TRUE; }

void TWWnd::DeliverBuffer() {
  Attributes attributes = ReadExtendedInfo();
  if (!m_bufferData) return;
  m_bufferData(m_record.release(), attributes.release(), m_buffer, static_cast<ULONG>(m_bufferLength), GetState() < 6,
               FALSE, m_bufferObject);
  m_buffer = nullptr;
  m_bufferLength = m_bufferFilled = 0;
}

void TWWnd::OnMemoryTransferDone(BOOL ok) {
  if (ok && GetState() < 6 && m_bufferData) m_bufferData(nullptr, nullptr, nullptr, 0, TRUE, TRUE, m_bufferObject);
  FreeImage();
}

BOOL TWWnd::OnGetTransferFile(int& format, TW_SETUPFILEXFER* setup) {
  CString path;
  if (m_createFile) m_createFile(format, path, m_fileObject);
  const std::string name = path.ToUtf8();
  // A name that does not fit is refused rather than cut.
  if (name.size() >= sizeof setup->FileName) return FALSE;
  std::memset(setup->FileName, 0, sizeof setup->FileName);
  std::memcpy(setup->FileName, name.data(), name.size());
  return TRUE;
}

void TWWnd::OnFileTransferDone(const char* path) {
  // A failed transfer is reported by OnFileTransferFailed; there is no file to hand over.
  if (!path || !m_fileData) return;
  const CString name = CString::FromUtf8(path);
  m_fileData(name, GetState() < 6, FALSE, m_fileObject);
}
