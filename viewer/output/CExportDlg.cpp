/*
 * A save dialog for exporting index data that offers XML and CSV and adds a "column headings"
 * check box from its template. The caller sets the titles and m_bIncludeHeadings before DoModal.
 * OnInitDialog copies that flag into the box, and each click copies the box back into it.
 * OnFileNameOK settles the final path with the chosen type's extension, and GetExportChoice then
 * hands the path, format and flag to the caller.
 */
#include "viewer/output/CExportDlg.h"

#include "viewer/output/OutputFileName.h"

IMPLEMENT_DYNAMIC(CExportDlg, CFileDialog)

BEGIN_MESSAGE_MAP(CExportDlg, CFileDialog)
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_INCLUDE_HEADINGS, &CExportDlg::OnIncludeHeadingsClicked)
END_MESSAGE_MAP()

namespace {

// The two types the dialog lists, named in the program's language; XML first, CSV second.
CString ExportFilter() {
  // The order sets nFilterIndex: 1 is XML and 2 is CSV, which OnFileNameOK and GetExportChoice
  // rely on.
  return FileTypeFilter(u"TXT_DLG_EXPORT_XMLTYPE", u"XML file (*.xml)", u"*.xml;") +
         FileTypeFilter(u"TXT_DLG_EXPORT_CSVTYPE", u"CSV file (*.csv)", u"*.csv") + u"|";
}

}  // namespace

CExportDlg::CExportDlg(BOOL openFileDialog, LPCWSTR fileName, DWORD flags, CWnd* parent)
    : CFileDialog(openFileDialog, nullptr, fileName,
                  flags | OFN_ENABLETEMPLATE | OFN_ALLOWMULTISELECT | OFN_CREATEPROMPT | OFN_ENABLESIZING,
                  ExportFilter().GetString(), parent) {
  // Read only because OFN_ENABLETEMPLATE is set; this template holds IDC_INCLUDE_HEADINGS.
  m_ofn.lpTemplateName = u"IDD_INCLUDEINDEX_FILEDLG";
}

BOOL CExportDlg::OnInitDialog() {
  CFileDialog::OnInitDialog();
  // Subclassing happens only here, so PlaceCheckBox returns early for any earlier size message.
  m_check.SubclassDlgItem(IDC_INCLUDE_HEADINGS, this);
  m_check.SetCheck(m_bIncludeHeadings ? BST_CHECKED : BST_UNCHECKED);
  // The parent is the dialog frame that holds the title bar; an empty m_strTitle falls back to the
  // English title.
  if (CWnd* frame = GetParent()) frame->SetWindowText(m_strTitle.IsEmpty() ? u"Export Index Data" : m_strTitle.GetString());
  m_check.SetWindowText(m_strCheckTitle.IsEmpty() ? u"Include column headings with exported data" : m_strCheckTitle.GetString());
  PlaceCheckBox();
  return TRUE;
}

void CExportDlg::OnSize(UINT type, int cx, int cy) {
  CFileDialog::OnSize(type, cx, cy);
  PlaceCheckBox();
}

void CExportDlg::PlaceCheckBox() {
  CWnd* frame = GetParent();
  CWnd* label = frame ? frame->GetDlgItem(IDC_FILE_TYPE_LABEL) : nullptr;
  // Returns when the frame has no file-type label or the box is not subclassed yet.
  if (!label || !m_check.GetSafeHwnd()) return;
  CRect labelRect, checkRect;
  label->GetWindowRect(&labelRect);
  ScreenToClient(&labelRect);
  m_check.GetWindowRect(&checkRect);
  ScreenToClient(&checkRect);
  // Only the left edge follows the label; the box keeps its own top and size.
  m_check.SetWindowPos(nullptr, labelRect.left, checkRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CExportDlg::OnIncludeHeadingsClicked() { m_bIncludeHeadings = m_check.GetCheck() == BST_CHECKED; }

// A TRUE return keeps the dialog open. Index 1 gets "xml" and index 2 gets "csv"; any other index
// keeps the name as typed. When ConfirmFinalPath refuses, m_strPath stays unset.
BOOL CExportDlg::OnFileNameOK() {
  const CString chosen = GetPathName();
  CString path = chosen;
  if (m_ofn.nFilterIndex == 1) path = AppendExtension(chosen, u"xml");
  if (m_ofn.nFilterIndex == 2) path = AppendExtension(chosen, u"csv");
  if (!ConfirmFinalPath(*this, chosen, path)) return TRUE;
  m_strPath = path;
  return FALSE;
}

BOOL CExportDlg::GetExportChoice(CString& path, int& format, BOOL& includeHeadings) const {
  // FALSE for any other type, which ExportSearchResults reports as a wrong file type.
  if (m_ofn.nFilterIndex != 1 && m_ofn.nFilterIndex != 2) return FALSE;
  path = m_strPath;
  format = m_ofn.nFilterIndex == 1 ? kFormatXML : kFormatCSV;
  includeHeadings = m_bIncludeHeadings;
  return TRUE;
}
