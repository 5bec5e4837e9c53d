/*
 * Helpers the output tests share: loading the viewer's texts, reading a file dialog's type list,
 * searching test batches, and running external tools that inspect written files.
 * SearchAllDocuments needs batches already written to disk and must run before any result of the
 * plant is used.
 */
#include "viewer/output/tests/OutputTestSupport.h"

#include "foundation/language/CQVRCM.h"
#include "platform/ui/shell/commdlg.h"
#include "platform/ui/win/winuser.h"
#include "viewer/model/CIBSPlant.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

void UseViewerTexts() {
  // Registered before the language is set, so the switch finds the tests' texts; a failed switch
  // fails the calling test, though only this function returns.
  CQVRCM::RegisterRCM(nullptr, u"ViewerOutputTest.drs", TRUE);
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", nullptr, FALSE));
}

std::vector<CString> ListedFileTypes(HWND frame) {
  std::vector<CString> types;
  HWND combo = ::GetDlgItem(frame, IDC_FILE_TYPE);
  const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[64] {};
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    types.emplace_back(text);
  }
  return types;
}

int SearchAllDocuments(CIBSPlant& plant, const CString& batches, LPCWSTR field) {
  // Opens the batches folder, then matches every document name; without `field` the query stays
  // empty.
  plant.SetOpenMode(CIBSPlant::openFolder, batches);
  if (!plant.Load()) return -1;
  plant.SetDocumentPattern(u"*");
  plant.ClearQuery();
  if (field && !plant.AddQueryPair(field, u"*")) return -1;
  plant.SetBatchSelection(0, u"");
  int searched = 0, hits = 0;
  // The count of searched documents is dropped; only the hits are answered.
  plant.Search(searched, hits);
  return hits;
}

int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A command ended by a signal answers -1, as a pipe that could not be opened does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string TestSource(const std::string& relative) { return std::string(QV_SOURCE_DIR) + "/viewer/output/tests/" + relative; }
