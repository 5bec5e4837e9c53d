// The demonstration capture program's application: its workgroup, users, job and logon.

#include "tests/capture-demo/CaptureDemo.h"

#include "batchstore/jobs/CQVJDEIndexFieldItem.h"
#include "foundation/language/CQVRCM.h"
#include "framework/app/CQVAppFolders.h"
#include "framework/app/CQVDocument.h"
#include "framework/app/CQVGUIRegistry.h"
#include "framework/app/CQVIDRegistry.h"
#include "platform/core/paths.h"
#include "platform/ui/tests/DemoSupport.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

namespace {

constexpr const char16_t* kJobName = u"Letters";

CString Text(LPCWSTR key) {
  CString text;
  CQVRCM::LoadText(key, text);
  return text;
}

// The path without its trailing separator, as a folder is named in a message.
CString FolderName(CString path) {
  while (path.GetLength() > 1 && path[path.GetLength() - 1] == u'/') path.Delete(path.GetLength() - 1);
  return path;
}

}  // namespace

// ---- Refusals -------------------------------------------------------------------------------------

CString CaptureApp::WhyNotRead(int error) {
  switch (error) {
  case ENOENT: return Text(u"STR_WHY_MISSING");
  case ELOOP: return Text(u"STR_WHY_LINK");
  case EINVAL:
  case EISDIR:
  case ENOTDIR: return Text(u"STR_WHY_NOT_A_FILE");
  case EFBIG: return Text(u"STR_WHY_TOO_LARGE");
  case EBADMSG: return Text(u"STR_WHY_CONTENT");
  case EACCES:
  case EPERM: return Text(u"STR_WHY_DENIED");
  default: {
    CString why = Text(u"STR_WHY_ERROR");
    why.Replace(u"%1", CString::FromUtf8(std::to_string(error).c_str()));
    return why;
  }
  }
}

void CaptureApp::Refuse(LPCWSTR key, const CString& file, const CString& why) {
  CString text = Text(key);
  text.Replace(u"%1", file);
  text.Replace(u"%2", why);
  m_strRefusal = text;
  // A frame still being made is not shown yet: the box then stands alone.
  CWnd* frame = Frame();
  const HWND owner = frame && frame->IsWindowVisible() ? frame->GetSafeHwnd() : nullptr;
  ::MessageBoxW(owner, text, Text(u"STR_TITLE"), MB_OK | MB_ICONERROR);
}

void CaptureApp::RefuseFolder(LPCWSTR name) {
  CString file;
  LPCWSTR why = nullptr;
  switch (CQVAppFolders::GetRedirectionRefusal(file)) {
  case CQVAppFolders::kRedirectionLink: why = u"STR_WHY_LINK"; break;
  case CQVAppFolders::kRedirectionNotAFile: why = u"STR_WHY_NOT_A_FILE"; break;
  case CQVAppFolders::kRedirectionTooLarge: why = u"STR_WHY_TOO_LARGE"; break;
  case CQVAppFolders::kRedirectionUnreadable: why = u"STR_WHY_UNREADABLE"; break;
  case CQVAppFolders::kRedirectionForeignOwner: why = u"STR_WHY_FOREIGN_OWNER"; break;
  case CQVAppFolders::kRedirectionWritable: why = u"STR_WHY_WRITABLE"; break;
  case CQVAppFolders::kRedirectionNoPath: why = u"STR_WHY_NO_PATH"; break;
  default: break;
  }
  if (why) Refuse(u"STR_REDIRECTION_REFUSED", file, Text(why));
  else Refuse(u"STR_FOLDER_MISSING", name);
}

int CaptureApp::ExitInstance() {
  const int code = CQVWinApp::ExitInstance();
  return m_strRefusal.IsEmpty() ? code : 2;
}

// ---- Users ----------------------------------------------------------------------------------------

BOOL CaptureUsers::Open() {
  CaptureApp& app = TheApp();
  CString folder;
  if (!CQVWinApp::GetWorkgroupDir(folder, CQVAppFolders::kWorkgroupUsers, TRUE)) {
    app.RefuseFolder(u"Users");
    return FALSE;
  }
  // No file yet is a workgroup without groups; one that is there but refused leaves nobody's
  // rights known.
  const CString groups = folder + u"groups.dps";
  if (!m_groups.SetFilename(groups) && m_groups.GetReadError() != ENOENT) {
    app.Refuse(u"STR_FILE_REFUSED", groups, CaptureApp::WhyNotRead(m_groups.GetReadError()));
    return FALSE;
  }
  m_users.SetGroupManager(&m_groups);
  m_users.SetUsersPath(folder);
  m_features.SetGroupManager(&m_groups);
  // A profile that is there but cannot be read is said: the user is neither taken as gone nor,
  // with every profile refused, made anew with a default password.
  for (int i = 0; i < m_users.GetUserCount(); ++i) {
    CString stored, profile;
    if (m_users.GetPassword(i, stored) || m_users.GetReadError() == 0 || m_users.GetReadError() == ENOENT) continue;
    m_users.GetUserProfilename(i, profile);
    app.Refuse(u"STR_FILE_REFUSED", profile, CaptureApp::WhyNotRead(m_users.GetReadError()));
    return FALSE;
  }
  if (m_users.GetUserCount() == 0 && !MakeFirstUsers()) {
    app.Refuse(u"STR_USERS_NOT_MADE", FolderName(folder));
    return FALSE;
  }
  if (m_features.Load()) return TRUE;
  app.Refuse(u"STR_FILE_REFUSED", folder + u"features.info", CaptureApp::WhyNotRead(m_features.GetLoadError()));
  return FALSE;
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
    else if (std::string(argv[i]) == "--language") m_strLanguage = CString::FromUtf8(argv[++i]);
  if (!m_strAppDir.IsEmpty() && m_strAppDir[m_strAppDir.GetLength() - 1] != u'/') m_strAppDir += u'/';
}

void CaptureApp::_GetAppDir(CString& path) {
  if (m_strAppDir.IsEmpty()) CQVWinApp::_GetAppDir(path);
  else path = m_strAppDir;
}

BOOL CaptureApp::OpenJob(CQVJDEJobItem& job) {
  CString folder;
  if (!CQVJDEJobItem::GetJobSetupDir(kJobName, folder)) {
    RefuseFolder(u"Jobs");
    return FALSE;
  }
  if (job.Load(folder)) return TRUE;
  // A job that is there but cannot be read is the workgroup's: it is left as it stands.
  if (!job.IsLoadErrorInFolder() || job.GetLoadError() != ENOENT) {
    CString name;
    job.GetLoadErrorFile(name);
    const CString file = job.IsLoadErrorInFolder() ? FolderName(folder) : folder + name;
    Refuse(u"STR_JOB_REFUSED", file, WhyNotRead(job.GetLoadError()));
    return FALSE;
  }
  // The first start: a job of letters kept in the application folder's "Store".
  if (MakeJob(job, folder)) return TRUE;
  Refuse(u"STR_JOB_NOT_MADE", FolderName(folder));
  return FALSE;
}

BOOL CaptureApp::MakeJob(CQVJDEJobItem& job, const CString& folder) {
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
  if (!InitResourceManager(u"CaptureDemo.drs", m_strLanguage) || !InitGUIRegistry(RUNTIME_CLASS(CQVGUIRegistry)) ||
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
  // The driver hears from the first message on.
  if (!DrivePath().isEmpty()) ServeCaptureState();
  if (!m_users.Open()) return FALSE;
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
