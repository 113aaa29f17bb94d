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

// ReserveLarge() for a buffer that is about to be filled with `size` bytes
// from its start, whose pages are also mapped at once. Memory the
// allocator has just taken from the system is mapped page by page as it is
// first written, and where the system runs in a virtual machine that
// shadows its page tables, each such first write costs ten times or more
// what mapping the same page costs in one call for many. Only the bytes to
// be filled are mapped, so the memory used is what the filling would use.
inline void ReserveToFill(std::string& buffer, std::size_t size)
{
    ReserveLarge(buffer, size);
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kWorthACall = 8 * kPage; // a smaller buffer is most often memory used before
    if (size < kWorthACall)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(buffer.data());
    const auto start = first & ~(kPage - 1);
    const auto stop = (first + size + kPage - 1) & ~(kPage - 1);
    // A system without the call refuses it, and the pages are mapped as
    // they are written, as before. The contents are not changed.
    ::madvise(reinterpret_cast<void*>(start), stop - start, MADV_POPULATE_WRITE);
#endif
}

} // namespace engine::detail
