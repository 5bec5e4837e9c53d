// The demonstration capture program's application: its workgroup, users, job and logon.

#include "tests/capture-demo/CaptureDemo.h"

#include "batchstore/jobs/CQVJDEIndexFieldItem.h"
#include "framework/app/CQVDocument.h"
#include "framework/app/CQVGUIRegistry.h"
#include "framework/app/CQVIDRegistry.h"
#include "platform/core/paths.h"
#include "platform/ui/tests/DemoSupport.h"

#include <filesystem>
#include <string>
#include <utility>

namespace {

constexpr const char16_t* kJobName = u"Letters";

CString UsersDir() {
  CString folder;
  return CQVWinApp::GetWorkgroupDir(folder, 3, TRUE) ? folder : CString();
}

}  // namespace

// ---- Users ----------------------------------------------------------------------------------------

BOOL CaptureUsers::Open() {
  const CString folder = UsersDir();
  if (folder.IsEmpty()) return FALSE;
  m_groups.SetFilename(folder + u"groups.dps");
  m_users.SetGroupManager(&m_groups);
  m_users.SetUsersPath(folder);
  m_features.SetGroupManager(&m_groups);
  if (m_users.GetUserCount() == 0 && !MakeFirstUsers()) return FALSE;
  return m_features.Load();
}

BOOL CaptureUsers::MakeFirstUsers() {
  const std::pair<LPCWSTR, LPCWSTR> people[] = {{u"anna", u"anna1"}, {u"bert", u"bert1"}};
  for (const auto& [name, password] : people)
    if (!m_users.ChangePassword(m_users.AddUser(name, TRUE), password)) return FALSE;
  if (!m_groups.AddUserToGroup(u"anna", u"Scanning")) return FALSE;
  int index = -1;
  CQVFeatureItem* scan = m_features.Add(index);
  if (!scan) return FALSE;
  scan->SetFeatureName(kScanFeature);
  scan->AddGroup(u"Scanning");
  return m_features.Save();
}

BOOL CaptureUsers::Logon(LPCWSTR user, LPCWSTR password) {
  CString name(user);
  name.Trim();
  const int index = m_users.FindUser(name);
  // Users are found whatever the case of the name typed; rights go by the name as it is kept.
  return m_users.CheckUserPassword(index, password) && m_users.GetUserName(index, m_strUser);
}

// ---- Application ----------------------------------------------------------------------------------

CaptureApp::CaptureApp() {
  m_nTemplateID = 1;
  m_pDocumentClass = RUNTIME_CLASS(CQVDocument);
  m_pFrameClass = RUNTIME_CLASS(CaptureFrame);
}

void CaptureApp::ReadArguments(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--appdir") m_strAppDir = PathFromNative(argv[++i]);
  if (!m_strAppDir.IsEmpty() && m_strAppDir[m_strAppDir.GetLength() - 1] != u'/') m_strAppDir += u'/';
}

void CaptureApp::_GetAppDir(CString& path) {
  if (m_strAppDir.IsEmpty()) CQVWinApp::_GetAppDir(path);
  else path = m_strAppDir;
}

BOOL CaptureApp::OpenJob(CQVJDEJobItem& job) {
  CString folder;
  if (!CQVJDEJobItem::GetJobSetupDir(kJobName, folder)) return FALSE;
  if (job.Load(folder)) return TRUE;
  // The first start: a job of letters kept in the application folder's "Store".
  CString root;
  GetAppDir(root);
  job.SetName(kJobName);
  job.SetJobRootDir(root + u"Store");
  std::error_code failed;
  std::filesystem::create_directories(PathToNative(root + u"Store"), failed);
  if (failed) return FALSE;
  int index = -1;
  CQVJDEDocTypeItem* letter = static_cast<CQVJDEDocTypeItem*>(job.GetDocTypeItems().Add(index));
  if (!letter) return FALSE;
  letter->SetName(u"Letter");
  struct Field {
    LPCWSTR name, mask, defaultValue;
  } const fields[] = {{u"Customer", u"99999", u""}, {u"Sender", u"?<1,40>", u""}, {u"Kind", u"A<1,20>", u"\"Invoice\""},
                       {u"Mail", u"?<1,60>", u""}};
  for (const Field& wanted : fields) {
    auto* field = static_cast<CQVJDEIndexFieldItem*>(letter->GetIndexFieldItems().Add(index));
    if (!field) return FALSE;
    field->SetName(wanted.name);
    field->SetType(CQVJDEIndexFieldItem::typeText);
    field->SetInputMask(wanted.mask);
    field->SetDefaultValueExp(wanted.defaultValue);
  }
  return job.Save(folder) && job.Load(folder);
}

BOOL CaptureApp::OnInitInstance() {
  if (!InitResourceManager(u"CaptureDemo.drs", u"en-us") || !InitGUIRegistry(RUNTIME_CLASS(CQVGUIRegistry)) ||
      !InitIDRegistry(RUNTIME_CLASS(CQVIDRegistry)))
    return FALSE;
  const std::pair<UINT, LPCWSTR> commands[] = {{ID_BATCH_NEW, u"BATCH_NEW"},
                                               {ID_DOCUMENT_NEW, u"DOCUMENT_NEW"},
                                               {ID_SCAN, u"SCAN"},
                                               {ID_SCAN_STOP, u"SCAN_STOP"},
                                               {ID_CAPTURE_EXIT, u"APP_EXIT"},
                                               {ID_PAGES_IMPORT, u"PAGES_IMPORT"},
                                               {ID_PAGE_REMARKS, u"PAGE_REMARKS"}};
  for (const auto& [id, name] : commands)
    if (!RegisterID(id, name)) return FALSE;
  for (const auto& [id, name] : CaptureServices::kCommands)
    if (!RegisterID(id, name)) return FALSE;
  if (!m_users.Open()) return FALSE;
  if (!DrivePath().isEmpty()) ServeCaptureState();
  CaptureLogonDialog logon(m_users);
  return logon.DoLogon(u"");
}

void CaptureApp::OnPostShowMainFrame(CWnd* main) {
  static_cast<CaptureFrame*>(main)->OpenStore();
  static_cast<CaptureFrame*>(main)->m_services.Start();
}

CaptureApp g_app;

CaptureApp& TheApp() { return g_app; }

int main(int argc, char** argv) {
  g_app.ReadArguments(argc, argv);
  return DemoMain(argc, argv);
}
