/*
 * A search dialog that collects a batch choice, a document number and one pattern per index field,
 * and hands them to the plant as a query. Typed values live in two layers: one Entry per combo
 * item, and m_lastValues, which holds one value per name (the document number under
 * CMainSettings::kDocumentKey), looked up through m_lastPlaces. OnInitSettings loads the plant,
 * fills the combo with one Entry per item and calls LayoutFields. Each batch change first saves
 * what was typed for the old item through KeepTyped, then rebuilds the rows for the new one. OnOK
 * writes the document pattern, the field pairs and the batch selection into the plant.
 */
#include "viewer/search/CNewSearchDialog.h"

#include "foundation/util/CDPXStringList.h"
#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/afx/MessageMap.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CNewSearchDialog, CQVDialog)

BEGIN_MESSAGE_MAP(CNewSearchDialog, CQVDialog)
  ON_CBN_SELCHANGE(CNewSearchDialog::IDC_BATCHNAME, &CNewSearchDialog::OnBatchChange)
END_MESSAGE_MAP()

CNewSearchDialog::CNewSearchDialog(CIBSPlant* plant, CWnd* parent)
    : CQVDialog(u"IDD_NEWSEARCH_DLG", parent), m_pPlant(plant) {}

// Adds to what is already held rather than replacing it. When a name repeats, emplace keeps its
// first place, so LastValue and SetLastValue only ever use the first pair of that name, while
// GetLastValues still returns every copy.
void CNewSearchDialog::SetLastValues(const CSearchPairs& pairs, LPCWSTR batchName, BOOL allBatches) {
  for (const auto& pair : pairs) {
    m_lastPlaces.emplace(pair.first.Str(), m_lastValues.size());
    m_lastValues.push_back(pair);
  }
  m_strBatchName = batchName ? batchName : u"";
  m_bAllBatches = allBatches;
}

void CNewSearchDialog::GetLastValues(CSearchPairs& pairs, CString& batchName, BOOL& allBatches) const {
  pairs = m_lastValues;
  batchName = m_strBatchName;
  allBatches = m_bAllBatches;
}

CString CNewSearchDialog::LastValue(const CString& name) const {
  const auto found = m_lastPlaces.find(name.Str());
  // An unknown name yields an empty CString.
  return found == m_lastPlaces.end() ? CString() : m_lastValues[found->second].second;
}

void CNewSearchDialog::SetLastValue(const CString& name, const CString& value) {
  // A new name takes the next index, so m_lastValues stays in order of first appearance; a known
  // name has its value overwritten in place.
  const auto [found, added] = m_lastPlaces.emplace(name.Str(), m_lastValues.size());
  if (added) m_lastValues.emplace_back(name, value);
  else m_lastValues[found->second].second = value;
}

BOOL CNewSearchDialog::OnInitIDMap() {
  BeginIDMap(u"DLG_NEWSRH");
  DlgItem(IDC_INFO_BATCHNAME, u"DLG_NEWSRH_INFO_NSDBATCHNAME", TRUE);
  DlgItem(IDC_INFO_DOCNUMBER, u"DLG_NEWSRH_INFO_NSDDOCNUMBER", TRUE);
  DlgItem(IDC_BATCHNAME, u"DLG_NEWSRH_NSDBATCHNAME", FALSE);
  DlgItem(IDC_DOCNUMBER, u"DLG_NEWSRH_NSDDOCNUMBER", FALSE);
  DlgItem(IDC_SPACEHOLDER, u"DLG_NEWSRH_NSDSPACEHOLDER", FALSE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

void CNewSearchDialog::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_BATCHNAME, m_comboBatch);
  DDX_Control(dx, IDC_DOCNUMBER, m_editDocument);
  DDX_Control(dx, IDC_SPACEHOLDER, m_placeholder);
}

BOOL CNewSearchDialog::OnInitSettings() {
  // Fails when there is no plant or when the rows window cannot be created.
  if (!m_pPlant || !m_index.Create(this)) return FALSE;
  // The placeholder only marks the place of the rows, which lie over it.
  m_placeholder.ShowWindow(SW_HIDE);
  m_index.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_pPlant->Load();
  CDPXStringList names;
  m_pPlant->GetBatchDisplayNames(names);
  m_comboBatch.ResetContent();
  int select = 0;
  CString text;
  // With batches, item 0 is the all-batches entry. The last batch is reselected only when the last
  // search was not over all batches, the name matches and FindBatch still finds it; `!select`
  // keeps the first match.
  if (names.GetCount() > 0) {
    LoadText(u"TXT_DLG_NEWSRH_CAPTION_NSDALLBATCH", text);
    m_comboBatch.AddString(text);
    for (POSITION pos = names.GetHeadPosition(); names.GetNext(pos, text);) {
      const int item = m_comboBatch.AddString(text);
      if (!m_bAllBatches && !select && text == m_strBatchName && m_pPlant->FindBatch(text)) select = item;
    }
  } else {
    LoadText(u"TXT_DLG_NEWSRH_CAPTION_NSDNOBATCH", text);
    m_comboBatch.AddString(text);
  }
  // Entries are index-aligned with the combo items; max guards against a negative count.
  m_entries.assign(static_cast<size_t>(std::max(0, m_comboBatch.GetCount())), Entry {});
  // Two items means "all" plus exactly one batch, so item 1 is chosen and its name recorded.
  if (m_bSwitchMode && m_comboBatch.GetCount() == 2) {
    select = 1;
    m_comboBatch.GetLBText(1, m_strBatchName);
  }
  m_comboBatch.SetCurSel(select);
  LayoutFields();
  return TRUE;
}

void CNewSearchDialog::SelectionOf(int item, int& mode, CString& name) const {
  // With 0 or 1 items the single item is the no-batch text (mode -1). Otherwise item 0 is mode 0
  // and any other item is mode 1 with its own text.
  if (m_comboBatch.GetCount() <= 1) {
    mode = -1;
    name = u"No";
  } else if (item == 0) {
    mode = 0;
    name = u"All";
  } else {
    mode = 1;
    m_comboBatch.GetLBText(item, name);
  }
}

CString CNewSearchDialog::DocumentText() const {
  CString text;
  m_editDocument.GetWindowText(text);
  return text;
}

void CNewSearchDialog::LayoutFields() {
  CRect place, batchLabel, documentLabel, documentEdit;
  GetDlgItemTemplate(IDC_SPACEHOLDER, place, FALSE);
  GetDlgItemTemplate(IDC_INFO_BATCHNAME, batchLabel, FALSE);
  GetDlgItemTemplate(IDC_INFO_DOCNUMBER, documentLabel, FALSE);
  GetDlgItemTemplate(IDC_DOCNUMBER, documentEdit, FALSE);
  const int horizontalGap = documentEdit.left - documentLabel.right;
  const int verticalGap = documentLabel.top - batchLabel.bottom;
  // The document edit is refilled from the last values on every layout, which is why OnBatchChange
  // stores the edit's text first.
  if (!m_lastValues.empty()) m_editDocument.SetWindowText(LastValue(CMainSettings::kDocumentKey));

  m_index.MoveWindow(&place);
  m_index.SetGeometry(documentLabel, documentEdit, horizontalGap, verticalGap);
  // Records whose rows are shown, so KeepTyped later reads them back into the right entry.
  m_nSelection = m_comboBatch.GetCurSel();
  int rows = 0;
  if (m_nSelection >= 0 && m_nSelection < static_cast<int>(m_entries.size())) {
    int mode = -1;
    CString name;
    SelectionOf(m_nSelection, mode, name);
    CDPXStringList fields;
    m_pPlant->GetFieldNames(mode, name, fields);
    Entry& entry = m_entries[static_cast<size_t>(m_nSelection)];
    if (fields.GetCount() > 0) {
      if (entry.bNeedsFilling) {
        entry.pairs.clear();
        CString field;
        for (POSITION pos = fields.GetHeadPosition(); fields.GetNext(pos, field);) entry.pairs.emplace_back(field, CString());
        entry.bNeedsFilling = FALSE;
      }
      for (auto& [field, value] : entry.pairs) value = LastValue(field);
      if (m_index.BuildRows(entry.pairs)) rows = m_index.GetRowCount();
    }
  }
  // With no rows the placeholder collapses to zero height, which moves the buttons up.
  if (rows == 0) {
    m_index.BuildRows({});
    m_index.ShowWindow(SW_HIDE);
    place.bottom = place.top;
  } else {
    // For example, a label height of 13 and a gap of 7 give a pitch of 20; 25 rows then show 10
    // rows (200 high) with a scroll size of 500, plus a scroll bar.
    const int pitch = documentLabel.Height() + verticalGap;
    const int rowsWidth = place.Width();
    place.bottom = place.top + pitch * std::min<int>(rows, kMostVisibleRows);
    // Rows that scroll get room for the scroll bar beside them.
    if (rows > kMostVisibleRows) place.right += GetSystemMetrics(SM_CXVSCROLL);
    m_index.MoveWindow(&place);
    m_index.ShowWindow(SW_SHOW);
    m_index.SetScrollSize(rowsWidth, pitch * rows);
  }
  MoveDlgItem(IDC_SPACEHOLDER, place, FALSE);

  AlignDlgItems(IDC_SPACEHOLDER, IDCANCEL, 9, 3, 0, verticalGap, FALSE);
  AlignDlgItems(IDCANCEL, IDOK, 7, 5, -horizontalGap, 0, FALSE);
  CRect cancel, client, window;
  GetDlgItemTemplate(IDCANCEL, cancel, FALSE);
  GetClientRect(&client);
  GetWindowRect(&window);
  // The first layout records the template's client width, and the dialog never becomes narrower
  // than that afterwards.
  if (m_nTemplateClientWidth <= 0) m_nTemplateClientWidth = client.Width();
  const int width = std::max(m_nTemplateClientWidth, place.right + place.left) - client.Width();
  // The client area is sized to end verticalGap below the Cancel button.
  const int height = cancel.bottom + verticalGap - client.Height();
  SetWindowPos(nullptr, 0, 0, window.Width() + width, window.Height() + height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate();
}

void CNewSearchDialog::KeepTyped(int item) {
  // Out-of-range items, such as -1 before any layout, are ignored; if GetValues fails, nothing is
  // changed.
  if (item < 0 || item >= static_cast<int>(m_entries.size())) return;
  Entry& entry = m_entries[static_cast<size_t>(item)];
  if (!m_index.GetValues(entry.pairs)) return;
  for (const auto& [field, value] : entry.pairs) SetLastValue(field, value);
  entry.bNeedsFilling = FALSE;
}

void CNewSearchDialog::OnBatchChange() {
  SetLastValue(CMainSettings::kDocumentKey, DocumentText());
  // This has to run before LayoutFields, which rebuilds the rows for the new selection and so
  // discards the old texts.
  KeepTyped(m_nSelection);
  LayoutFields();
}

void CNewSearchDialog::OnOK() {
  // Returning here keeps the dialog open.
  if (!m_index.GetSafeHwnd() || !m_pPlant) return;
  const CString document = DocumentText();
  SetLastValue(CMainSettings::kDocumentKey, document);
  // An empty document number becomes the pattern "*"; empty field values are treated the same way
  // below.
  m_pPlant->SetDocumentPattern(document.IsEmpty() ? CString(u"*") : document);
  m_pPlant->ClearQuery();
  const int item = m_comboBatch.GetCurSel();
  // By this point the document pattern is already set and the query cleared.
  if (item < 0 || item >= static_cast<int>(m_entries.size())) return;
  int mode = -1;
  CString name;
  SelectionOf(item, mode, name);
  KeepTyped(item);
  for (const auto& [field, value] : m_entries[static_cast<size_t>(item)].pairs) {
    m_pPlant->AddQueryPair(field, value.IsEmpty() ? CString(u"*") : value);
  }
  m_pPlant->SetBatchSelection(mode, name);
  // Modes 0 and -1 are both remembered as all batches.
  m_bAllBatches = mode != 1;
  m_strBatchName = mode == 1 ? name : CString();
  CQVDialog::OnOK();
}
