#pragma once
// Counts the heap allocations of the whole program, for the checks that a path allocates
// nothing. Include it in exactly one file of a program: without a sanitizer it replaces the
// global operator new (malloc itself is not seen then); under AddressSanitizer or
// ThreadSanitizer it counts every malloc and operator new through the sanitizer's hook.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREL_HEAP_COUNT_HOOK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVREL_HEAP_COUNT_HOOK 1
#endif
#endif

namespace tavrel::testing {
inline std::atomic<long long> heapAllocations{0};
// The calling thread's share, for a check while other threads allocate as they please.
inline thread_local long long threadHeapAllocations = 0;
}  // namespace tavrel::testing

#ifdef TAVREL_HEAP_COUNT_HOOK
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace tavrel::testing {
inline void CountHeapAllocation(const volatile void*, std::size_t) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  ++threadHeapAllocations;
}
inline void IgnoreHeapFree(const volatile void*) {}
// Installed before main, so every allocation after it is seen.
inline const int heapCountInstalled = __sanitizer_install_malloc_and_free_hooks(CountHeapAllocation, IgnoreHeapFree);
}  // namespace tavrel::testing
#else
// GCC takes free() inside a replaced operator delete for a mismatch with new; it is the pair
// of the malloc() in operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  tavrel::testing::heapAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tavrel::testing::threadHeapAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  tavrel::testing::heapAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tavrel::testing::threadHeapAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
