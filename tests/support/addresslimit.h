#pragma once
// Tests that run a program short of memory on purpose: a limit of the
// address space (ulimit -v, as a batch system sets it), set in a child
// process. A sanitizer maps more address space than any such limit leaves,
// so those tests skip in a sanitized build (KRO_SANITIZED_BUILD).
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KRO_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KRO_SANITIZED_BUILD 1
#endif
#endif

namespace kro::test {

// The address space the process has mapped, in bytes (0: unknown).
rlim_t mappedBytes();

// Limits the address space of this process to what it has mapped and
// `room` bytes more. The worker pool's threads, each with the stack and the
// heap of its own that it maps, are started first, as in a program that
// has run a parallel loop before: the limit leaves the same room on any
// machine. False where no limit could be set.
bool limitAddressSpace(rlim_t room);

} // namespace kro::test
