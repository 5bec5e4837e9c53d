/*
 * Runs each stage's worker loop and the reorderer's holding buffer. OnProcess takes a snapshot of
 * the wiring, each part under its own lock, and passes it to an OnProcessTasks overload. The queue
 * loop pops tasks and runs OnProcessTask for each inside a catch-all that counts failures.
 * ForwardTask pushes a task into every output slot that is set. The reorderer keeps early tasks in
 * a multiset ordered by sequence, under m_csBuffer, and releases them once the number due reaches
 * them.
 */
#include "batchstore/pipeline/CQVGTMOperator.h"

#include "platform/core/CException.h"
#include "platform/core/sysinfo.h"

IMPLEMENT_DYNAMIC(CQVGTMOperator, CDPXThread)
IMPLEMENT_DYNAMIC(CQVGTMForwarder, CQVGTMOperator)
IMPLEMENT_DYNAMIC(CQVGTMReorderer, CQVGTMOperator)
IMPLEMENT_DYNCREATE(__CQVGTMReorderBufferItem, CObject)

CQVGTMOperator::~CQVGTMOperator() { StopAndWait(); }

// Returns only after WaitForExit has answered TRUE, however many waits that takes.
void CQVGTMOperator::StopAndWait() {
  RequestStop(TRUE);
  // A worker that overran the stop wait still runs on this object: wait for it.
  while (!WaitForExit()) {
  }
}

void CQVGTMOperator::SetTaskPieceList(CQVGTMPieceList* list) {
  CSingleLock lock(&m_csList, TRUE);
  m_pTaskPieceList = list;
}

void CQVGTMOperator::SetInTaskQueue(CQVGTMQueue* queue) {
  CSingleLock lock(&m_csIn, TRUE);
  m_pInTaskQueue = queue;
}

void CQVGTMOperator::SetOutTaskQueue(int index, CQVGTMQueue* queue) {
  if (index < 0 || index >= g_nOutTaskQueueCount) return;
  CSingleLock lock(&m_csOut, TRUE);
  m_pOutTaskQueues[index] = queue;
}

void CQVGTMOperator::CopyOutTaskQueues(CQVGTMQueue** outs) {
  CSingleLock lock(&m_csOut, TRUE);
  for (int i = 0; i < g_nOutTaskQueueCount; ++i) outs[i] = m_pOutTaskQueues[i];
}

void CQVGTMOperator::OnProcess() {
  CQVGTMPieceList* list = nullptr;
  CQVGTMQueue* in = nullptr;
  // Zeroed, so slots that CopyOutTaskQueues leaves unset read as null and ForwardTask skips them.
  CQVGTMQueue* outs[g_nOutTaskQueueCount] {};
  {
    CSingleLock lock(&m_csList, TRUE);
    list = m_pTaskPieceList;
  }
  {
    CSingleLock lock(&m_csIn, TRUE);
    in = m_pInTaskQueue;
  }
  CopyOutTaskQueues(outs);
  // A stage with an input queue runs the popping loop; otherwise the source overload makes the
  // tasks itself.
  if (in) OnProcessTasks(in, list, outs);
  else OnProcessTasks(list, outs);
}

void CQVGTMOperator::OnProcessTasks(CQVGTMPieceList*, CQVGTMQueue**) {}

void CQVGTMOperator::OnProcessTasks(CQVGTMQueue* in, CQVGTMPieceList* list, CQVGTMQueue** outs) {
  do {
    uint64_t key = 0;
    CQVGTMPieceList* taskList = nullptr;
    if (!in->PopTask(key, taskList)) {
      // The continue still reaches the while test, so an idle stage sees a stop request within
      // about 1 ms.
      Sleep(1);
      continue;
    }
    // The task's own list wins over the stage's default list.
    CQVGTMPieceList* target = taskList ? taskList : list;
    // With neither list the task is dropped, and it is not counted as failed.
    if (!target) continue;
    // An exception must not leave the worker: it would end the process with every page in it.
    try {
      OnProcessTask(key, target, outs);
    } catch (CException* error) {
      error->Delete();
      ++m_nFailedTasks;
      OnTaskFailed(key, target);
    } catch (...) {
      ++m_nFailedTasks;
      OnTaskFailed(key, target);
    }
  } while (!IsStopRequested());
}

void CQVGTMOperator::OnProcessTask(uint64_t, CQVGTMPieceList*, CQVGTMQueue**) {}

void CQVGTMOperator::OnTaskFailed(uint64_t, CQVGTMPieceList*) {}

// A null array is ignored.
void CQVGTMOperator::ForwardTask(CQVGTMQueue** outs, uint64_t key, CQVGTMPieceList* list) {
  if (!outs) return;
  for (int i = 0; i < g_nOutTaskQueueCount; ++i)
    if (outs[i]) outs[i]->PushTask(key, list);
}

CQVGTMForwarder::~CQVGTMForwarder() {
  // A running worker would otherwise meet the base's empty handler and drop the task it holds.
  StopAndWait();
}

void CQVGTMForwarder::OnProcessTask(uint64_t key, CQVGTMPieceList* list, CQVGTMQueue** outs) {
  ForwardTask(outs, key, list);
}

CQVGTMReorderer::~CQVGTMReorderer() {
  // The worker uses the buffer, which goes before the base's destructor runs.
  StopAndWait();
}

int CQVGTMReorderer::GetTaskCountInBuffer() {
  CSingleLock lock(&m_csBuffer, TRUE);
  return static_cast<int>(m_buffer.size());
}

void CQVGTMReorderer::FlushBuffer() {
  CQVGTMQueue* outs[g_nOutTaskQueueCount] {};
  CopyOutTaskQueues(outs);
  ForwardBuffer(outs);
}

void CQVGTMReorderer::ResetBuffer() {
  CSingleLock lock(&m_csBuffer, TRUE);
  m_buffer.clear();
  SetDesiredTask(0);
}

void CQVGTMReorderer::ForwardBuffer(CQVGTMQueue** outs) {
  CSingleLock lock(&m_csBuffer, TRUE);
  uint64_t key = 0;
  CQVGTMPieceList* list = nullptr;
  while (PopTask(key, list)) ForwardTask(outs, key, list);
}

BOOL CQVGTMReorderer::GetDesiredTask(uint64_t& sequence) {
  CSingleLock lock(&m_csBuffer, TRUE);
  sequence = m_nDesired;
  return TRUE;
}

BOOL CQVGTMReorderer::SetDesiredTask(uint64_t sequence) {
  CSingleLock lock(&m_csBuffer, TRUE);
  m_nDesired = sequence;
  return TRUE;
}

// The item is made before the lock is taken; if the insert throws, the unique_ptr frees the item
// and nothing is held.
BOOL CQVGTMReorderer::PushTask(uint64_t sequence, uint64_t key, CQVGTMPieceList* list) {
  std::unique_ptr<__CQVGTMReorderBufferItem> item(
    static_cast<__CQVGTMReorderBufferItem*>(RUNTIME_CLASS(__CQVGTMReorderBufferItem)->CreateObject()));
  if (!item) return FALSE;
  item->m_nSequence = sequence;
  item->m_nKey = key;
  item->m_pList = list;
  CSingleLock lock(&m_csBuffer, TRUE);
  try {
    m_buffer.insert(std::move(item));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CQVGTMReorderer::GetTopTask(uint64_t& sequence) {
  CSingleLock lock(&m_csBuffer, TRUE);
  if (m_buffer.empty()) return FALSE;
  sequence = (*m_buffer.begin())->m_nSequence;
  return TRUE;
}

// begin() is the lowest sequence, and among equal numbers the earliest held, because the multiset
// places equal items in order of insertion.
BOOL CQVGTMReorderer::PopTask(uint64_t& key, CQVGTMPieceList*& list) {
  CSingleLock lock(&m_csBuffer, TRUE);
  if (m_buffer.empty()) return FALSE;
  const auto head = m_buffer.begin();
  key = (*head)->m_nKey;
  list = (*head)->m_pList;
  m_buffer.erase(head);
  return TRUE;
}

void CQVGTMReorderer::OnProcessTask(uint64_t key, CQVGTMPieceList* list, CQVGTMQueue** outs) {
  // A key that its list does not resolve is dropped silently.
  CQVGTMPiece* piece = list->Get(key);
  if (!piece) return;
  const uint64_t sequence = piece->m_nSequence;
  // Held for the whole task. The helpers below take m_csBuffer again on this same thread.
  CSingleLock lock(&m_csBuffer, TRUE);
  uint64_t desired = 0;
  GetDesiredTask(desired);
  // Example with 3 due: piece 5 is held. Piece 3 then passes and makes 4 due; the top held number,
  // 5, is above 4, so it stays.
  if (sequence > desired) {
    // A task that cannot be held must not be lost, nor overtake those held before it.
    if (!PushTask(sequence, key, list)) {
      // The held tasks go out first, so that this later task does not overtake them.
      ForwardBuffer(outs);
      ForwardTask(outs, key, list);
    }
    return;
  }
  ForwardTask(outs, key, list);
  // A late number below the one due passes without changing it.
  if (sequence == desired) SetDesiredTask(++desired);
  uint64_t top = 0;
  // Continuing the example: piece 4 passes and makes 5 due, then held 5 is popped, forwarded and
  // makes 6 due.
  while (GetTopTask(top) && top <= desired) {
    uint64_t heldKey = 0;
    CQVGTMPieceList* heldList = nullptr;
    PopTask(heldKey, heldList);
    ForwardTask(outs, heldKey, heldList);
    // A held number below the one due is forwarded without moving it.
    if (top == desired) SetDesiredTask(++desired);
  }
}
