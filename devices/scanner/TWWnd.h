#pragma once
#pragma GCC visibility push(default)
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

#include "devices/scanner/QVTwainDeviceTypes.h"
#include "devices/scanner/QVTwainImageTypes.h"
#include "devices/scanner/TWEngine.h"

#include "platform/core/CArray.h"
#include "platform/ui/afx/CWnd.h"

#include <memory>
#include <vector>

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
  // A camera mask cached for one scanner says nothing of another, so a new name forgets it.
  void SetScannerName(const CString& name) {
    if (name != m_scannerName) m_cameraMask = 255;
    m_scannerName = name;
  }
  const CString& GetScannerName() const { return m_scannerName; }
  int GetLanguageCode() const { return m_language; }
  void SetLanguageCode(int code) { m_language = code; }

  void SetBufferCallback(TWBufferCallback callback, void* object);
  void SetNativeCallback(TWNativeCallback callback, void* object);
  void SetFileCallbacks(TWCreateFileCallback create, TWFileCallback data, void* object);

  // Opens the current scanner (state 3 needed).
  BOOL OpenCurrentSource();
  // Brings the engine up to state 4 with the current scanner: opens the source manager when it is
  // not open, then the source when it is not open; a higher state is taken down to 4.
  BOOL BringUpSource();

  // Queries and settings of the source (TWWndDevice.cpp). They run on the caller's thread; the
  // caller refuses them while a transfer runs. Each opens the source first unless it says otherwise.

  // "QUELM " and the model for a source whose version text has "VXR"; "Unknown" for any other.
  BOOL GetScannerModel(CString& model);
  BOOL GetSerialNumber(CString& serial);
  // The source's settings dialog, served modally on the calling thread with `parent` disabled:
  // 1 when the source closed it with its settings taken, 0 when it closed otherwise, -1 when it
  // could not be shown.
  int RunSetup(CWnd* parent);
  // The source's own settings: a global block the caller frees (GlobalFree) and its length.
  BOOL GetSettings(void*& data, int& length);
  // Sends `length` bytes of settings to the source; `data` is either such a global block or the
  // address of the bytes. The window keeps its own copy until the next call or its end.
  BOOL SetSettings(const void* data, int length);
  // The enabled-camera mask: the cached one when there is one, else read from the source and cached.
  BOOL GetEnabledCameras(BYTE& mask);
  // Does not open the source. With the source open the mask is cached and written to each camera
  // (255 writes nothing); otherwise it is only cached, 255 clearing the cache.
  BOOL SetEnabledCameras(BYTE mask);
  // FALSE only when the duplex setting cannot be read; a camera that cannot be read stays disabled.
  BOOL GetCameraInfo(VSCAMERA_INFO& info);
  // 0 for the order 6, 0 and 1 for 0, 6; any other answer is FALSE with 0.
  BOOL GetTransferOrder(WORD& order);
  // 4 with FALSE when the source does not say.
  BOOL GetPaperSource(int& source);
  BOOL GetCurProfile(CString& key, CString& name, CString& text);
  // Makes current the profile whose key (or, byName, whose name) is exactly `text`.
  BOOL SetCurProfile(const CString& text, BOOL byName);
  // The source's profile list up to its end mark, read no further than the block it came in.
  BOOL GetProfileList(CArray<TW_PROFILES>& list);
  // Does not open the source; needs it open (state 4).
  BOOL EnableWarmupMsg(BOOL enable);
  // Acquires through the source's own interface on the calling thread (native transfers to the
  // native callback), then takes the engine back to state 4.
  BOOL RunUIRequest(CWnd* parent);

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
  // A quit request that came while a transfer ran: the transfer was asked to stop, and the thread
  // is to quit once it has.
  BOOL QuitRequested() const { return m_quitRequested; }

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
  // Start, stop and quit requests that arrive during a transfer.
  BOOL OnThreadMessage(const MSG& msg) override;

private:
  struct AttributesDeleter {
    void operator()(TW_EXTIMAGEINFO* block) const { QVFreeExtImageInfo(block); }
  };
  using Attributes = std::unique_ptr<TW_EXTIMAGEINFO, AttributesDeleter>;

  // The extended information of the image just transferred, null when the source gives none.
  Attributes ReadExtendedInfo();
  BOOL SelectCamera(int index);
  BOOL ReadCameraEnabled(int index, TW_UINT16& enabled);
  BOOL ReadProfiles(std::vector<TW_PROFILES>& list);
  void FreeImage();
  void DeliverBuffer();

  struct GlobalDeleter {
    void operator()(void* block) const;
  };

  std::unique_ptr<void, GlobalDeleter> m_settings;  // the copy of the last settings sent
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
  BYTE m_cameraMask { 255 };  // 255: none cached
  int m_language { 0 };
  int m_startResult { 0 };
  int m_stopResult { 0 };
  BOOL m_quitRequested { FALSE };
};
#pragma GCC visibility pop
