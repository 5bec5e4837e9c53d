#pragma once
// The folders that hold the files of one mail: "qv-mail-XXXXXX" in the temporary folder, made new
// and the user's alone (mode 0700), so that nobody can put a file or a link where the pages go.
//
// While a folder is in use its mark file (".in-use") is locked, and the lock stays until the
// folder is removed or, for a folder kept for the web mail program that reads the files after the
// send, until the process ends. A viewer killed meanwhile leaves its folders behind; the next start
// removes them (RemoveLeftoverMailFolders).

#include <string>

#include "platform/core/beneath.h"

class CMailFolder {
public:
  CMailFolder() = default;
  ~CMailFolder();
  CMailFolder(const CMailFolder&) = delete;
  CMailFolder& operator=(const CMailFolder&) = delete;

  // Makes the folder and locks its mark; FALSE when it cannot be made.
  bool Make();
  // The folder, held open, and its path; -1 and empty before Make.
  int Get() const { return m_folder.Get(); }
  const std::string& Path() const { return m_path; }
  // Leaves the folder and its files when this object goes, locked until the process ends.
  void Keep() { m_keep = true; }

private:
  std::string m_path;
  beneath::Descriptor m_folder;
  beneath::Descriptor m_mark;
  bool m_keep { false };
};

// Removes the mail folders in the temporary folder that a viewer left behind: only folders of the
// user's own, of mode 0700 and of the name the viewer gives them, whose mark no running viewer
// holds locked (or, made without a mark, unchanged for a day). They are emptied through the folder
// held open, never through a link: a link inside is removed as itself, and a folder inside, which
// a viewer never makes, keeps its folder. The temporary folder is read name by name to its end,
// others' names only looked at, never opened; a start opens no more than 256 of the user's own
// mail folders, and the next start goes on. Answers how many were removed.
int RemoveLeftoverMailFolders();
