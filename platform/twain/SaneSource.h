#pragma once
// SaneSource: one TWAIN data source over one SANE device (internal to the source manager).
//
// The source answers the triplets its callers send once it is open (state 4 and above):
// capabilities CAP_XFERCOUNT, ICAP_XFERMECH, ICAP_UNITS and ICAP_COMPRESSION (inches and no
// compression only; every other capability answers TWCC_BADCAP), enabling and disabling, pending
// transfers, and the memory, native and file transfers of DG_IMAGE.
//
// A page is scanned at enable (and after each MSG_ENDXFER that has more to give) and kept whole in
// memory; the transfers then hand it out. The flatbed gives one page per enable; the document
// feeder gives pages until it is empty, CAP_XFERCOUNT is reached or MSG_STOPFEEDER was sent.
// The source has no user interface of its own: MSG_ENABLEDS with ShowUI set scans at once, as if
// the user had pressed the scan button, and MSG_ENABLEDSUIONLY is refused (TWCC_BADPROTOCOL).
// Extended image information is not offered (TWCC_BADPROTOCOL).
//
// Events (MSG_XFERREADY, MSG_CLOSEDSREQ) are queued and reported through MSG_PROCESSEVENT; the
// manager wakes the caller's window for them.

#include "platform/twain/twain.h"

#include <sane/sane.h>

#include <deque>
#include <string>
#include <vector>

namespace qvtwain {

class SaneSource {
public:
  // Takes an open SANE handle, which it closes.
  SaneSource(SANE_Handle handle, const TW_IDENTITY& identity);
  ~SaneSource();

  const TW_IDENTITY& Identity() const { return m_identity; }
  TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  // The condition code of the last failure, cleared as it is read.
  TW_UINT16 TakeConditionCode();
  bool HasPendingEvent() const { return !m_events.empty(); }

private:
  SaneSource(const SaneSource&) = delete;
  SaneSource& operator=(const SaneSource&) = delete;

  TW_UINT16 Fail(TW_UINT16 condition);
  TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap);
  TW_UINT16 UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui);
  TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* pending);
  TW_UINT16 ProcessEvent(TW_EVENT* event);
  TW_UINT16 ImageInfo(TW_IMAGEINFO* info);
  TW_UINT16 MemoryTransfer(TW_IMAGEMEMXFER* xfer);
  TW_UINT16 NativeTransfer(TW_HANDLE* dib);
  TW_UINT16 FileTransfer();
  TW_UINT16 SetupFile(TW_UINT16 msg, TW_SETUPFILEXFER* setup);

  // Starts the next page; false when the device has none (or fails), with the reason kept.
  bool StartPage();
  // Reads the whole of the started page; false (condition code kept) on a read error.
  bool ReadPage();
  void Drain();
  bool MorePagesWanted() const;
  void EndPages();
  bool IsFeeder() const;

  SANE_Handle m_handle {};
  TW_IDENTITY m_identity {};
  int m_state { 4 };
  TW_UINT16 m_condition { TWCC_SUCCESS };
  TW_UINT16 m_mechanism { TWSX_NATIVE };
  TW_INT16 m_transferCount { -1 };
  int m_pagesDone { 0 };
  bool m_feederStopped { false };
  std::deque<TW_UINT16> m_events;
  // The page being transferred: SANE's parameters, its bytes top-down once read, and how many of
  // its rows the memory transfer has handed out.
  SANE_Parameters m_params {};
  double m_dpi { 0 };
  bool m_pageStarted { false };
  bool m_pageRead { false };
  std::vector<unsigned char> m_page;
  int m_rowsSent { 0 };
  std::string m_fileName { "TWAIN.TMP" };
  TW_UINT16 m_fileFormat { TWFF_BMP };
};

}  // namespace qvtwain
