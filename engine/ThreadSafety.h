#pragma once
// Clang's thread-safety annotations, and a mutex and a lock that carry
// them: state that a lock guards says so (GUARDED_BY), a function that
// expects the lock held says so (REQUIRES), and clang builds check both
// (-Wthread-safety) in place of "with mutex_ held" comments. Other
// compilers see plain std::mutex behaviour.
//
// A wait on a condition names its predicate's lock: `cv.wait(lock, [&]()
// REQUIRES(mutex_) { ... })`; std::condition_variable_any waits on a Lock
// as on any lock, also with a std::stop_token.
#include <mutex>

#if defined(__clang__)
#define VERDALO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VERDALO_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VERDALO_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VERDALO_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VERDALO_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) VERDALO_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) VERDALO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VERDALO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VERDALO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) VERDALO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace engine {

class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds a Mutex from its making to its end; Unlock and Lock let it go and
// take it again in between (a wait does so too).
class SCOPED_CAPABILITY Lock {
public:
    explicit Lock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~Lock() RELEASE()
    {
        if (held_)
            mutex_.unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // For the waits of std::condition_variable_any.
    void lock() ACQUIRE()
    {
        mutex_.lock();
        held_ = true;
    }
    void unlock() RELEASE()
    {
        held_ = false;
        mutex_.unlock();
    }

private:
    Mutex& mutex_;
    bool held_ = true;
};

} // namespace engine
