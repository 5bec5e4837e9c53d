// Export of the results, the results' output requests, the settings dialog and the about box.

#include "viewer/app/CMainApp.h"
#include "viewer/app/CMainDoc.h"
#include "viewer/app/CMainFrame.h"
#include "viewer/dialogs/CAboutDialog.h"
#include "viewer/dialogs/CQVSettingDlg.h"
#include "viewer/output/ExportCommand.h"

void CMainDoc::OnAppExport() {
  // Nothing is exported unless the running application is a CMainApp; the export takes its folder
  // and its index-header choice from the settings.
  if (CMainApp* app = CMainApp::GetMainApp())
    ExportSearchResults(CMainFrame::GetMainFrameWnd(), m_plant, app->m_settings.m_bIncludeIndexHeader,
                        app->m_settings.m_strExportFolder);
}

void CMainDoc::OnAppSetting() {
  CMainApp* app = CMainApp::GetMainApp();
  if (!app) return;
  CQVSettingDlg dialog(CMainFrame::GetMainFrameWnd());
  // The dialog edits a copy of the general options, so a cancel leaves the settings untouched;
  // only OK passes the edited copy on.
  dialog.m_settings = app->m_settings.m_general;
  if (dialog.ShowModal() == IDOK) ApplyGeneralOptions(dialog.m_settings);
}

void CMainDoc::OnHelpAbout() { CAboutDialog::ShowAboutBox(CMainFrame::GetMainFrameWnd()); }

void CMainDoc::RunResultsOutput(int request, CSearchResultsDlg& dialog) {
  // Requests 1 to 4 are e-mail, PDF, print and hit list; any other request, among them 0, does
  // nothing here.
  switch (request) {
    case 1: m_output.EmailResults(dialog); break;
    case 2: m_output.SaveResultsAsPdf(dialog); break;
    case 3: m_output.PrintResults(dialog); break;
    case 4: m_output.PrintHitList(dialog); break;
    default: break;
  }
}
