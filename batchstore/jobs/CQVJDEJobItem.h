#pragma once
#pragma GCC visibility push(default)
// A job: its document types, each with its own index fields, the index fields of its batches and
// the folder its batches are kept in; and the listing of the jobs of a folder.
//
// A job lives in a folder of its own: "job.info" (the job and its document types),
// "batch.indexfields" and one "doc.<type>.indexfields" per document type. Saving builds the new
// folder beside the old one and swaps it in, so a failed save leaves the job that was there; it
// does so under the lock of the folder that holds the job's folder (CQVWorkgroupLock), so that
// saves of two stations follow each other and each clears away the folder it replaced.

#include "batchstore/jobs/CQVJDEIndexFieldItem.h"

#include <string>

class CQVJDEDocTypeItem : public CQVJDECommonItem {
  DECLARE_DYNCREATE(CQVJDEDocTypeItem)
public:
  BOOL ToScript(CString& text) override;
  BOOL FromScript(CDPXScriptFile& file) override;
  CQVJDEIndexFieldItemList& GetIndexFieldItems() { return m_fields; }

private:
  CQVJDEIndexFieldItemList m_fields;
};

class CQVJDEDocTypeItemList : public CQVJDECommonItemList {
  DECLARE_DYNCREATE(CQVJDEDocTypeItemList)
public:
  CQVJDEDocTypeItemList() : CQVJDECommonItemList(RUNTIME_CLASS(CQVJDEDocTypeItem)) {}
  BOOL ToScript(CString& text) override { return List_Script(text, u"DocType"); }
  BOOL FromScript(CDPXScriptFile& file) override { return Script_List(file, u"DocType"); }
  CQVJDEDocTypeItem* GetDocType(int index) const { return static_cast<CQVJDEDocTypeItem*>(Get(index)); }
};

class CQVJDEJobItem : public CQVJDECommonItem {
  DECLARE_DYNCREATE(CQVJDEJobItem)
public:
  BOOL ToScript(CString& text) override;
  BOOL FromScript(CDPXScriptFile& file) override;

  // Kept with a trailing separator when not empty.
  void SetJobRootDir(LPCWSTR path);
  void GetJobRootDir(CString& path) const { path = m_strJobRootDir; }
  CQVJDEIndexFieldItemList& GetBatchIndexFieldItems() { return m_batchFields; }
  CQVJDEDocTypeItemList& GetDocTypeItems() { return m_docTypes; }

  // Replaces the job folder with this job. Refused (the folder untouched) for a document type
  // whose name is not valid, and for a job root folder inside the job folder, whose batches the
  // old folder would take with it. The folder that holds the job's folder is the caller's; below
  // it nothing is followed through a link: what stands at the job's name, a link among them, is
  // replaced as itself.
  BOOL Save(LPCWSTR folder);
  // FALSE, with both lists empty, when "job.info" does not load; a missing field file leaves only
  // its own list empty. A field file that is there but cannot be read fails the load too, the job
  // and its document types read: its fields are never taken as none. The job's folder and its
  // files are never reached through a link, and a file is read only when it is a plain file of at
  // most CQVWorkgroupFile::kMostBytes.
  BOOL Load(LPCWSTR folder);
  // The same for the job's folder `name` in a folder the caller holds open.
  BOOL LoadAt(int root, const std::string& name);
  // Why the last load failed: errno as beneath.h gives it (ENOENT: not there, ELOOP: a link,
  // EINVAL: no folder or no plain file, EFBIG: too large) or EBADMSG for a file whose lines are no
  // job or no fields; 0 after a load that succeeded. IsLoadErrorInFolder tells whether it was the
  // job's folder that could not be opened; otherwise GetLoadErrorFile names the file in it that
  // could not be read ("job.info", "batch.indexfields" or a "doc.<type>.indexfields").
  int GetLoadError() const { return m_nLoadError; }
  BOOL IsLoadErrorInFolder() const { return m_bLoadErrorInFolder; }
  void GetLoadErrorFile(CString& name) const { name = m_strLoadErrorFile; }

  // The job's own folder in the workgroup's Jobs folder; the Jobs folder is made when missing, the
  // job's folder is not. FALSE for a name that is not valid or when there is no workgroup.
  static BOOL GetJobSetupDir(LPCWSTR jobName, CString& path);
  static BOOL GetJobInfoFilename(LPCWSTR folder, CString& path);
  static BOOL GetBatchIndexFieldsFilename(LPCWSTR folder, CString& path);
  static BOOL GetDocTypeIndexFieldsFilename(LPCWSTR folder, LPCWSTR docType, CString& path);

private:
  // Writes the job's files into the open folder.
  BOOL WriteFolder(int folder);

  // Loads a field file of the job's open folder; FALSE, noting why, when it is there but refused.
  BOOL LoadFields(int folder, const std::string& name, CQVJDEIndexFieldItemList& fields);

  CString m_strJobRootDir;
  int m_nLoadError { 0 };
  BOOL m_bLoadErrorInFolder { FALSE };
  CString m_strLoadErrorFile;
  CQVJDEIndexFieldItemList m_batchFields;
  CQVJDEDocTypeItemList m_docTypes;
};

// One job found in a folder: its name, description and folder.
class CQVJDEJobNameItem : public CQVJDECommonItem {
  DECLARE_DYNCREATE(CQVJDEJobNameItem)
public:
  // Kept with a trailing separator when not empty.
  void SetDir(LPCWSTR path);
  void GetDir(CString& path) const { path = m_strDir; }

private:
  CString m_strDir;
};

class CQVJDEJobNameItemList : public CQVJDECommonItemList {
  DECLARE_DYNCREATE(CQVJDEJobNameItemList)
public:
  CQVJDEJobNameItemList() : CQVJDECommonItemList(RUNTIME_CLASS(CQVJDEJobNameItem)) {}
  // Every sub-folder of the folder (empty: the workgroup's Jobs folder, made when missing) whose
  // name is a job's name and whose "job.info" loads, by name; a link in the folder is no job, nor
  // is a folder a save is building or clearing away. A job whose field file cannot be read is
  // listed: loading it says which file and why. FALSE for a folder of more names than a
  // workgroup's jobs (DPXStoreListing.h).
  BOOL FindJobs(LPCWSTR folder);
  CQVJDEJobNameItem* GetJob(int index) const { return static_cast<CQVJDEJobNameItem*>(Get(index)); }
};
#pragma GCC visibility pop
