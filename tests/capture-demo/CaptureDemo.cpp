// The demonstration capture program's application: its workgroup, users, job and logon.

#include "tests/capture-demo/CaptureDemo.h"

#include "batchstore/jobs/CQVJDEIndexFieldItem.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/util/DPXStoreListing.h"
#include "framework/app/CQVAppFolders.h"
#include "framework/app/CQVDocument.h"
#include "framework/app/CQVGUIRegistry.h"
#include "framework/app/CQVIDRegistry.h"
#include "platform/core/paths.h"
#include "platform/ui/tests/DemoSupport.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace {

// Names the job twice: OpenJob looks up its setup folder by this name, and MakeJob gives a newly
// made job this name.
constexpr const char16_t* kJobName = u"Letters";

// The path without its trailing separator, as a folder is named in a message.
CString FolderName(CString path) {
  while (path.GetLength() > 1 && path[path.GetLength() - 1] == u'/') path.Delete(path.GetLength() - 1);
  // The loop keeps at least one character, so "a/Users//" becomes "a/Users" and a lone "/" stays
  // as it is.
  return path;
}

}  // namespace

// ---- Refusals -------------------------------------------------------------------------------------

CString CaptureApp::WhyNotRead(int error) {
  // Several errno values share one text: EINVAL, EISDIR and ENOTDIR all say "not a file", and
  // EACCES and EPERM both say "denied".
  switch (error) {
  case ENOENT: return CaptureText(u"STR_WHY_MISSING");
  case ELOOP: return CaptureText(u"STR_WHY_LINK");
  case EINVAL:
  case EISDIR:
  case ENOTDIR: return CaptureText(u"STR_WHY_NOT_A_FILE");
  case EFBIG: return CaptureText(u"STR_WHY_TOO_LARGE");
  case EBADMSG: return CaptureText(u"STR_WHY_CONTENT");
  case EACCES:
  case EPERM: return CaptureText(u"STR_WHY_DENIED");
  // Any other errno is shown by number, so error 5 gives the text of STR_WHY_ERROR with "5" in
  // place of "%1".
  default: return CaptureText(u"STR_WHY_ERROR", CString::FromUtf8(std::to_string(error).c_str()));
  }
}

// CaptureText fills "%1" with the file first, and "%2" is replaced afterwards.
void CaptureApp::Refuse(LPCWSTR key, const CString& file, const CString& why) {
  CString text = CaptureText(key, file);
  text.Replace(u"%2", why);
  // Recording the text here makes ExitInstance return 2. It is set before the modal box, so the
  // refusal counts even while the box is still open.
  m_strRefusal = text;
  // A frame still being made is not shown yet: the box then stands alone.
  CWnd* frame = Frame();
  // With no frame yet, or a frame not yet visible, the owner is null and the box has no parent
  // window.
  const HWND owner = frame && frame->IsWindowVisible() ? frame->GetSafeHwnd() : nullptr;
  ::MessageBoxW(owner, text, CaptureText(u"STR_TITLE"), MB_OK | MB_ICONERROR);
}

void CaptureApp::RefuseFolder(LPCWSTR name) {
  CString file;
  LPCWSTR why = nullptr;
  // The call fills `file` with the redirection file it refused.
  switch (CQVAppFolders::GetRedirectionRefusal(file)) {
  case CQVAppFolders::kRedirectionLink: why = u"STR_WHY_LINK"; break;
  case CQVAppFolders::kRedirectionNotAFile: why = u"STR_WHY_NOT_A_FILE"; break;
  case CQVAppFolders::kRedirectionTooLarge: why = u"STR_WHY_TOO_LARGE"; break;
  case CQVAppFolders::kRedirectionUnreadable: why = u"STR_WHY_UNREADABLE"; break;
  case CQVAppFolders::kRedirectionForeignOwner: why = u"STR_WHY_FOREIGN_OWNER"; break;
  case CQVAppFolders::kRedirectionWritable: why = u"STR_WHY_WRITABLE"; break;
  case CQVAppFolders::kRedirectionNoPath: why = u"STR_WHY_NO_PATH"; break;
  case CQVAppFolders::kRedirectionSharedFolder: why = u"STR_WHY_SHARED_FOLDER"; break;
  default: break;
  }
  // A recorded refusal names the redirection file and its reason. Any other result means the
  // folder is simply not there, and only `name` is shown.
  if (why) Refuse(u"STR_REDIRECTION_REFUSED", file, CaptureText(why));
  else Refuse(u"STR_FOLDER_MISSING", name);
}

// The result only covers refusals recorded since the caller's last DPXClearListingRefusal, so the
// caller must clear before listing, as CaptureUsers::Open does.
BOOL CaptureApp::RefuseListing() {
  CString folder;
  size_t most = 0;
  // FALSE means no listing was refused; `folder` and `most` are then not used.
  if (!DPXGetListingRefusal(folder, most)) return FALSE;
  Refuse(u"STR_FOLDER_TOO_FULL", folder, CString::FromUtf8(std::to_string(most).c_str()));
  return TRUE;
}

int CaptureApp::ExitInstance() {
  const int code = CQVWinApp::ExitInstance();
  // Any refusal said during the run replaces the base class's code with 2, even when that code was
  // 0.
  return m_strRefusal.IsEmpty() ? code : 2;
}

// ---- Users ----------------------------------------------------------------------------------------

BOOL CaptureUsers::Open() {
  CaptureApp& app = TheApp();
  CString folder;
  // Without the Users folder, none of the files below can be found.
  if (!CQVWinApp::GetWorkgroupDir(folder, CQVAppFolders::kWorkgroupUsers, TRUE)) {
    app.RefuseFolder(u"Users");
    return FALSE;
  }
  // No file yet is a workgroup without groups; one that is there but refused leaves nobody's
  // rights known.
  const CString groups = folder + u"groups.dps";
  // A missing groups file (ENOENT) is accepted as an empty set of groups. Only other read errors
  // stop the start.
  if (!m_groups.SetFilename(groups) && m_groups.GetReadError() != ENOENT) {
    app.Refuse(u"STR_FILE_REFUSED", groups, CaptureApp::WhyNotRead(m_groups.GetReadError()));
    return FALSE;
  }
  m_users.SetGroupManager(&m_groups);
  // A users folder too full to be read is no workgroup without users: nobody is made anew in it.
  DPXClearListingRefusal();
  m_users.SetUsersPath(folder);
  // This check comes before the user count is read. A refused listing then never looks like zero
  // users, which would trigger MakeFirstUsers.
  if (app.RefuseListing()) return FALSE;
  m_features.SetGroupManager(&m_groups);
  // A profile that is there but cannot be read is said: the user is neither taken as gone nor,
  // with every profile refused, made anew with a default password.
  for (int i = 0; i < m_users.GetUserCount(); ++i) {
    CString stored, profile;
    // A profile is skipped when its password reads, or when the error is 0 or ENOENT. Any other
    // error stops the start, naming that profile.
    if (m_users.GetPassword(i, stored) || m_users.GetReadError() == 0 || m_users.GetReadError() == ENOENT) continue;
    m_users.GetUserProfilename(i, profile);
    app.Refuse(u"STR_FILE_REFUSED", profile, CaptureApp::WhyNotRead(m_users.GetReadError()));
    return FALSE;
  }
  // The first users are made only when the workgroup has none at all.
  if (m_users.GetUserCount() == 0 && !MakeFirstUsers()) {
    app.Refuse(u"STR_USERS_NOT_MADE", FolderName(folder));
    return FALSE;
  }
  // The feature rights are loaded last, after MakeFirstUsers may have saved the scan right.
  if (m_features.Load()) return TRUE;
  app.Refuse(u"STR_FILE_REFUSED", folder + u"features.info", CaptureApp::WhyNotRead(m_features.GetLoadError()));
  return FALSE;
}

BOOL CaptureUsers::MakeFirstUsers() {
  // The index AddUser returns goes straight to ChangePassword. Any failure stops the making, and
  // Open then reports that the users were not made.
  const std::pair<LPCWSTR, LPCWSTR> people[] = {{u"anna", u"anna1"}, {u"bert", u"bert1"}};
  for (const auto& [name, password] : people)
    if (!m_users.ChangePassword(m_users.AddUser(name, TRUE), password)) return FALSE;
  if (!m_groups.AddUserToGroup(u"anna", u"Scanning")) return FALSE;
  // Add reports the new item's position through `index`; only the returned pointer is used here.
  int index = -1;
  CQVFeatureItem* scan = m_features.Add(index);
  if (!scan) return FALSE;
  scan->SetFeatureName(kScanFeature);
  scan->AddGroup(u"Scanning");
  // The feature file's save decides the result. The users and group made above stay as they are
  // even when this fails.
  return m_features.Save();
}

BOOL CaptureUsers::Logon(LPCWSTR user, LPCWSTR password) {
  CString name(user);
  // Surrounding blanks are dropped, so " anna " is looked up as "anna".
  name.Trim();
  const int index = m_users.FindUser(name);
  // Users are found whatever the case of the name typed; rights go by the name as it is kept.
  return m_users.CheckUserPassword(index, password) && m_users.GetUserName(index, m_strUser);
}

// ---- Application ----------------------------------------------------------------------------------

CaptureApp::CaptureApp() {
  // These feed the document template the base class builds: CQVDocument documents shown in a
  // CaptureFrame.
  m_nTemplateID = 1;
  m_pDocumentClass = RUNTIME_CLASS(CQVDocument);
  m_pFrameClass = RUNTIME_CLASS(CaptureFrame);
}

void CaptureApp::ReadArguments(int argc, char** argv) {
  // The bound `i + 1 < argc` leaves a final option without a value unread, and `++i` consumes the
  // value. For example, "--appdir /d --language de-de" sets both.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--appdir") m_strAppDir = PathFromNative(argv[++i]);
    else if (std::string(argv[i]) == "--language") m_strLanguage = CString::FromUtf8(argv[++i]);
  // A trailing "/" is added so that appending names works: "/d" becomes "/d/", and MakeJob then
  // forms "/d/Store".
  if (!m_strAppDir.IsEmpty() && m_strAppDir[m_strAppDir.GetLength() - 1] != u'/') m_strAppDir += u'/';
}

void CaptureApp::_GetAppDir(CString& path) {
  // With no --appdir given, the base class decides the application folder.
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
    // An error in the folder names the folder; otherwise the failing file's name is appended to
    // it.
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
  // `root` ends in a separator when it comes from --appdir, so this is "<root>Store".
  job.SetJobRootDir(root + u"Store");
  std::error_code failed;
  // create_directories reports no error when the folder already exists, so a Store left from
  // earlier is reused.
  std::filesystem::create_directories(PathToNative(root + u"Store"), failed);
  if (failed) return FALSE;
  int index = -1;
  // The job gets a single document type, which Fields() in the frame relies on.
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
  // Saving and then reloading leaves `job` holding exactly what is on disk.
  return job.Save(folder) && job.Load(folder);
}

BOOL CaptureApp::OnInitInstance() {
  // The language from --language chooses the texts of the resource file, so ReadArguments must run
  // first.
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
  // Every command name must register, or the start ends.
  for (const auto& [id, name] : commands)
    if (!RegisterID(id, name)) return FALSE;
  for (const auto& [id, name] : CaptureServices::kCommands)
    if (!RegisterID(id, name)) return FALSE;
  // The driver hears from the first message on.
  if (!DrivePath().isEmpty()) ServeCaptureState();
  // The users are opened before the logon dialog, which checks against them.
  if (!m_users.Open()) return FALSE;
  CaptureLogonDialog logon(m_users);
  // The start continues only when the logon succeeds; the dialog opens with an empty user name.
  return logon.DoLogon(u"");
}

void CaptureApp::OnPostShowMainFrame(CWnd* main) {
  // A store that cannot be opened has already been reported, so the frame just closes itself.
  if (!static_cast<CaptureFrame*>(main)->OpenStore()) {
    main->PostMessage(WM_CLOSE);
    return;
  }
  // The services start only once the store is open.
  static_cast<CaptureFrame*>(main)->m_services.Start();
}

// The single application object that DemoMain runs; TheApp() returns it.
CaptureApp g_app;

CaptureApp& TheApp() { return g_app; }

namespace {

// What the program takes on its command line; asked for with --help or -h, it is all the program
// does: no window, and no workgroup or workstation folder made.
void PrintUsage(const char* program) {
  // Without argv[0] the name "capture_demo" is used; otherwise the directory part is dropped.
  const std::string name = std::filesystem::path(program ? program : "capture_demo").filename().string();
  std::printf("Usage: %s [--appdir FOLDER] [--language TAG]\n"
              "A small capture program: logon to the workgroup, a job's batches as a tree beside the index grid,\n"
              "scanning, page import and page views. Its first start makes the workgroup, with the users anna\n"
              "(password anna1, who may scan) and bert (password bert1).\n"
              "\n"
              "  --appdir FOLDER   the application folder, which holds Workgroup, Workstation and Store\n"
              "                    (default: the program's own folder)\n"
              "  --language TAG    the language of the texts: en-us (the default) or de-de\n"
              "  --help, -h        print this text and end\n"
              "\n"
              "For the end-to-end runs: --drive FOLDER (a driver's requests and state), --show WHAT,\n"
              "--screenshot FILE.\n",
              name.c_str());
}

bool AsksForHelp(int argc, char** argv) {
  // "--help" or "-h" anywhere on the line counts, even after other options.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    // Help is handled before ReadArguments and DemoMain, so no window or folder is made.
    PrintUsage(argc > 0 ? argv[0] : nullptr);
    // A failed flush of the usage text ends with 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  g_app.ReadArguments(argc, argv);
  // Options are read into g_app before DemoMain runs the application.
  return DemoMain(argc, argv);
}
