#pragma once
#pragma GCC visibility push(default)
// CQVVirtualScanner: the kernel's scanner facade. A capture program derives from it, overrides the
// event hooks of the transfer style it wants and calls Start; images then arrive as calls of those
// hooks, on the scan thread (the On...Start hooks run on the caller's thread). The facade keeps no
// TWAIN state of its own: every call goes to its controller, made on first use.
//
// Each scanner has its own scan thread and its own session with the source manager, so several
// scanners of one process work one after the other or side by side, each with its own source; a
// device is open in one scanner at a time, and a start on a device another scanner holds open
// fails (the cancel hook follows).
//
// Unloading the source manager or deleting the scanner while a batch runs stops the batch on the
// scan thread first (the stop hook runs once), then takes everything down; nothing is called after
// either has returned. A class that overrides the hooks calls UnloadSourceManager() in its own
// destructor, so that the end of a running batch still reaches its hooks rather than those of a
// half-destroyed object.
//
// The static converters turn the image data a transfer buffered into a bitmap, described by the image's QVVIRTUALSCANNER_IMAGEINFO. Each one
// frees the target bitmap first and, on any failure, answers FALSE with the bitmap left empty; the
// data and the description stay the caller's.

#include "devices/scanner/QVVIRTUALSCANNER_IMAGEINFO.h"

#include "devices/scanner/CQVScannerController.h"

#include "platform/core/CObject.h"

#include <optional>

class CQVBitmapHandle;
class CWnd;
class IVSErrorObserver;

class CQVVirtualScanner : public CObject {
  DECLARE_DYNAMIC(CQVVirtualScanner)
public:
  enum { kStyleBuffer = 1, kStyleNative = 2, kStyleFile = 3 };

  CQVVirtualScanner() = default;
  ~CQVVirtualScanner() override;

  // Event hooks; the integer answers of the On...Start and On...Data hooks are error codes, 0 to go on.
  // The data, the bitmap and the image description handed to an On...Data hook are the hook's to free.
  virtual int Buffer_OnStart() { return 0; }
  virtual int Buffer_OnData(void* /*data*/, unsigned long /*length*/, QVVIRTUALSCANNER_IMAGEINFO* /*info*/) { return 0; }
  virtual void Buffer_OnCancel() {}
  virtual void Buffer_OnStop() {}
  virtual int Native_OnStart() { return 0; }
  virtual int Native_OnData(void* /*dib*/, QVVIRTUALSCANNER_IMAGEINFO* /*info*/) { return 0; }
  virtual void Native_OnCancel() {}
  virtual void Native_OnStop() {}
  virtual int File_OnCreateFile(int& /*format*/, CString& /*path*/) { return 0; }
  virtual int File_OnStart() { return 0; }
  virtual int File_OnData(LPCWSTR /*path*/) { return 0; }
  virtual void File_OnCancel() {}
  virtual void File_OnStop() {}
  virtual int UI_OnStart() { return Native_OnStart(); }
  virtual int UI_OnData(void* dib, QVVIRTUALSCANNER_IMAGEINFO* info) { return Native_OnData(dib, info); }
  virtual void UI_OnCancel() { Native_OnCancel(); }
  virtual void UI_OnStop() { Native_OnStop(); }

  EScannerState GetState();
  BOOL IsScanning();
  BOOL OpenSourceManager();
  BOOL CloseSourceManager();
  BOOL UnloadSourceManager();
  BOOL OpenScanner();
  BOOL CloseScanner();
  BOOL SetCurrentScanner(LPCWSTR name);
  BOOL GetCurrentScanner(CString& name);
  BOOL SelectScanner(CString& name, CWnd* parent);
  CString GetDefaultSourceName();
  // Style 1 buffered data, 2 native bitmaps, 3 files; count -1 for all pages. The style's
  // On...Start hook runs first; a hook that answers non-zero stops the start before anything is
  // scanned (FALSE). When the hook agreed but the start then fails, the style's On...Cancel follows.
  // A start that finds no page (an empty feeder) answers TRUE, and the style's On...Cancel follows
  // on the scan thread; the error observer hears the reason as a cancelled MSG_ENABLEDS with the
  // source's condition code (TWCC_NOMEDIA for an empty feeder). Start answers once the source is
  // enabled, before the first page is scanned; the pages follow on the scan thread.
  BOOL Start(int style, int count);
  // Acquires through the data source's own interface, served on the calling thread with `parent`
  // disabled until the source is done; images arrive at the UI_ hooks on this thread. Answers 0
  // when UI_OnStart refused, else `value` unchanged; UI_OnCancel follows when the source's
  // interface could not be started.
  int StartUI(CWnd* parent, int value);
  // Asks the running batch to stop: the source stops feeding, the page it had already taken in is
  // still delivered, and the batch ends with the style's On...Stop, once. A stop before the first
  // page has been offered ends the batch with the style's On...Cancel once the source has scanned
  // that page, which is dropped. With wait, answers once
  // the source is back at state 4: TRUE when a batch was stopped, FALSE when none ran. Called from
  // a hook (on the scan thread) it does not wait, since the batch ends after the hook has returned.
  BOOL Stop(BOOL wait);
  BOOL ChangeLang(UINT code);
  UINT GetCurLangID();
  BOOL SetCurrentLanguage(const CString& tag);
  BOOL SetErrorObserver(IVSErrorObserver* observer);

  // Queries and settings of the current scanner, made on the calling thread. Those that need the
  // source open it first (opening the source manager as needed) and leave it open; all are refused
  // while a transfer runs.

  // The source's settings dialog: 1 when the source closed it with its settings taken, 0 when it
  // closed otherwise, -1 when it could not be shown.
  int Setup(CWnd* parent);
  // The source's own settings block: a global memory block the caller frees with GlobalFree.
  BOOL GetSettings(void*& data, int& length);
  // Sends settings to the source: `data` is a block as GetSettings answers it, or the address of
  // `length` bytes. The scanner keeps its own copy.
  BOOL SetSettings(void* data, int length);
  // "QUELM <model>" for the maker's sources, "Unknown" for others.
  BOOL GetScannerModel(CString& model);
  BOOL GetScannerSerialNumber(CString& serial);
  // Bit 1 colour top, 2 colour bottom, 4 bitonal top, 8 bitonal bottom. A mask once read or set is
  // kept and answered without asking the source again.
  BOOL GetEnabledCameras(BYTE& mask);
  // Writes the mask to the cameras when the source is open (255 writes nothing); otherwise only
  // keeps it for GetEnabledCameras (255 forgets it).
  BOOL SetEnabledCameras(BYTE mask);
  BOOL GetCameraInfo(VSCAMERA_INFO* info);
  // 0 or 1 by the source's order of sides.
  BOOL GetTransferOrder(WORD& order);
  // 4 (and FALSE) when the source does not say.
  BOOL GetPaperSource(int& source);
  BOOL GetCurProfile(CString& key, CString& name, CString& text);
  // Makes current the profile with this key (case counts).
  BOOL SetCurProfile(LPCWSTR key);
  BOOL SetCurProfileByName(LPCWSTR name);
  BOOL GetProfileList(CArray<TW_PROFILES>& list);
  // The TWQC_ flags of a capability; the source must be open.
  BOOL QueryCapSupport(WORD cap, WORD& support);
  // Turns the source's warm-up message on or off; the source must be open and idle.
  BOOL EnableWarmupMsg(BOOL enable);
  int GetStartMode() const { return m_startMode; }

  // The scan thread's callbacks; `object` is the scanner that started the transfer.
  static int OnScannerDataCallback(TW_IMAGEINFO* record, TW_EXTIMAGEINFO* attributes, void* data, ULONG length,
                                   BOOL last, BOOL end, void* object);
  static int OnNativeDataCallback(HGLOBAL dib, TW_EXTIMAGEINFO* attributes, BOOL last, BOOL cancel, void* object);
  static int OnCreateFileCallback(int& format, CString& path, void* object);
  static int OnFileDataCallback(LPCWSTR path, BOOL last, BOOL cancel, void* object);
  static int OnUIDataCallback(HGLOBAL dib, TW_EXTIMAGEINFO* attributes, BOOL last, BOOL cancel, void* object);

  // By the description's compression type: none, the four fax codings, or JPEG.
  static BOOL BufferData_Bitmap(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, CQVBitmapHandle& bitmap);
  // The same, decoding JPEG data at 1/scale of its size (1, 2, 4 or 8).
  static BOOL BufferData_Bitmap(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, int scale,
                                CQVBitmapHandle& bitmap);
  // Rows of 1 bit (packed, the first pixel in the high bit), 8 bits grey or 24 bits RGB, top row
  // first, without padding; a longer buffer is allowed. 16-bit grey and 48-bit RGB rows (samples in
  // the machine's byte order) become 8-bit grey and 24-bit bitmaps, keeping each sample's high byte.
  static BOOL BufferData_Bitmap_NoCompress(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                           CQVBitmapHandle& bitmap);
  // Raw fax data of a 1-bit image of the description's size.
  static BOOL BufferData_Bitmap_CCITT(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                      CQVBitmapHandle& bitmap);
  // A JPEG stream; the resolution comes from the description when there is one.
  static BOOL BufferData_Bitmap_JPEG(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                     CQVBitmapHandle& bitmap);
  static BOOL BufferData_Bitmap_JPEG(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, int scale,
                                     CQVBitmapHandle& bitmap);

protected:
  // Makes a controller when there is none.
  BOOL IsControllerReady();
  // Unloads and deletes the controller there is, then makes a new one.
  BOOL CreateController();
  void DeleteController();

private:
  static BOOL ConvertBuffer(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, std::optional<int> scale,
                            CQVBitmapHandle& bitmap);

  CQVScannerController* m_controller {};
  int m_startMode { 0 };
};
#pragma GCC visibility pop
