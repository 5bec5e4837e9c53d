#pragma once
// TWWnd: the scan thread's window and TWAIN engine (internal to the kernel's scanner services).
//
// It serves the scan requests that the virtual scanner posts to the scan thread (WM_SCAN_REQUEST,
// WM_SCAN_STOP), offers every message of that thread to the data source first, and hands each
// finished image to the callback stored with the request. Images and their descriptions pass to
// the callback, which owns them from then on: the record is freed with delete, the attribute
// block with QVFreeExtImageInfo, a memory-transfer buffer with free(), a bitmap with GlobalFree.
//
// Windows belong to the user-interface thread, so the scan thread's window has no on-screen
// counterpart: it is the scan thread's main window object, and requests reach it as messages of
// that thread.

#include "devices/scanner/QVTwainImageTypes.h"
#include "devices/scanner/TWEngine.h"

#include "platform/ui/afx/CWnd.h"

#include <memory>

#define WM_SCAN_REQUEST 2044
#define WM_SCAN_STOP 2045
#define WM_SCAN_QUIT 2046

class TWWnd;

// Made by the requesting thread, deleted by the scan thread.
struct ScanRequest {
  int count { -1 };  // -1: all
  int mechanism { TWEngine::kNative };
  TWWnd* window {};
};

// Image callbacks; `object` is what was stored with them.
using TWBufferCallback = int (*)(TW_IMAGEINFO* record, TW_EXTIMAGEINFO* attributes, void* data, ULONG length,
                                 BOOL last, BOOL end, void* object);
using TWNativeCallback = int (*)(HGLOBAL dib, TW_EXTIMAGEINFO* attributes, BOOL last, BOOL cancel, void* object);
using TWCreateFileCallback = int (*)(int& format, CString& path, void* object);
using TWFileCallback = int (*)(LPCWSTR path, BOOL last, BOOL cancel, void* object);

class TWWnd : public CWnd, public TWEngine {
public:
  explicit TWWnd(LPCWSTR managerFolder = nullptr);
  ~TWWnd() override;

  // The current scanner; empty means the source manager's default source.
  void SetScannerName(const CString& name) { m_scannerName = name; }
  const CString& GetScannerName() const { return m_scannerName; }
  int GetLanguageCode() const { return m_language; }
  void SetLanguageCode(int code) { m_language = code; }

  void SetBufferCallback(TWBufferCallback callback, void* object);
  void SetNativeCallback(TWNativeCallback callback, void* object);
  void SetFileCallbacks(TWCreateFileCallback create, TWFileCallback data, void* object);

  // Opens the current scanner (state 3 needed).
  BOOL OpenCurrentSource();

  // Handlers of the scan requests, on the scan thread.
  void OnStartScanRequest(ScanRequest* request);
  void OnStopScanRequest();
  int GetStartResult() const { return m_startResult; }
  int GetStopResult() const { return m_stopResult; }

  // A stop removes a start request that is still queued and is spent with it; any other message
  // is offered to the data source first.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Serves the scan requests among the thread's messages; FALSE for any other message.
  BOOL OnScanMessage(const MSG& msg);

protected:
  void OnNativeTransferFailed() override;
  void OnMemoryTransferFailed() override;
  void OnFileTransferFailed() override;
  void OnNativeImage(HGLOBAL dib) override;
  BOOL OnImageInfo(const TW_IMAGEINFO& info) override;
  BOOL OnMemoryBuffer(int row, TW_IMAGEMEMXFER* xfer) override;
  BOOL OnMemoryRow(int row, const BYTE* data, TW_IMAGEMEMXFER* xfer) override;
  void OnMemoryTransferDone(BOOL ok) override;
  BOOL OnGetTransferFile(int& format, TW_SETUPFILEXFER* setup) override;
  void OnFileTransferDone(const char* path) override;

private:
  struct AttributesDeleter {
    void operator()(TW_EXTIMAGEINFO* block) const { QVFreeExtImageInfo(block); }
  };
  using Attributes = std::unique_ptr<TW_EXTIMAGEINFO, AttributesDeleter>;

  // The extended information of the image just transferred, null when the source gives none.
  Attributes ReadExtendedInfo();
  void FreeImage();
  void DeliverBuffer();

  std::unique_ptr<TW_IMAGEINFO> m_record;
  Attributes m_attributes;
  BYTE* m_buffer {};  // malloc'ed
  size_t m_bufferLength { 0 };
  size_t m_bufferFilled { 0 };
  TW_UINT32 m_bytesPerRow { 0 };
  CString m_scannerName;
  TWCreateFileCallback m_createFile {};
  TWFileCallback m_fileData {};
  TWBufferCallback m_bufferData {};
  TWNativeCallback m_nativeData {};
  void* m_fileObject {};
  void* m_bufferObject {};
  void* m_nativeObject {};
  int m_language { 0 };
  int m_startResult { 0 };
  int m_stopResult { 0 };
};
