#pragma once
// The capture program's services beside its batch store: the plug-in it works with (picked in the
// kernel's selection dialog and set up in its set-up dialog, both kept for the next start), mail
// of the current document through the kernel's mail session, and screen layouts (saved under a
// name in the shared layout store and restored from the Layout menu; the layout in use is kept
// at quit and put back at the next start). The frame hands its commands here first.

#include "foundation/util/CDPXBuffer.h"
#include "framework/app/CQVMenu.h"
#include "framework/layouts/CQVSCLManager.h"
#include "platform/ui/afx/CCmdTarget.h"

#include <QByteArray>

#include <utility>

class CaptureFrame;
class CControlBar;

enum : UINT {
  ID_PLUGIN_SELECT = 0x8130,
  ID_PLUGIN_SETUP = 0x8131,
  ID_MAIL_SEND = 0x8132,
  ID_LAYOUT_SAVE = 0x8133,
  ID_SHOW_TREE_BAR = 0x8134,
  ID_SHOW_INDEX_BAR = 0x8135,
};

class CaptureServices : public CCmdTarget {
public:
  // The names of the services' commands, which the application registers for the menu texts.
  static constexpr std::pair<UINT, LPCWSTR> kCommands[] = {
      {ID_PLUGIN_SELECT, u"PLUGIN_SELECT"}, {ID_PLUGIN_SETUP, u"PLUGIN_SETUP"},     {ID_MAIL_SEND, u"MAIL_SEND"},
      {ID_LAYOUT_SAVE, u"LAYOUT_SAVE"},     {ID_SHOW_TREE_BAR, u"SHOW_TREE_BAR"}, {ID_SHOW_INDEX_BAR, u"SHOW_INDEX_BAR"}};

  explicit CaptureServices(CaptureFrame& frame) : m_frame(frame) {}

  // Reads the plug-in choice and puts back the layout kept at the last quit; called once the
  // frame shows with all its bars. A layout file that cannot be read (a link, a pipe, a folder,
  // one too large), that layout or a stored layout's profile or dock state, is refused with a
  // message box, and the program ends.
  void Start();
  // Keeps the layout in use for the next start, unless the program refused a file.
  void Quit();
  // A layout of the Layout menu (its index in the store's list) onto the frame; one whose file
  // cannot be read is refused as at the start.
  void ApplyLayout(int index);
  CQVSCLManager& Layouts() { return m_layouts; }
  // The driver's lines of the services (see CaptureDemoState.cpp).
  void StateLines(QByteArray& out);

protected:
  void OnSelectPlugin();
  void OnSetupPlugin();
  void OnSendMail();
  void OnUpdateSendMail(CCmdUI* cmdUI);
  void OnSaveLayout();
  void OnShowBar(UINT id);
  void OnUpdateShowBar(CCmdUI* cmdUI);
  DECLARE_MESSAGE_MAP()

private:
  CString AppFolder() const;
  CString PluginRoot() const { return AppFolder() + u"Plugins"; }
  CControlBar* BarOf(UINT id) const;
  // The plug-in choice and its configuration, as the set-up dialog handed them back.
  BOOL KeepPlugin();
  void ReadPlugin();
  // Refuses, and ends the program with, the file of a stored layout that its last open could not
  // read; FALSE when the open failed for no such file.
  BOOL RefuseLayoutFile();
  void RefuseLayoutFile(const CString& file, int error);

  CaptureFrame& m_frame;
  CQVSCLManager m_layouts;
  CString m_strPlugin;
  CDPXGMemBuffer m_config;
  CString m_strMailResult;
  CString m_strMailAttachments;
  CString m_strMailFiles;
};

// The Tools and Layout pop-ups of the menu bar, for the frame's menu.
class CaptureServicesMenu : public CQVMenu {
  DECLARE_DYNCREATE(CaptureServicesMenu)
protected:
  void Services_Script();
};
