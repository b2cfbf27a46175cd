/*
 * Replaces the global operator new and the matching deletes with malloc and free. While a watch is
 * on, each request raises g_largest to its size if larger. The compare-exchange loop makes sure
 * concurrent threads never lower it.
 */
#include "tests/platform/largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

} // namespace

void* operator new(std::size_t size) {
    if (g_watching) {
        std::size_t seen = g_largest;
        while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace sr_test {

void StartAllocationWatch() {
    g_largest = 0;
    g_watching = true;
}

std::size_t StopAllocationWatch() {
    g_watching = false;
    return g_largest;
}

} // namespace sr_test
