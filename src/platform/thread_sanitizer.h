#pragma once
// Marks for ThreadSanitizer where Qt hands work from one thread to another.
//
// Qt's own locks (QMutex, QSemaphore, the posted-event queue, the end of a
// QThread) are futex based inside the uninstrumented Qt libraries, so a
// ThreadSanitizer build cannot see that a blocking or queued hand-off orders
// the two sides. The hand-offs of this program mark themselves instead:
// QM_HANDOFF_RELEASE(key) on the giving side just before it hands over,
// QM_HANDOFF_ACQUIRE(key) on the taking side just after it has taken over,
// with the same key address. Both are empty outside ThreadSanitizer builds.
//
// The marks order only the two sides of one hand-off; they are never a
// substitute for a lock around data that two threads use at the same time.

#if defined(__SANITIZE_THREAD__)
#define QM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_THREAD_SANITIZER 1
#endif
#endif

#if defined(QM_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
// Part of the sanitizer's run-time, not declared by every compiler's header.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#define QM_HANDOFF_RELEASE(key) __tsan_release(const_cast<void*>(static_cast<const volatile void*>(key)))
#define QM_HANDOFF_ACQUIRE(key) __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(key)))
#define QM_QT_BOOKKEEPING_BEGIN() __tsan_ignore_thread_begin()
#define QM_QT_BOOKKEEPING_END() __tsan_ignore_thread_end()
#else
#define QM_HANDOFF_RELEASE(key) ((void)0)
#define QM_HANDOFF_ACQUIRE(key) ((void)0)
#define QM_QT_BOOKKEEPING_BEGIN() ((void)0)
#define QM_QT_BOOKKEEPING_END() ((void)0)
#endif

// Around one call into Qt that only updates Qt's own bookkeeping under a Qt
// lock (the posted-event queue of the receiving thread): the memory effects
// of the call (the queue's allocations, moves and frees) are not recorded,
// while locks and the hand-off marks around it still order the threads.
// Only for a call that runs none of our code and touches none of our data
// beyond what a hand-off mark covers.

// Put at the top of a thread's run(): when run() returns, by whichever path,
// it marks the end of the thread's work, so that a thread that waited for it
// (QThread::wait, or the deferred deletion after finished) and then marks
// QM_HANDOFF_ACQUIRE(thread) sees everything the thread did.
struct QmThreadEndMark {
    const void* key;
    ~QmThreadEndMark() { QM_HANDOFF_RELEASE(key); }
};
#define QM_MARK_THREAD_END(thread) QmThreadEndMark qmThreadEndMark_{thread}
