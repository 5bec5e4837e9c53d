/*
 * Lets the user confirm an e-mail setting record: the mail program, six formulas (subject,
 * recipients, attachment name, body), the image range, the combining and the log folder.
 * OnInitSettings copies m_setting into the controls and picks the mail program through
 * FillMailClients. OnOK reads the controls back and refuses, with a message and the focus on the
 * control at fault, when no program is listed, a formula fails its check, the range is wrong or
 * the log folder is blank. The body edit and the index-data check box are kept in step in both
 * directions. kFormulas ties each formula's edit, setup button and record field together, so loops
 * treat all six alike.
 */
#include "viewer/mail/CNewEmailDlg.h"

#include "platform/ui/afx/CDataExchange.h"
#include "viewer/dialogs/CQVFolderDlg.h"
#include "viewer/mail/CFormula.h"
#include "viewer/mail/CFormulaSetupDlg.h"
#include "viewer/mail/MailClients.h"

IMPLEMENT_DYNAMIC(CNewEmailDlg, CQVDialog)

namespace {

// Control ids of the dialog template; the formula edits and their setup buttons are listed in
// kFormulas, and the body's setup button there is the same id as kBodySetup.
enum : int {
  kClientStatic = 1234,
  kClientCombo = 1235,
  kRangeGroup = 1251,
  kAllImages = 1253,
  kImages = 1254,
  kFromStatic = 1255,
  kImagesFrom = 1256,
  kToStatic = 1257,
  kImagesTo = 1258,
  kCurrentScreen = 1259,
  kBodyGroup = 1260,
  kBodySetup = 1252,
  kIndexData = 1262,
  kCombine = 1263,
  kLog = 1264,
  kLogFolder = 1265,
  kBrowse = 1266,
};

// The record's six formulas with their edits and the setup buttons beside them.
struct FormulaItem {
  int edit;
  int button;
  CString EmailSetting::*text;
};
// The position in this array is the index into m_edits: DoDataExchange binds m_edits[i] to the
// i-th edit and CheckFormula finds an edit's index here, so reordering entries changes which edit
// each bound control is.
constexpr FormulaItem kFormulas[] = {
    {1237, 1238, &EmailSetting::strMailTitle}, {1240, 1241, &EmailSetting::strMailTo},
    {1243, 1244, &EmailSetting::strMailCc},    {1246, 1247, &EmailSetting::strMailBcc},
    {1249, 1250, &EmailSetting::strAttachName}, {1261, 1252, &EmailSetting::strMailBody},
};

}  // namespace

BEGIN_MESSAGE_MAP(CNewEmailDlg, CQVDialog)
  ON_BN_CLICKED(1238, &CNewEmailDlg::OnSetupSubject)
  ON_BN_CLICKED(1241, &CNewEmailDlg::OnSetupTo)
  ON_BN_CLICKED(1244, &CNewEmailDlg::OnSetupCc)
  ON_BN_CLICKED(1247, &CNewEmailDlg::OnSetupBcc)
  ON_BN_CLICKED(1250, &CNewEmailDlg::OnSetupAttachName)
  ON_BN_CLICKED(kBodySetup, &CNewEmailDlg::OnSetupBody)
  ON_BN_CLICKED(kIndexData, &CNewEmailDlg::OnIndexDataClicked)
  ON_EN_CHANGE(1261, &CNewEmailDlg::OnBodyChanged)
  ON_BN_CLICKED(kAllImages, &CNewEmailDlg::OnRangeClicked)
  ON_BN_CLICKED(kImages, &CNewEmailDlg::OnRangeClicked)
  ON_BN_CLICKED(kCurrentScreen, &CNewEmailDlg::OnRangeClicked)
  ON_BN_CLICKED(kLog, &CNewEmailDlg::OnLogClicked)
  ON_BN_CLICKED(kBrowse, &CNewEmailDlg::OnBrowse)
END_MESSAGE_MAP()

CNewEmailDlg::CNewEmailDlg(CWnd* parent) : CQVDialog(u"IDD_NEWEMAIL_DLG", parent) {}

// Builds "<", the index-data item name and ">", the exact text that OnIndexDataClicked adds or
// removes and OnBodyChanged searches for; an item name X gives "<X>".
CString CNewEmailDlg::IndexDataItem() {
  CString item;
  item.Format(u"%s%s%s", u"<", CFormula::kIndexDataItem, u">");
  return item;
}

CString CNewEmailDlg::ItemText(int id) const {
  CString text;
  GetDlgItemText(id, text);
  return text;
}

// Opens the formula setup dialog with the dialog's labels plus extraItems (the body passes the
// index-data item); callers write the formula back to its edit only when this returns TRUE.
BOOL CNewEmailDlg::EditFormula(CString& formula, const std::vector<CString>& extraItems) {
  CFormulaSetupDlg dialog(this);
  dialog.SetLabels(m_labels);
  dialog.SetExtraItems(extraItems);
  return dialog.Edit(formula);
}

// The settings' folder picker, with its edit box.
BOOL CNewEmailDlg::BrowseFolder(CString& folder) {
  // FALSE when the picker is cancelled or leaves the folder empty, so a caller never blanks its
  // edit.
  CQVFolderDlg picker;
  return picker.Browse(this, folder) && !folder.IsEmpty();
}

// Ties each control id to its language-file key under "DLG_EML"; the last argument is TRUE for
// every static, button and group and FALSE for every edit and the combo.
BOOL CNewEmailDlg::OnInitIDMap() {
  BeginIDMap(u"DLG_EML");
  DlgItem(kClientStatic, u"DLG_EML_MAILCLIENT_STATIC", TRUE);
  DlgItem(kClientCombo, u"DLG_EML_MAILCLIENT_COMBO", FALSE);
  DlgItem(1236, u"DLG_EML_MAILTITLE_STATIC", TRUE);
  DlgItem(1237, u"DLG_EML_MAILTITLE_EDIT", FALSE);
  DlgItem(1238, u"DLG_EML_MAILTITLE_SETUP", TRUE);
  DlgItem(1239, u"DLG_EML_TO_STATIC", TRUE);
  DlgItem(1240, u"DLG_EML_TO_EDIT", FALSE);
  DlgItem(1241, u"DLG_EML_TO_SETUP", TRUE);
  DlgItem(1242, u"DLG_EML_CC_STATIC", TRUE);
  DlgItem(1243, u"DLG_EML_CC_EDIT", FALSE);
  DlgItem(1244, u"DLG_EML_CC_SETUP", TRUE);
  DlgItem(1245, u"DLG_EML_BCC_STATIC", TRUE);
  DlgItem(1246, u"DLG_EML_BCC_EDIT", FALSE);
  DlgItem(1247, u"DLG_EML_BCC_SETUP", TRUE);
  DlgItem(1248, u"DLG_EML_ATTACH_STATIC", TRUE);
  DlgItem(1249, u"DLG_EML_ATTACH_EDIT", FALSE);
  DlgItem(1250, u"DLG_EML_ATTACH_SETUP", TRUE);
  DlgItem(kRangeGroup, u"DLG_EML_ATTACHRANGE_GROUP", TRUE);
  DlgItem(kAllImages, u"DLG_EML_RANGE_ALLIMAGES", TRUE);
  DlgItem(kImages, u"DLG_EML_RANGE_IMAGES", TRUE);
  DlgItem(kCurrentScreen, u"DLG_EML_RANGE_CURRENTSCREEN", TRUE);
  DlgItem(kFromStatic, u"DLG_EML_RANGE_IMAGESFROM_STATIC", TRUE);
  DlgItem(kImagesFrom, u"DLG_EML_RANGE_IMAGESFROM_EDIT", FALSE);
  DlgItem(kToStatic, u"DLG_EML_RANGE_IMAGESTO_STATIC", TRUE);
  DlgItem(kImagesTo, u"DLG_EML_RANGE_IMAGESTO_EDIT", FALSE);
  DlgItem(kBodyGroup, u"DLG_EML_MAILBODY_GROUP", TRUE);
  DlgItem(kIndexData, u"DLG_EML_INCDOCIDXDATA_CHK", TRUE);
  DlgItem(kBodySetup, u"DLG_EML_MAILBODY_SETUP", TRUE);
  DlgItem(1261, u"DLG_EML_MAILBODY_EDIT", FALSE);
  DlgItem(kCombine, u"DLG_EML_COMBINESINGETIFF_CHK", TRUE);
  DlgItem(kLog, u"DLG_EML_LOGFILE_CHK", TRUE);
  DlgItem(kLogFolder, u"DLG_EML_LOGFILE_EDIT", FALSE);
  DlgItem(kBrowse, u"DLG_EML_LOGFILE_BROWSER", TRUE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

// Binds the combo and the six formula edits, m_edits following the order of kFormulas.
void CNewEmailDlg::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, kClientCombo, m_clients);
  for (size_t i = 0; i < std::size(kFormulas); ++i) DDX_Control(dx, kFormulas[i].edit, m_edits[i]);
}

void CNewEmailDlg::FillMailClients() {
  const std::vector<CString> clients = ListMailClients();
  m_bNoClients = clients.empty();
  // With no programs the user is told, the combo gets the no-clients text as its only entry, and
  // m_bNoClients lets OnOK refuse.
  if (clients.empty()) {
    CString none;
    LoadText(u"MSG_DLG_EML_NOMAILCLIENTS", none);
    InfoMsg(u"MSG_DLG_EML_NOMAILCLIENTS");
    m_clients.SetCurSel(m_clients.AddString(none));
    return;
  }
  for (const CString& client : clients) m_clients.AddString(client);
  // Case-insensitive search of the combo; -1 when the name is not listed.
  const auto find = [this](const CString& name) {
    for (int i = 0; i < m_clients.GetCount(); ++i) {
      CString listed;
      m_clients.GetLBText(i, listed);
      if (listed.CompareNoCase(name) == 0) return i;
    }
    return -1;
  };
  int selected = find(m_setting.strMailClient);
  // The saved program is not listed: the current default program is used if listed, else the first
  // entry; e.g. saved "A" missing and default "B" at index 2 selects 2.
  if (selected < 0) {
    CString current;
    selected = ReadDefaultMailClient(current) && !current.IsEmpty() ? find(current) : -1;
    if (selected < 0) selected = 0;
    // Only a saved name that is missing is reported; an empty saved name falls back without a
    // message.
    if (!m_setting.strMailClient.IsEmpty()) {
      CString text;
      LoadText(u"MSG_DLG_EML_EMAILCLIENT_UNAVAILABLE", text);
      text.Replace(u"<%mailclient%>", m_setting.strMailClient);
      _ErrorMsg(text);
    }
  }
  m_clients.SetCurSel(selected);
}

BOOL CNewEmailDlg::OnInitSettings() {
  // Without a range to choose from, the range controls are greyed and mode 1 (all images) is
  // forced.
  if (m_nRangeAvailable == 0) {
    m_setting.nRangeMode = 1;
    for (int id : {kRangeGroup, kAllImages, kImages, kCurrentScreen, kFromStatic, kImagesFrom, kToStatic, kImagesTo})
      EnableDlgItem(id, FALSE);
  }
  FillMailClients();

  // The record stores line breaks as "__CR__"; they become CR LF for the multi-line body edit.
  m_setting.strMailBody.Replace(u"__CR__", u"\r\n");
  for (size_t i = 0; i < std::size(kFormulas); ++i) m_edits[i].SetWindowText(m_setting.*kFormulas[i].text);
  SetDlgItemText(kLogFolder, m_setting.strLogPath);

  const int radios[] = {kAllImages, kImages, kCurrentScreen};
  // nRangeMode 1 to 3 picks the all-images, images or current-screen radio; any other value ends
  // the setup with FALSE before the remaining controls are set.
  if (m_setting.nRangeMode < 1 || m_setting.nRangeMode > 3) return FALSE;
  CheckRadioButton(kAllImages, kCurrentScreen, radios[m_setting.nRangeMode - 1]);
  // A number of zero or less leaves its edit empty.
  if (m_setting.nImagesFrom > 0) SetDlgItemInt(kImagesFrom, m_setting.nImagesFrom);
  if (m_setting.nImagesTo > 0) SetDlgItemInt(kImagesTo, m_setting.nImagesTo);
  UpdateRangeEdits();

  CheckDlgButton(kIndexData, m_setting.nIncludeADID ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kCombine, m_setting.nCombineTIFF ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kLog, m_setting.nSaveLogFile ? BST_CHECKED : BST_UNCHECKED);
  // The browse button shows only while logging is checked; OnLogClicked keeps it so.
  ShowDlgItem(kBrowse, m_setting.nSaveLogFile != 0);
  return TRUE;
}

// The from and to edits are writable only with the images radio checked; otherwise they are made
// read-only rather than disabled, so their numbers stay shown.
void CNewEmailDlg::UpdateRangeEdits() {
  const BOOL editable = IsDlgButtonChecked(kImages) == BST_CHECKED;
  for (int id : {kImagesFrom, kImagesTo})
    if (CWnd* edit = GetDlgItem(id)) edit->SendMessage(EM_SETREADONLY, !editable);
}

void CNewEmailDlg::OnRangeClicked() { UpdateRangeEdits(); }

void CNewEmailDlg::OnLogClicked() { ShowDlgItem(kBrowse, IsDlgButtonChecked(kLog) == BST_CHECKED); }

void CNewEmailDlg::OnBrowse() {
  CString folder = ItemText(kLogFolder);
  if (BrowseFolder(folder) && !folder.IsEmpty()) SetDlgItemText(kLogFolder, folder);
}

// A cancelled setup leaves the edit as it was.
void CNewEmailDlg::SetupFormula(int editId) {
  CString text = ItemText(editId);
  if (EditFormula(text, {})) SetDlgItemText(editId, text);
}

void CNewEmailDlg::OnSetupBody() {
  CString text = ItemText(kBodyEdit);
  // The body's setup also offers the index-data item; OnBodyChanged then brings the check box in
  // line with whatever the body now holds.
  if (EditFormula(text, {CFormula::kIndexDataItem})) SetDlgItemText(kBodyEdit, text);
  OnBodyChanged();
}

void CNewEmailDlg::OnIndexDataClicked() {
  CString body = ItemText(kBodyEdit);
  // Checking appends the item at the end of the body; unchecking removes every occurrence of it,
  // wherever it stands.
  if (IsDlgButtonChecked(kIndexData) == BST_CHECKED)
    body += IndexDataItem();
  else
    body.Replace(IndexDataItem(), u"");
  SetDlgItemText(kBodyEdit, body);
}

void CNewEmailDlg::OnBodyChanged() {
  // Checked when the body contains the item anywhere, typed by hand or inserted.
  CheckDlgButton(kIndexData, ItemText(kBodyEdit).Find(IndexDataItem()) >= 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Checks one edit's formula against the labels (the body also accepts the index-data item) through
// CheckFormulaEdit with the matching bound edit; an id not in kFormulas gives FALSE.
BOOL CNewEmailDlg::CheckFormula(int editId, BOOL body) {
  CFormula formula;
  formula.SetLabels(m_labels);
  if (body) formula.AddExtraItem(CFormula::kIndexDataItem);
  formula.SetText(ItemText(editId));
  for (size_t i = 0; i < std::size(kFormulas); ++i)
    if (kFormulas[i].edit == editId) return CheckFormulaEdit(*this, m_edits[i], formula);
  return FALSE;
}

void CNewEmailDlg::OnOK() {
  CString client;
  // Nothing selected leaves client empty, which is refused below.
  if (m_clients.GetCurSel() >= 0) m_clients.GetLBText(m_clients.GetCurSel(), client);
  CString none;
  LoadText(u"MSG_DLG_EML_NOMAILCLIENTS", none);
  // The no-clients placeholder text is refused like an empty choice, so it never reaches the
  // record.
  if (m_bNoClients || client.IsEmpty() || client.CompareNoCase(none) == 0) {
    InfoMsg(u"MSG_DLG_EML_NOMAILCLIENTS");
    return;
  }
  m_setting.strMailClient = client;
  // All six formulas are stored before any is checked, so a refused check still leaves the record
  // holding the edits' texts.
  for (const FormulaItem& item : kFormulas) m_setting.*item.text = ItemText(item.edit);
  // The first formula that fails stops OK; only the body edit is checked with the index-data item
  // allowed.
  for (const FormulaItem& item : kFormulas)
    if (!CheckFormula(item.edit, item.edit == kBodyEdit)) return;

  if (IsDlgButtonChecked(kImages) == BST_CHECKED) {
    // A blank or unreadable number is refused like one out of range.
    BOOL fromRead = FALSE, toRead = FALSE;
    // Signed reads, so a negative number counts as read and is refused by the rules below. With 10
    // images: from 3 to 12 fails the end test; from 5 to 2 fails the order test; from 3 to 0
    // passes the end test but then fails because 0 is less than 3.
    const int from = static_cast<int>(GetDlgItemInt(kImagesFrom, &fromRead, TRUE));
    const int to = static_cast<int>(GetDlgItemInt(kImagesTo, &toRead, TRUE));
    LPCWSTR refusal = nullptr;
    int focus = kImagesFrom;
    if (!fromRead || from <= 0) refusal = u"MSG_DLG_RANGE_INVALIDFROM";
    else if (!toRead || to < 0 || to > m_nImageCount) refusal = u"MSG_DLG_RANGE_INVALIDTO", focus = kImagesTo;
    else if (to < from) refusal = u"MSG_DLG_RANGE_FROMTO", focus = kImagesTo;
    if (refusal) {
      ErrorMsg(refusal);
      GotoDlgCtrl(GetDlgItem(focus));
      return;
    }
    m_setting.nImagesFrom = from;
    m_setting.nImagesTo = to;
    m_setting.nRangeMode = 2;
  } else {
    // Other ranges clear both numbers: mode 3 for the current screen, otherwise mode 1 for all
    // images.
    m_setting.nImagesFrom = m_setting.nImagesTo = 0;
    m_setting.nRangeMode = IsDlgButtonChecked(kCurrentScreen) == BST_CHECKED ? 3 : 1;
  }

  m_setting.nIncludeADID = IsDlgButtonChecked(kIndexData) == BST_CHECKED;
  m_setting.nCombineTIFF = IsDlgButtonChecked(kCombine) == BST_CHECKED;
  m_setting.nSaveLogFile = IsDlgButtonChecked(kLog) == BST_CHECKED;
  if (m_setting.nSaveLogFile) {
    CString folder = ItemText(kLogFolder);
    // Trim changes folder itself, so a folder of spaces only is refused and the stored path has no
    // leading or trailing spaces.
    if (folder.Trim().IsEmpty()) {
      ErrorMsg(u"MSG_DLG_EML_ERR_NOSAVELOGFILRPATH");
      GotoDlgCtrl(GetDlgItem(kLogFolder));
      return;
    }
    m_setting.strLogPath = folder;
  }
  CQVDialog::OnOK();
}
