#pragma once
// A descriptor closed when it leaves scope, unless released.
#include <unistd.h>
#include <utility>

namespace platform {

class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    FdGuard(FdGuard&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ~FdGuard()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    FdGuard& operator=(FdGuard&&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace platform
