#pragma once
// Big buffers filled in large pages where the system gives them on request:
// a buffer of many megabytes then costs a few page faults instead of one
// for every 4 KiB, which is most of the time spent on a big file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>

namespace engine::detail {

inline void AdviseLargePages(const void* data, std::size_t size)
{
    constexpr std::size_t kLarge = std::size_t{2} << 20;
    if (size < 2 * kLarge)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const auto start = (first + kLarge - 1) & ~(kLarge - 1);
    const auto stop = (first + size) & ~(kLarge - 1);
    if (stop > start)
        ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
}

// reserve() for a buffer that is about to be filled.
inline void ReserveLarge(std::string& buffer, std::size_t size)
{
    const bool fresh = buffer.capacity() < size;
    buffer.reserve(size);
    if (fresh)
        AdviseLargePages(buffer.data(), buffer.capacity());
}

} // namespace engine::detail
