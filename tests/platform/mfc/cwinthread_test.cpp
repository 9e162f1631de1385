// Worker threads: AfxBeginThread and CWinThread, with the object's lifetime rules.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "platform/mfc/afxwin.h"
#include "platform/win32/user/user_internal.h"

namespace {

struct WorkerRecord {
  std::promise<void> exited;  // the worker's thread is completely over (after the object's deletion)
  LPVOID param = nullptr;
  CWinThread* threadObject = nullptr;
  DWORD threadId = 0;
};

// Signals at thread exit, after everything the framework does when the worker function returns.
struct ThreadExitSignal {
  std::promise<void>* exited = nullptr;
  ~ThreadExitSignal() {
    if (exited) exited->set_value();
  }
};
thread_local ThreadExitSignal t_exitSignal;

UINT RecordingWorker(LPVOID param) {
  auto* record = static_cast<WorkerRecord*>(param);
  t_exitSignal.exited = &record->exited;
  record->param = param;
  record->threadObject = AfxGetThread();
  record->threadId = platform::user::CurrentThreadId();
  return 7;
}

// A thread object that reports its own destruction.
class ProbeThread : public CWinThread {
 public:
  ProbeThread(AFX_THREADPROC proc, LPVOID param, std::promise<void>* destroyed)
      : CWinThread(proc, param), m_destroyed(destroyed) {}
  ~ProbeThread() override { m_destroyed->set_value(); }

 private:
  std::promise<void>* m_destroyed;
};

TEST(AfxBeginThread, RunsTheFunctionOnItsOwnThreadWithTheParameter) {
  WorkerRecord record;
  std::future<void> exited = record.exited.get_future();
  CWinThread* thread = AfxBeginThread(RecordingWorker, &record);
  ASSERT_NE(thread, nullptr);
  exited.wait();
  EXPECT_EQ(record.param, &record);
  EXPECT_EQ(record.threadObject, thread);
  EXPECT_NE(record.threadId, platform::user::CurrentThreadId());
  // The thread object has deleted itself (LeakSanitizer reports it otherwise): only the pointer
  // value is compared above.
}

TEST(AfxBeginThread, AutoDeleteObjectIsDestroyedWhenTheThreadEnds) {
  WorkerRecord record;
  std::future<void> exited = record.exited.get_future();
  std::promise<void> destroyed;
  std::future<void> destroyedFuture = destroyed.get_future();
  auto thread = std::make_unique<ProbeThread>(RecordingWorker, &record, &destroyed);
  ASSERT_TRUE(thread->m_bAutoDelete);
  ProbeThread* const raw = thread.get();
  ASSERT_TRUE(thread->CreateThread());
  thread.release();  // owned by its thread from here on
  destroyedFuture.wait();
  exited.wait();
  EXPECT_EQ(record.threadObject, raw);
}

TEST(AfxBeginThread, SuspendedThreadWithoutAutoDeleteIsKeptForTheCaller) {
  WorkerRecord record;
  std::future<void> exited = record.exited.get_future();
  CWinThread* started = AfxBeginThread(RecordingWorker, &record, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(started, nullptr);
  std::unique_ptr<CWinThread> thread(started);
  thread->m_bAutoDelete = FALSE;
  EXPECT_NE(thread->m_hThread, nullptr);
  EXPECT_EQ(thread->ResumeThread(), 1u);
  exited.wait();
  // The thread is over and the object is still there (AddressSanitizer checks these reads).
  EXPECT_EQ(record.threadObject, thread.get());
  EXPECT_EQ(record.threadId, thread->m_nThreadID);
  EXPECT_EQ(thread->ResumeThread(), 0u);
}

TEST(AfxBeginThread, ObjectDestroyedBeforeResumeNeverRunsTheFunction) {
  WorkerRecord record;
  {
    std::unique_ptr<CWinThread> thread(
        AfxBeginThread(RecordingWorker, &record, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
  }
  EXPECT_EQ(record.threadObject, nullptr);
}

TEST(AfxBeginThread, NoFunctionNoThread) { EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr); }

}  // namespace
