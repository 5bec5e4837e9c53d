#pragma once
// The application of the tests that need a workgroup: its application folder is a fresh test
// folder, so the workgroup is that folder's "Workgroup/" unless a ".redir" moves it.

#include "framework/app/CQVWinApp.h"
#include "platform/core/tests/TestFolder.h"

class WorkgroupTestApp : public CQVWinApp {
public:
  const TestFolder& Folder() const { return m_folder; }

protected:
  void _GetAppDir(CString& path) override { path = m_folder.Wide() + u"/"; }

private:
  TestFolder m_folder;
};
