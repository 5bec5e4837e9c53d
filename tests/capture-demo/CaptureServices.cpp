// The capture program's plug-in, mail and screen-layout services.

#include "tests/capture-demo/CaptureServices.h"

#include "devices/mail/CQVMAPISession.h"
#include "devices/plugins/CQVPLGList.h"
#include "devices/plugins/CQVPLGSelectDialog.h"
#include "devices/plugins/CQVPLGSetupDialog.h"
#include "devices/plugins/QVAPI.h"
#include "framework/layouts/CQVSCLItem.h"
#include "framework/layouts/CQVSCLSaveDialog.h"
#include "platform/core/paths.h"
#include "platform/ui/afx/MessageMap.h"
#include "platform/ui/bars/CDockBar.h"
#include "platform/ui/tests/DemoSupport.h"
#include "tests/capture-demo/CaptureDemo.h"

#include <QGuiApplication>
#include <QFont>
#include <QFontMetrics>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

// The index field whose value is the address a document is mailed to.
constexpr const char16_t* kMailField = u"Mail";
constexpr const char16_t* kLayoutFile = u"capture.dockstate";
constexpr const char16_t* kPluginProfile = u"plugins.dps";

QByteArray Point(CPoint point) { return QByteArray::number(point.x) + ',' + QByteArray::number(point.y); }

QByteArray Rect(const CRect& rect) { return Point(rect.TopLeft()) + ',' + Point(rect.BottomRight()); }

CString Number(ULONG n) { return CString::FromUtf8(std::to_string(n).c_str()); }

// Saves the frame's docking layout, with the window's place, into the layout the dialog opened.
class LayoutSaveDialog : public CQVSCLSaveDialog {
public:
  explicit LayoutSaveDialog(CaptureFrame& frame) : CQVSCLSaveDialog(&frame), m_frame(frame) {}

protected:
  BOOL SaveLayout(CQVSCLItem& item) override {
    CDPXGMemBuffer state;
    CRect window;
    m_frame.GetWindowRect(&window);
    return m_frame.DockState(state) && item.Set_DockState(state) && item.Set_WindowRect(window) &&
           item.Set_ScreenSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }

private:
  CaptureFrame& m_frame;
};

const char* SideName(CControlBar& bar) {
  CWnd* dock = bar.GetParent();
  switch (dock ? dock->GetDlgCtrlID() : 0) {
  case AFX_IDW_DOCKBAR_LEFT: return "left";
  case AFX_IDW_DOCKBAR_RIGHT: return "right";
  case AFX_IDW_DOCKBAR_TOP: return "top";
  case AFX_IDW_DOCKBAR_BOTTOM: return "bottom";
  default: return "floating";
  }
}

}  // namespace

// ---- Commands -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CaptureServices, CCmdTarget)
  ON_COMMAND(ID_PLUGIN_SELECT, &CaptureServices::OnSelectPlugin)
  ON_COMMAND(ID_PLUGIN_SETUP, &CaptureServices::OnSetupPlugin)
  ON_COMMAND(ID_MAIL_SEND, &CaptureServices::OnSendMail)
  ON_UPDATE_COMMAND_UI(ID_MAIL_SEND, &CaptureServices::OnUpdateSendMail)
  ON_COMMAND(ID_LAYOUT_SAVE, &CaptureServices::OnSaveLayout)
  ON_COMMAND_RANGE(ID_SHOW_TREE_BAR, ID_SHOW_INDEX_BAR, &CaptureServices::OnShowBar)
  ON_UPDATE_COMMAND_UI_RANGE(ID_SHOW_TREE_BAR, ID_SHOW_INDEX_BAR, &CaptureServices::OnUpdateShowBar)
END_MESSAGE_MAP()

CString CaptureServices::AppFolder() const {
  CString folder;
  CQVWinApp::GetAppDir(folder);
  return folder;
}

void CaptureServices::Start() {
  const CString layouts = AppFolder() + u"Layouts";
  std::error_code failed;
  std::filesystem::create_directories(PathToNative(layouts), failed);
  m_layouts.SetRootDir(layouts);
  m_layouts.IDList_Refresh();
  m_frame.UpdateMainMenu();
  ReadPlugin();
  // A stored layout whose profile or dock state cannot be read is said, never listed or put back
  // as one without them.
  for (int i = 0; i < m_layouts.IDList_GetCount(); ++i) {
    CString name;
    if (!m_layouts.IDList_GetDisplayName(i, name) && RefuseLayoutFile()) return;
  }
  const CString layout = AppFolder() + kLayoutFile;
  if (m_frame.LoadLayoutFile(layout)) return;
  // None yet, or one that no longer fits the bars, is replaced at the quit; one that cannot be
  // read is said and left as it is.
  const int error = m_frame.LayoutFileError();
  if (error != ENOENT && error != EBADMSG) RefuseLayoutFile(layout, error);
}

void CaptureServices::Quit() {
  // After a refusal nothing is written, the refused file least of all.
  if (TheApp().Refusal().IsEmpty()) m_frame.SaveLayoutFile(AppFolder() + kLayoutFile);
}

BOOL CaptureServices::RefuseLayoutFile() {
  CString file;
  m_layouts.GetOpenErrorFile(file);
  if (!m_layouts.GetOpenError()) return FALSE;
  RefuseLayoutFile(file, m_layouts.GetOpenError());
  return TRUE;
}

void CaptureServices::RefuseLayoutFile(const CString& file, int error) {
  TheApp().Refuse(u"STR_LAYOUT_FILE_REFUSED", file, CaptureApp::WhyNotRead(error));
  m_frame.PostMessage(WM_CLOSE);
}

// ---- Plug-in --------------------------------------------------------------------------------------

// The plug-ins of the list profile beside the program, with the chosen one first; its
// configuration is that entry's first data file.
void CaptureServices::ReadPlugin() {
  CQVPLGList list;
  list.SetPluginRootDir(PluginRoot());
  list.SetProfileFullPath(AppFolder() + kPluginProfile);
  m_strPlugin.Empty();
  m_config.Free();
  if (list.Load() && list.Get(0, m_strPlugin)) list.GetData(0, m_config, 0);
}

BOOL CaptureServices::KeepPlugin() {
  CQVPLGList list;
  list.SetPluginRootDir(PluginRoot());
  list.SetProfileFullPath(AppFolder() + kPluginProfile);
  // Loaded first, so that the plug-ins found again keep their names and with them their data.
  list.Load();
  int index = -1;
  if (!list.FindPlugins(QVAPI_TYPE_TST, u"") || (index = list.Find(m_strPlugin)) < 0 ||
      (index > 0 && !list.MoveFirst(index)))
    return FALSE;
  const BOOL kept = m_config.GetSize() ? list.SetData(index, m_config, 0) : list.ResetData(index, 0);
  return kept && list.Save();
}

void CaptureServices::OnSelectPlugin() {
  CQVPLGSelectDialog dialog(&m_frame);
  CString path = m_strPlugin;
  if (!dialog.DoDialog(PluginRoot(), QVAPI_TYPE_TST, u"", path) || path.CompareNoCase(m_strPlugin) == 0) return;
  // The configuration was made for the plug-in chosen before.
  m_strPlugin = path;
  m_config.Free();
  if (!KeepPlugin()) m_frame.Tell(u"STR_PLUGIN_NOT_KEPT", path);
}

void CaptureServices::OnSetupPlugin() {
  CQVPLGSetupDialog dialog(&m_frame);
  CString path = m_strPlugin;
  if (!dialog.DoDialog(PluginRoot(), QVAPI_TYPE_TST, u"", path, m_config)) return;
  m_strPlugin = path;
  if (!KeepPlugin()) m_frame.Tell(u"STR_PLUGIN_NOT_KEPT", path);
}

// ---- Mail -----------------------------------------------------------------------------------------

void CaptureServices::OnUpdateSendMail(CCmdUI* cmdUI) { cmdUI->Enable(m_frame.m_nDocument != 0); }

// The current document's images, one file each, to the address in its "Mail" value, with its
// index values as the text.
void CaptureServices::OnSendMail() {
  const ULONG document = m_frame.m_nDocument;
  CQVBDEFS& store = m_frame.m_store;
  CQVBDEIndexItemList values;
  CString address, documentID;
  int source = 0, accuracy = 0;
  if (!document || !store.LoadDocumentIndexData(values, document, 0) ||
      !values.GetIndex(kMailField, address, source, accuracy) || address.IsEmpty()) {
    m_strMailResult = u"no recipient";
    m_frame.Tell(u"STR_MAIL_NO_RECIPIENT");
    return;
  }
  CQVBDEHelper::ID(document, documentID);

  CQVMAPIMessage message;
  // The value is one address as it stands, never a list to be split: a value cannot add
  // recipients, and the provider refuses one that is not a single address.
  message.m_aTo.Add(CQVMAPIRecipient(address));
  message.m_strSubject = CaptureText(u"STR_MAIL_SUBJECT", documentID);
  for (int i = 0; i < values.GetCount(); ++i) {
    CString name, value;
    if (values.GetIndex(i, name, value, source, accuracy)) message.m_strNoteText += name + u": " + value + u"\r\n";
  }
  CQVBDEIDList pages;
  store.GetPageList(document, pages);
  for (int p = 0; p < pages.GetSize(); ++p) {
    ULONG page = 0;
    CQVBDEIDList images;
    if (!pages.GetAt(p, page) || !store.GetImageList(document, page, images)) continue;
    for (int i = 0; i < images.GetSize(); ++i) {
      ULONG image = 0;
      CString path;
      if (!images.GetAt(i, image) || !store.GetImageFilePath(path, document, page, image)) continue;
      const int dot = path.ReverseFind(u'.');
      message.m_aAttachmentPaths.Add(path);
      message.m_aAttachmentNames.Add(documentID + u"-" + Number(page) + u"-" + Number(image) +
                                     (dot >= 0 ? path.Mid(dot) : CString()));
    }
  }

  m_strMailAttachments.Empty();
  m_strMailFiles.Empty();
  for (INT_PTR i = 0; i < message.m_aAttachmentNames.GetSize(); ++i) {
    m_strMailAttachments += (i ? u"," : u"") + message.m_aAttachmentNames[i];
    m_strMailFiles += (i ? u"," : u"") + message.m_aAttachmentPaths[i];
  }
  CQVMAPISession session;
  if (session.Logon(u"", u"", &m_frame, FALSE) && session.Send(message, FALSE, FALSE, &m_frame)) {
    m_strMailResult = u"sent";
    return;
  }
  // Without a provider the mail reached nothing that could give a code: say what is missing.
  switch (session.GetLoadError()) {
  case 0: {
    const CString code = Number(session.GetLastError());
    m_strMailResult = u"refused " + code;
    m_frame.Tell(u"STR_MAIL_FAILED", code);
    return;
  }
  case ERROR_MOD_NOT_FOUND:
    m_strMailResult = u"no provider";
    m_frame.Tell(u"STR_MAIL_NO_PROVIDER");
    return;
  case ERROR_PROC_NOT_FOUND:
    m_strMailResult = u"provider incomplete";
    m_frame.Tell(u"STR_MAIL_PROVIDER_INCOMPLETE");
    return;
  default:
    m_strMailResult = u"provider not loaded";
    m_frame.Tell(u"STR_MAIL_PROVIDER_UNLOADABLE");
    return;
  }
}

// ---- Layouts --------------------------------------------------------------------------------------

void CaptureServices::OnSaveLayout() {
  m_layouts.IDList_Refresh();
  LayoutSaveDialog dialog(m_frame);
  if (!dialog.DoDialog(m_layouts)) return;
  m_layouts.IDList_Refresh();
  m_frame.UpdateMainMenu();
}

void CaptureServices::ApplyLayout(int index) {
  CString id;
  if (!m_layouts.IDList_Get(index, id)) return;
  CQVSCLItem item;
  CDPXGMemBuffer state;
  if (!m_layouts.Open(id, &item, TRUE)) {
    if (!RefuseLayoutFile()) m_frame.Tell(u"STR_LAYOUT_FAILED", id);
    return;
  }
  const BOOL read = item.Get_DockState(state);
  m_layouts.Discard(id, &item);
  if (!read || !m_frame.ApplyDockState(state)) m_frame.Tell(u"STR_LAYOUT_FAILED", id);
}

CControlBar* CaptureServices::BarOf(UINT id) const {
  return id == ID_SHOW_TREE_BAR ? static_cast<CControlBar*>(&m_frame.m_wndTreeBar) : &m_frame.m_wndIndexBar;
}

void CaptureServices::OnShowBar(UINT id) {
  CControlBar* bar = BarOf(id);
  m_frame.ShowControlBar(bar, !bar->IsVisible(), FALSE);
}

void CaptureServices::OnUpdateShowBar(CCmdUI* cmdUI) { cmdUI->SetCheck(BarOf(cmdUI->m_nID)->IsVisible() ? 1 : 0); }

// ---- Driver ---------------------------------------------------------------------------------------

//   plugin.path, plugin.config     the plug-in chosen and its configuration's bytes
//   mail.result                    "sent", "refused CODE" or "no recipient" after the last mail
//   mail.attachments, mail.files   the names its files were given and the files, ","-joined
//   layouts                        the IDs of the saved layouts, in the menu's order, ","-joined
//   bar.NAME.visible, .side        1 or 0; "left", "right", "top", "bottom" or "floating"
//   bar.NAME.width, .height, .rect the bar's size and place on the screen
//   bar.NAME.edge, .close          the middle of its inner sizing edge and of its close button
//   dialog.choice, .name, .ok      in a plug-in dialog: the plug-in chosen (its index) and where
//   dialog.description             its list and OK are; the selection dialog's description
//   layoutdialog.rect, .name.rect  in the Save layout dialog: the dialog and its name box on the
//   layoutdialog.title.width       screen, and how wide its title is in the program's font
void CaptureServices::StateLines(QByteArray& out) {
  if (HWND dialog = ::GetActiveWindow(); dialog && ::GetDlgItem(dialog, CQVSCLSaveDialog::IDC_NAME)) {
    ScreenLines(out, dialog, "layoutdialog");
    ScreenLines(out, ::GetDlgItem(dialog, CQVSCLSaveDialog::IDC_NAME), "layoutdialog.name");
    WCHAR title[256] {};
    ::GetWindowTextW(dialog, title, 256);
    QFont font = QGuiApplication::font();
    font.setBold(true);
    StateLine(out, "layoutdialog.title.width",
              QByteArray::number(QFontMetrics(font).horizontalAdvance(QString::fromStdString(CString(title).ToUtf8()))));
  }
  if (HWND dialog = ::GetActiveWindow()) {
    HWND name = ::GetDlgItem(dialog, CQVPLGSelectDialog::IDC_NAME);
    if (!name) name = ::GetDlgItem(dialog, CQVPLGSetupDialog::IDC_NAME);
    if (name) {
      StateLine(out, "dialog.choice", QByteArray::number(static_cast<int>(::SendMessageW(name, CB_GETCURSEL, 0, 0))));
      ScreenLines(out, name, "dialog.name");
      ScreenLines(out, ::GetDlgItem(dialog, IDOK), "dialog.ok");
      WCHAR text[1024] {};
      ::GetDlgItemTextW(dialog, CQVPLGSelectDialog::IDC_DESC, text, 1024);
      StateLine(out, "dialog.description", Utf8(CString(text)).replace('\r', ' ').replace('\n', ' '));
    }
  }
  StateLine(out, "plugin.path", Utf8(m_strPlugin));
  QByteArray config;
  if (m_config.GetSize()) {
    config = QByteArray(reinterpret_cast<const char*>(m_config.Lock()), static_cast<qsizetype>(m_config.GetSize()));
    m_config.Unlock();
  }
  StateLine(out, "plugin.config", config);
  StateLine(out, "mail.result", Utf8(m_strMailResult));
  StateLine(out, "mail.attachments", Utf8(m_strMailAttachments));
  StateLine(out, "mail.files", Utf8(m_strMailFiles));
  QByteArray ids;
  for (int i = 0; i < m_layouts.IDList_GetCount(); ++i) {
    CString id;
    m_layouts.IDList_Get(i, id);
    ids += (i ? "," : "") + Utf8(id);
  }
  StateLine(out, "layouts", ids);
  // By the bars' English names, whatever language their captions are in.
  const std::pair<const char*, CQVDockableBar*> bars[] = {{"Batch", &m_frame.m_wndTreeBar}, {"Index", &m_frame.m_wndIndexBar}};
  for (const auto& [name, bar] : bars) {
    const QByteArray key = QByteArray("bar.") + name;
    CRect rect;
    bar->GetWindowRect(&rect);
    const char* side = SideName(*bar);
    const int edgeX = std::string(side) == "right" ? rect.left + 2 : rect.right - 3;
    StateLine(out, key + ".visible", bar->IsVisible() ? "1" : "0");
    StateLine(out, key + ".rect", Rect(rect));
    StateLine(out, key + ".side", side);
    StateLine(out, key + ".width", QByteArray::number(rect.Width()));
    StateLine(out, key + ".height", QByteArray::number(rect.Height()));
    StateLine(out, key + ".edge", Point(CPoint(edgeX, rect.CenterPoint().y)));
    StateLine(out, key + ".close", Point(rect.TopLeft() + bar->GetBtnRect().CenterPoint()));
  }
}

// ---- Menu -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CaptureServicesMenu, CQVMenu)

void CaptureServicesMenu::Services_Script() {
  BeginPopupMenu(u"MNU_TOOLS");
  AddItem(ID_PLUGIN_SELECT, FALSE, FALSE);
  AddItem(ID_PLUGIN_SETUP, FALSE, FALSE);
  AddItem(ID_MAIL_SEND, FALSE, FALSE);
  EndPopup();
  BeginPopupMenu(u"MNU_LAYOUT");
  AddItem(ID_LAYOUT_SAVE, FALSE, FALSE);
  AddItem(ID_SHOW_TREE_BAR, TRUE, FALSE);
  AddItem(ID_SHOW_INDEX_BAR, TRUE, FALSE);
  if (CaptureFrame* frame = Frame()) Menu_ScreenLayout_User_Script(frame->m_services.Layouts());
  EndPopup();
}
