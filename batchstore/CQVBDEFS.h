#pragma once
#pragma GCC visibility push(default)
// CQVBDEFS: the batch store, scanned batches kept as plain folders and files under a job root
// folder. Its address record names the job root folder and the active batch:
//
//   <job root>/<batch>/batch.info, batch.<n>.index
//   <job root>/<batch>/<document>/document.info, document.<n>.index
//   <job root>/<batch>/<document>/<page>/<image>.tif .preview .thumb .info .remarks .voiceremarks
//
// Documents, pages and images are numbered by IDs (CQVBDEHelper) and named by their eight digits;
// their order is their meaning, so inserting, removing and moving renames their neighbours. An
// image counts as present when its ".tif" file exists.
//
// Every call works on the disk at once; nothing is cached. A batch name is the name of one folder
// in the job root folder: trimmed, not empty, without a separator (\ or /), a dot, a wildcard
// (* or ?) or a control character. So no name leads outside the job root folder or names the
// store's own files beside the batches ("<batch>.lck"), and the batch list holds only names that
// the other calls take.
//
// Safety: every change of a batch's tree is all or nothing, also when the process dies midway:
// it is planned, written down as the batch's intent record and then carried out, and whatever an
// interruption leaves is finished (or undone) by the next call on the batch. Changes and the
// lists they read are made under the batch's lock file ("<job root>/<batch>.lck"), so that
// processes sharing a store, also on a network folder, never work on one batch at the same time;
// a store that this user may only read (a published disc, another user's folder) is listed
// without the lock, since no lock file can be made there. A batch that is not there lists as
// holding no documents.
// Nothing is ever replaced or deleted by a rename: an existing target refuses the step.
// Whoever may write a shared store may plant links in it, at the batch's own name too, and swap
// them in at any moment. The job root folder is the one path a call opens, and the batch's lock
// file lies in it; once the call holds the lock, the batch folder is opened beneath the root by
// name, never through a link, and held for the rest of the call, its intent record included;
// every name below it is reached from that folder one at a time and never through a link, so a
// call that would pass one fails (a change is undone) and reads, writes, moves or deletes nothing
// outside the batch. Nothing a call acts on is opened before it holds the lock: a call that waited
// while another renumbered the batch acts where its IDs point now. A batch whose name is a link
// is refused; a deleted batch is removed through the folder held.
// An intent record that cannot be read or carried out (also one that passes a link, or that is
// larger than its bound or no plain file) is set aside as "batch.intent.damaged" (or
// ".2", ...) and the call that found it fails with ERROR_FILE_CORRUPT; the batch can be read again
// at once, and its tree is changed again once the records set aside have been removed.

#include "batchstore/CQVBDEHelper.h"
#include "batchstore/CQVBDEIDList.h"
#include "platform/core/CObject.h"
#include "platform/core/CString.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The last error of a call that found the batch's intent record damaged.
#ifndef ERROR_FILE_CORRUPT
#define ERROR_FILE_CORRUPT 1392L
#endif

namespace beneath {
class Descriptor;
}
struct CQVBDEBatchFolder;

class CDPXStringList;
class CQVBitmapHandle;
class CQVBDEBatchInfoFormat;
class CQVBDEDocumentInfoFormat;
class CQVBDEImageInfoFormat;
class CQVBDEIndexItemList;
class CQVBDEInfoFormat;
class CQVBDEJournal;
struct QVBDEIMAGEINFO;

class CQVBDEFS : public CObject {
  DECLARE_DYNCREATE(CQVBDEFS)
public:
  // The address record: set the job root folder and the active batch here.
  CQVBDEHelper& GetHelper() { return m_helper; }

  // ---- paths (out is emptied first; FALSE without a root folder, a valid batch or valid IDs) ----
  // The batch folder, descending into the document, page and image while each ID is valid.
  BOOL GetDir(CString& out, ULONG document = 0, ULONG page = 0, ULONG image = 0);
  BOOL GetBatchDir(CString& out);
  BOOL GetBatchInfoFilePath(CString& out);
  BOOL GetBatchIndexFilePath(CString& out, int n);
  BOOL GetDocDir(CString& out, ULONG document);
  BOOL GetDocumentInfoFilePath(CString& out, ULONG document);
  BOOL GetDocumentIndexFilePath(CString& out, ULONG document, int n);
  BOOL GetPageDir(CString& out, ULONG document, ULONG page);
  // The common stem of an image's files, without extension.
  BOOL GetImageDir(CString& out, ULONG document, ULONG page, ULONG image);
  BOOL GetImageFilePath(CString& out, ULONG document, ULONG page, ULONG image);
  BOOL GetPreviewImageFilePath(CString& out, ULONG document, ULONG page, ULONG image);
  BOOL GetThumbImageFilePath(CString& out, ULONG document, ULONG page, ULONG image);
  BOOL GetImageInfoFilePath(CString& out, ULONG document, ULONG page, ULONG image);
  BOOL GetImageRemarksFilePath(CString& out, ULONG document, ULONG page, ULONG image);
  BOOL GetImageVoiceRemarksFilePath(CString& out, ULONG document, ULONG page, ULONG image);

  // ---- batches (in the job root folder; the active batch stays as it is) ----
  // The batch folders, sorted by name; folders whose names break the rule, and links, are left
  // out. FALSE for a job root of more names than a store's batches (DPXStoreListing.h).
  BOOL GetBatchList(CDPXStringList& names);
  // The batch folder with an empty batch.info; FALSE for a name against the rule or a batch that
  // exists.
  BOOL CreateBatch(LPCWSTR name);
  // TRUE when the batch's folder is gone (or was never there); FALSE while anything of it is left.
  BOOL DeleteBatch(LPCWSTR name);
  // TRUE without change when the names differ only in case; FALSE when the new name is taken.
  BOOL RenameBatch(LPCWSTR oldName, LPCWSTR newName);
  // The rule for batch names described above.
  static BOOL IsValidBatchName(LPCWSTR name);

  // ---- documents, pages, images: lists, ranges, create and delete ----
  // An empty list for a batch that is not there. Lists and ranges of a folder of more names than
  // its kind holds are FALSE, never empty (DPXStoreListing.h).
  BOOL GetDocumentList(CQVBDEIDList& list);
  // low 100000000 and high 0 when there is none.
  BOOL GetDocumentRange(ULONG& low, ULONG& high);
  // Each create refuses (FALSE) an entry that exists, instead of emptying it.
  BOOL CreateDocument(ULONG document);
  // Deleting leaves a gap in the numbering (RemoveDocument closes it).
  BOOL DeleteDocument(ULONG document);
  BOOL GetDocumentType(CString& type, ULONG document);
  BOOL SetDocumentType(LPCWSTR type, ULONG document);
  BOOL ConnectBatchInfoFile(CQVBDEBatchInfoFormat& format);
  BOOL ConnectDocumentInfoFile(CQVBDEDocumentInfoFormat& format, ULONG document);

  BOOL GetPageList(ULONG document, CQVBDEIDList& list);
  BOOL GetPageRange(ULONG document, ULONG& low, ULONG& high);
  BOOL CreatePage(ULONG document, ULONG page);
  BOOL DeletePage(ULONG document, ULONG page);

  BOOL GetImageList(ULONG document, ULONG page, CQVBDEIDList& list);
  BOOL GetImageRange(ULONG document, ULONG page, ULONG& low, ULONG& high);
  // An empty ".tif" as the image's placeholder.
  BOOL CreateImage(ULONG document, ULONG page, ULONG image);
  // Every file of the image, also when it has no ".tif".
  BOOL DeleteImage(ULONG document, ULONG page, ULONG image);
  BOOL ConnectImageInfoFile(CQVBDEImageInfoFormat& format, ULONG document, ULONG page, ULONG image);

  // ---- index data sets n >= 0 of the batch and of documents ----
  BOOL SaveBatchIndexData(CQVBDEIndexItemList& list, int n);
  // A failed load leaves the list empty.
  BOOL LoadBatchIndexData(CQVBDEIndexItemList& list, int n);
  BOOL SaveDocumentIndexData(CQVBDEIndexItemList& list, ULONG document, int n);
  BOOL LoadDocumentIndexData(CQVBDEIndexItemList& list, ULONG document, int n);

  // ---- renumbering: each is all or nothing ----
  // Makes room at the ID (the unbroken run of IDs from it shifts up by one) and creates an empty
  // entry there.
  BOOL InsertDocument(ULONG document);
  // Removes the entry and renumbers every later one densely from its ID on.
  BOOL RemoveDocument(ULONG document);
  // Inside one parent: the entry takes the target's number, the entries between shift one step
  // towards its old place; a free target is a plain rename. Into another parent: the entry lands
  // after the target (first without one), and the later entries of its old parent close up.
  BOOL MoveDocument(ULONG document, ULONG target);
  BOOL MoveDocumentAsFirstDocument(ULONG document);
  BOOL InsertPage(ULONG document, ULONG page);
  BOOL RemovePage(ULONG document, ULONG page);
  BOOL MovePage(ULONG document, ULONG page, ULONG targetDocument, ULONG targetPage);
  BOOL MovePageAsFirstPage(ULONG document, ULONG page, ULONG targetDocument);
  BOOL InsertImage(ULONG document, ULONG page, ULONG image);
  BOOL RemoveImage(ULONG document, ULONG page, ULONG image);
  BOOL MoveImage(ULONG document, ULONG page, ULONG image, ULONG targetDocument, ULONG targetPage, ULONG targetImage);
  BOOL MoveImageAsFirstImage(ULONG document, ULONG page, ULONG image, ULONG targetDocument, ULONG targetPage);
  // The pages from fromPage on (0: all) follow the target's last page, in order. FALSE when the
  // target is the document itself.
  BOOL MovePages(ULONG document, ULONG fromPage, ULONG targetDocument);
  // The pages from fromPage on become a new document after the last one / right after this one.
  // newDocument is set also when the split fails.
  BOOL SplitDocumentToLast(ULONG document, ULONG fromPage, ULONG& newDocument);
  BOOL SplitDocumentToNext(ULONG document, ULONG fromPage, ULONG& newDocument);
  // The document's pages follow the target's, and the emptied document is removed. FALSE when
  // both are one document.
  BOOL MergeDocuments(ULONG document, ULONG targetDocument);

  // ---- image content, previews, thumbnails, remarks ----
  BOOL CreateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  BOOL CreateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap, QVBDEIMAGEINFO& info);
  BOOL CreateImage(ULONG document, ULONG page, ULONG image, void* data, ULONG size, QVBDEIMAGEINFO& info);
  BOOL LoadImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap, int scale);
  BOOL LoadImageInfo(ULONG document, ULONG page, ULONG image, QVBDEIMAGEINFO& info, int withExtraData);
  BOOL LoadImageInfo(ULONG document, ULONG page, ULONG image, int& width, int& height, int& bitsPerPixel);
  BOOL UpdateImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  BOOL UpdateImageInfo(ULONG document, ULONG page, ULONG image, QVBDEIMAGEINFO& info);

  BOOL CreatePreviewImageDirect(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  BOOL CreatePreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source, CQVBitmapHandle& result);
  BOOL CreatePreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source);
  BOOL CreatePreviewImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size, CQVBitmapHandle& result);
  BOOL CreatePreviewImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size);
  BOOL LoadPreviewImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  BOOL DiscardPreviewImage(ULONG document, ULONG page, ULONG image);
  BOOL CreateThumbImageDirect(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  BOOL CreateThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source, CQVBitmapHandle& result);
  BOOL CreateThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& source);
  BOOL CreateThumbImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size, CQVBitmapHandle& result);
  BOOL CreateThumbImageFromJpeg(ULONG document, ULONG page, ULONG image, const void* data, ULONG size);
  BOOL LoadThumbImage(ULONG document, ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  BOOL DiscardThumbImage(ULONG document, ULONG page, ULONG image);

  // Remarks are short texts: a remark file of more than kMostRemarkBytes bytes (also a sparse
  // one), a link, a pipe or a folder at its name is refused unread, and a longer text is not
  // stored. A blank text removes the remark.
  static constexpr ULONGLONG kMostRemarkBytes = 1u << 20;
  BOOL SetImageRemarks(LPCWSTR text, ULONG document, ULONG page, ULONG image);
  BOOL GetImageRemarks(CString& text, ULONG document, ULONG page, ULONG image);

protected:
  // Path pieces: parent with a final separator + trimmed name (FALSE when either is empty).
  static BOOL MakeDir(CString& out, LPCWSTR parent, LPCWSTR name);
  static BOOL MakeDir(CString& out, LPCWSTR parent, ULONG id);
  // The IDs of the ID-named sub-folders / of the images of a folder, sorted.
  static BOOL GetListFromFolders(LPCWSTR parent, CQVBDEIDList& list);
  static BOOL GetListFromImages(LPCWSTR parent, CQVBDEIDList& list);
  static BOOL GetRangeFromFolders(LPCWSTR parent, ULONG& low, ULONG& high);
  static BOOL GetRangeFromImages(LPCWSTR parent, ULONG& low, ULONG& high);
  static BOOL SaveIndexData(LPCWSTR path, CQVBDEIndexItemList& list);
  static BOOL LoadIndexData(LPCWSTR path, CQVBDEIndexItemList& list);

  // Entries of a store folder: parent folders are the batch folder or a document folder (for
  // folders) or a page folder (for images), with or without a final separator; names are the
  // eight digits of an ID, trimmed. Each call is all or nothing under the batch's lock, like the
  // public operations built on them. A create or a move refuses a target that exists; deleting
  // what is not there succeeds.
  static BOOL CreateFolder(LPCWSTR parent, LPCWSTR name);
  static BOOL DeleteFolder(LPCWSTR parent, LPCWSTR name);
  static BOOL MoveFolder(LPCWSTR srcParent, LPCWSTR srcName, LPCWSTR dstParent, LPCWSTR dstName);
  static BOOL CreateImage(LPCWSTR parent, LPCWSTR name);
  static BOOL DeleteImage(LPCWSTR parent, LPCWSTR name);
  static BOOL MoveImage(LPCWSTR srcParent, LPCWSTR srcName, LPCWSTR dstParent, LPCWSTR dstName);
  // Renumbering in one parent or between two, as InsertDocument, RemoveDocument and MoveDocument
  // describe; a null dstName moves to the first place.
  static BOOL InsertFolder(LPCWSTR parent, LPCWSTR name);
  static BOOL InsertImage(LPCWSTR parent, LPCWSTR name);
  static BOOL RemoveFolder(LPCWSTR parent, LPCWSTR name);
  static BOOL RemoveImage(LPCWSTR parent, LPCWSTR name);
  static BOOL MoveFolderEx(LPCWSTR srcParent, LPCWSTR srcName, LPCWSTR dstParent, LPCWSTR dstName);
  static BOOL MoveImageEx(LPCWSTR srcParent, LPCWSTR srcName, LPCWSTR dstParent, LPCWSTR dstName);

private:
  // Opens the job root folder and the active batch beneath it for one call.
  BOOL HoldBatch(CQVBDEBatchFolder& held);
  // Whether nothing stands at the batch's name in the job root: such a batch holds no documents.
  BOOL IsMissingBatch();
  // The folder that holds what stands at `path` (a path below the batch folder), opened beneath
  // the batch folder that the running call holds (or that is opened for this one) without
  // following a link, and the path's last name. FALSE when a folder on the way, the batch folder
  // included, is a link, of another kind or missing (errno says which).
  BOOL OpenInBatch(const CString& path, beneath::Descriptor& folder, std::string& name);
  // Opens the info file at the path (one of the store's, below the batch folder) beneath the
  // batch folder; FALSE when a folder on the way is a link or no folder.
  BOOL ConnectInfoFile(CQVBDEInfoFormat& format, const CString& path);
  // Opens the file at the path (one of the store's, below the batch folder) for reading beneath
  // the batch folder: never through a link, never waiting, a plain file. FALSE when a folder on the
  // way or the file is a link, of another kind or missing.
  BOOL OpenFileInBatch(const CString& path, beneath::Descriptor& file);
  // An index file below the batch folder, read beneath the batch folder.
  BOOL LoadIndexDataInBatch(const CString& path, CQVBDEIndexItemList& list);
  // Runs `work` (given the batch folder's path as the caller spells it, and its intent record,
  // which holds the batch folder open) under the batch's lock, after finishing or undoing what an
  // interrupted change left.
  BOOL WithBatch(const std::function<BOOL(const std::string&, CQVBDEJournal&)>& work);
  // The one way a call writes a file below the batch folder (an image's files, its remarks, index
  // data): it takes the batch's lock first (WithBatch), then opens the folder that holds `path`
  // beneath the batch folder it holds, never through a link, and gives `work` that folder and the
  // file's name in it. Of the path only its names are taken: nothing is opened before the lock,
  // so a call that waited while another station renumbered the batch acts where the path's IDs
  // point now, never in a page that moved on. FALSE when the folder cannot be reached.
  using FileWork = std::function<BOOL(int folder, const std::string& name)>;
  BOOL WithFolderOf(const CString& path, const FileWork& work);
  // With `reading`, a batch whose lock file this user may not make is read without the lock.
  static BOOL Locked(CQVBDEBatchFolder& held, const std::function<BOOL(CQVBDEJournal&)>& work, bool reading = false);
  // Runs a read of IDs under the batch's lock (see Locked for a store that may only be read).
  BOOL ReadBatch(const std::function<BOOL()>& read);
  // Runs a primitive's `work` in the batch its parent folders belong to, given them relative to
  // the batch folder ("", "<document>" or "<document>/<page>"; all on one level) and the batch
  // folder held open. Inside a store call that batch is the store's; otherwise it is found from
  // the first parent and locked for the call. FALSE when a parent lies outside the batch or is not
  // a folder of the kind the primitive works in.
  using Parents = std::vector<std::string>;
  using PrimitiveWork = std::function<BOOL(int batch, CQVBDEJournal& journal, const Parents& parents)>;
  static BOOL InBatch(std::initializer_list<LPCWSTR> parents, bool images, const PrimitiveWork& work);

  CQVBDEHelper m_helper;
};
#pragma GCC visibility pop
