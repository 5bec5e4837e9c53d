#pragma once
#pragma GCC visibility push(default)
// CAtomicFile: writes a file that holds data by replacing it as a whole.
//
// Open creates a new, empty temporary file in the target's folder; the caller writes it through
// the CFile members. Commit writes it through to the disk and renames it over the target, so
// that readers see either the old file or the complete new one and a failure at any step (a
// write, the flush, the close, the rename) leaves the old file as it was. Without Commit, Abort
// or the destructor delete the temporary file and nothing else.
//
//   CAtomicFile file;
//   if (!file.Open(path)) return FALSE;
//   try { file.Write(data, size); } catch (CException* e) { e->Delete(); return FALSE; }
//   return file.Commit();
//
// The new file keeps the permissions of the caller's own file that it replaces, without a set-uid,
// set-gid or sticky bit; a new target, a link and a file of somebody else's get 0666, or what
// SetNewFileMode says, less the umask. A read-only target is refused. A symbolic link at the
// target is replaced by the file, not followed, and its target's mode is not looked at. The temporary file is named ".<target name>.<8 hex digits>.tmp" and locked while
// it is open, so that the temporary files of writers that were killed are told from those still
// being written, and each replacement of a target deletes the ones its killed writers left.
//
// The target's folder is opened once, and everything after (the look at the target, the clean-up,
// the temporary file, the rename) acts on names in that open folder. Whoever may write a shared
// folder may put a pipe, a link, a folder or a device under a name that looks like a leftover: the
// clean-up looks at each candidate as itself first and opens only a plain file, without waiting
// and without following a link, checks it is still that file, and deletes it only when nobody
// holds its lock; anything else at such a name is left alone and does not stop the write.
//
// A large file goes to the disk while it is written: every few megabytes the disk is asked to
// start writing what has come so far, without waiting, so that the sync of Commit finds little
// left to write.
//
// Writers that need a path rather than the open file (libraries that open files themselves, such
// as a printer's PDF output) write to TemporaryPath() while the replacement is open and commit as
// usual; a writer that can take a descriptor writes to m_hFile.

#include "platform/core/CFile.h"
#include "platform/core/beneath.h"

#include <string>

class CAtomicFile : public CFile {
  DECLARE_DYNAMIC(CAtomicFile)
public:
  CAtomicFile() = default;
  ~CAtomicFile() override;

  // Starts a replacement of `target`. The flags are ignored: the temporary file is always new,
  // empty and open for reading and writing. GetFilePath answers the target's path.
  BOOL Open(LPCWSTR target, UINT openFlags = modeReadWrite, CFileException* error = nullptr) override;
  // The same for the entry `name` of the open folder `folder` (the object keeps a descriptor of its
  // own of it), whatever the folder's path leads to meanwhile. GetFilePath answers the name.
  BOOL OpenAt(int folder, const std::string& name, CFileException* error = nullptr);
  // The permissions a target that does not exist yet is created with, less the umask (0666 unless
  // set; 0600 for a file only its owner may read). Set before Open.
  void SetNewFileMode(unsigned mode) { m_newFileMode = mode; }
  // Puts the written file in place of the target. Refuses after a failed Write. On failure the
  // temporary file is deleted, the target is untouched and `error` tells why.
  BOOL Commit(CFileException* error = nullptr);
  // Commit, throwing its failure, so that code written for a CFile replaces its file whole.
  void Close() override;
  // Deletes the temporary file; the target is untouched. Never throws.
  void Abort() override;
  void Write(const void* buffer, UINT count) override;
  // Deletes the temporary files of replacements in `folder` whose writers are gone, of whatever
  // target: for writers of many files in one folder, whose killed writes would otherwise wait for
  // the next write of the same file.
  static void RemoveLeftovers(LPCWSTR folder);
  static void RemoveLeftoversAt(int folder);
  // The temporary file's native path, the folder as the caller's path named it, while a
  // replacement opened by path is open; empty otherwise.
  const std::string& TemporaryPath() const { return m_tempPath; }

private:
  BOOL Start(CFileException* error);
  BOOL Fail(int failure, CFileException* error);

  beneath::Descriptor m_folder;  // the target's folder, held while a replacement is open
  std::string m_name;            // the target's name in it
  std::string m_tempName;        // the temporary file's name in it
  std::string m_tempPath;
  std::string m_targetPath;      // for messages: the target's native path, or its name
  int m_writeFailure { 0 };
  int m_lockFile { -1 };  // holds the temporary file's lock
  unsigned m_newFileMode { 0666 };
  // Bytes written since the disk was last asked to start writing the file out.
  unsigned long long m_unstarted { 0 };
};
#pragma GCC visibility pop
