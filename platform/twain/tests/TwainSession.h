#pragma once
// The source manager as a caller meets it: loaded by path, driven through DSM_Entry only.

#include "platform/core/CString.h"
#include "platform/core/globalmem.h"
#include "platform/core/module.h"
#include "platform/twain/twain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// One application session with the manager: open on construction, source opened on request.
class TwainSession {
public:
  TwainSession() {
    m_module = LoadLibraryW(CString::FromUtf8(QV_TWAIN_DSM));
    m_entry = reinterpret_cast<DSMENTRYPROC>(GetProcAddress(m_module, "DSM_Entry"));
    m_app.ProtocolMajor = 1;
    m_app.ProtocolMinor = 9;
    m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(m_app.ProductName, "Test");
    HWND none {};
    m_opened = m_entry && Manager(DAT_PARENT, MSG_OPENDSM, &none) == TWRC_SUCCESS;
  }
  ~TwainSession() {
    if (m_sourceOpen) {
      Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending);
      Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui);
      Manager(DAT_IDENTITY, MSG_CLOSEDS, &m_source);
    }
    if (m_opened) Manager(DAT_PARENT, MSG_CLOSEDSM, nullptr);
    if (m_module) FreeLibrary(m_module);
  }

  bool Opened() const { return m_opened; }
  TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return m_entry(&m_app, nullptr, DG_CONTROL, dat, msg, data);
  }
  TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return m_entry(&m_app, &m_source, dg, dat, msg, data);
  }
  TW_UINT16 OpenSource(const char* name) {
    std::memset(&m_source, 0, sizeof m_source);
    std::strcpy(m_source.ProductName, name);
    const TW_UINT16 rc = Manager(DAT_IDENTITY, MSG_OPENDS, &m_source);
    m_sourceOpen = rc == TWRC_SUCCESS;
    return rc;
  }
  const TW_IDENTITY& SourceIdentity() const { return m_source; }
  TW_UINT16 SourceCondition() {
    TW_STATUS status {};
    Source(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  TW_UINT16 ManagerCondition() {
    TW_STATUS status {};
    Manager(DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  TW_UINT16 SetCap(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
    TW_CAPABILITY capability {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(capability.hContainer));
    one->ItemType = type;
    one->Item = value;
    GlobalUnlock(capability.hContainer);
    const TW_UINT16 rc = Source(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    GlobalFree(capability.hContainer);
    return rc;
  }
  // MSG_ENABLEDS, or MSG_ENABLEDSUIONLY, with or without the source's own dialog.
  TW_UINT16 Enable(TW_UINT16 msg = MSG_ENABLEDS, bool showUI = false, HWND parent = nullptr) {
    m_ui = {static_cast<TW_BOOL>(showUI), FALSE, parent};
    return Source(DG_CONTROL, DAT_USERINTERFACE, msg, &m_ui);
  }
  TW_UINT16 Disable() { return Source(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui); }
  // The source's settings block (empty when MSG_GET failed); the handle is freed.
  std::vector<unsigned char> GetSettings() {
    TW_CUSTOMDSDATA data {};
    if (Source(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &data) != TWRC_SUCCESS) return {};
    EXPECT_LE(data.InfoLength, GlobalSize(data.hData));
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data.hData));
    std::vector<unsigned char> block(bytes, bytes + data.InfoLength);
    GlobalUnlock(data.hData);
    GlobalFree(data.hData);
    return block;
  }
  // Sends the block in a handle of its size, saying it is `length` bytes long.
  TW_UINT16 SetSettings(const std::vector<unsigned char>& block, TW_UINT32 length) {
    TW_CUSTOMDSDATA data {length, GlobalAlloc(GHND, block.size())};
    if (!block.empty()) {
      std::memcpy(GlobalLock(data.hData), block.data(), block.size());
      GlobalUnlock(data.hData);
    }
    const TW_UINT16 rc = Source(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &data);
    GlobalFree(data.hData);
    return rc;
  }
  TW_UINT16 SetSettings(const std::vector<unsigned char>& block) {
    return SetSettings(block, static_cast<TW_UINT32>(block.size()));
  }
  // The next event the source reports, MSG_NULL for none.
  TW_UINT16 NextEvent() {
    TW_EVENT event {nullptr, MSG_NULL};
    return Source(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT ? event.TWMessage : MSG_NULL;
  }
  // The next event, waiting up to `timeoutMs` for it (a source scans its first page after it has
  // been enabled); MSG_NULL when none came.
  TW_UINT16 AwaitEvent(int timeoutMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const TW_UINT16 event = NextEvent();
      if (event != MSG_NULL || std::chrono::steady_clock::now() >= until) return event;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  TW_UINT16 EndTransfer(TW_UINT16& count) {
    m_pending = {};
    const TW_UINT16 rc = Source(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending);
    count = m_pending.Count;
    return rc;
  }
  // One memory transfer in strips of at most `strip` bytes: the page's bytes, or empty when a
  // strip failed. Rows and offsets of each strip are checked as they come.
  std::vector<unsigned char> MemoryPage(TW_UINT32 strip, TW_IMAGEINFO& info, TW_UINT16& last) {
    std::vector<unsigned char> page;
    if (Source(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return page;
    std::vector<unsigned char> buffer(strip);
    TW_UINT32 row = 0;
    for (;;) {
      TW_IMAGEMEMXFER xfer {};
      xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, strip, buffer.data()};
      last = Source(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
      if (last != TWRC_SUCCESS && last != TWRC_XFERDONE) return {};
      EXPECT_EQ(xfer.YOffset, row);
      EXPECT_EQ(xfer.BytesWritten, xfer.Rows * xfer.BytesPerRow);
      EXPECT_LE(xfer.BytesWritten, strip);
      page.insert(page.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
      row += xfer.Rows;
      if (last == TWRC_XFERDONE) return page;
    }
  }

private:
  HMODULE m_module {};
  DSMENTRYPROC m_entry {};
  TW_IDENTITY m_app {};
  TW_IDENTITY m_source {};
  TW_USERINTERFACE m_ui {};
  TW_PENDINGXFERS m_pending {};
  bool m_opened { false };
  bool m_sourceOpen { false };
};
