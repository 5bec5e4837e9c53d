#pragma once
#pragma GCC visibility push(default)
// User groups, kept in one script file that the caller names: a section per group, in the order
// of the groups, holding "Description = text" and one line per member. Every change reads the file
// again under the lock of its folder (CQVWorkgroupLock), makes itself there and saves the file,
// replacing it as a whole, so that a change another station saved in the meantime stays. What is
// saved is only what is read as groups: each group's description and its members (lines that are
// user names); other keys, lines and comments are not written back, so that a file this user
// rewrites never carries on what somebody else put into it (a redirection's section, say). A
// change that leaves the groups as they were writes nothing. A change that fails (the lock held
// by another station for the whole wait, a refused file, a failed save) changes nothing, answers
// FALSE and sets the last error.
//
// Group names follow the user-name rule (CQVUserManager::CheckName); members compare without
// regard to case.
//
// The folder that holds the file is the caller's: opened by its path when the file is named and
// held from then on. The file itself is never followed through a link, read only when it is a plain
// file of at most CQVWorkgroupFile::kMostBytes, and written as a new file of mode 0666 less the
// umask. A file that is there but was refused (a link, a pipe, one too large) is never replaced:
// every change then fails.

#include "batchstore/CQVWorkgroupFile.h"
#include "platform/core/beneath.h"

#include <functional>
#include <string>
#include <vector>

class CQVGroupManager : public CObject {
  DECLARE_DYNCREATE(CQVGroupManager)
public:
  // Reads the file; FALSE when there is none yet (the first change makes it).
  BOOL SetFilename(LPCWSTR path);
  // Why the file was not read at the last SetFilename, as CQVWorkgroupFile::GetReadError tells
  // (ENOENT when there is none yet); 0 when it was.
  int GetReadError() const { return m_folder ? m_file.GetReadError() : ENOENT; }
  void FindGroups(BOOL force);
  int GetGroupCount();
  BOOL GetGroupName(int index, CString& name);

  static BOOL CheckName(LPCWSTR name);
  static BOOL NormalizeName(CString& name);

  int FindGroup(LPCWSTR name);
  // The group's index; a group of that name already there keeps its members and description.
  // -1 for an invalid name or a failed save.
  int AddGroup(LPCWSTR name);
  BOOL DeleteGroup(int index);
  BOOL DeleteGroup(LPCWSTR name);
  BOOL DeleteAllGroups();
  // FALSE for a text with a line break.
  BOOL SetDescription(int index, LPCWSTR text);
  BOOL GetDescription(int index, CString& text);

  BOOL FindUserInGroup(LPCWSTR user, LPCWSTR group);
  // FALSE when the user is a member already or the name is not a valid user name; a missing
  // group is made.
  BOOL AddUserToGroup(LPCWSTR user, LPCWSTR group);
  // The group is written anew at the end of the file without the user. TRUE also when the user
  // was no member.
  BOOL RemoveUserFromGroup(LPCWSTR user, LPCWSTR group);
  BOOL RemoveUserFromAllGroups(LPCWSTR user);
  // Every group keeps its description and loses its members.
  BOOL RemoveAllUsers();

private:
  void Members(const CString& group, std::vector<CString>& members);
  // Writes the group anew at the end of the lines with the members.
  BOOL Rebuild(const CString& group, const std::vector<CString>& members);
  // The groups as the file is written: each header, its description and its members.
  BOOL Text(CString& text);
  // Runs `edit` on the lines of the file as it stands, read again under the lock of its folder,
  // and saves them in one write; FALSE, the lines then read again as the file holds them, when the
  // lock, the read, the edit or the save fails. A file that is there but refused is never saved.
  BOOL Change(const std::function<BOOL()>& edit);
  // The user's lines taken out of the group (by the group's name in the lines held), the group
  // rebuilt with each other member once; FALSE when the user is no member.
  BOOL TakeOut(const CString& user, const CString& group);

  CQVWorkgroupFile m_file;
  beneath::Descriptor m_folder;
  std::string m_name;
  std::vector<CString> m_groups;
};
#pragma GCC visibility pop
