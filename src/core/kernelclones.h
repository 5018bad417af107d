#pragma once
// Hot loops built once per processor kind, chosen when the program starts.
// The loops marked KRO_KERNEL_CLONES are built once for baseline processors,
// once for AVX2 and, with GCC, once for x86-64-v4 (512-bit registers), all
// without fused multiply-add: the values stay those of the baseline build;
// the helpers they call are inlined into each build.
// Under a sanitizer there is one build: the clones are chosen by an ifunc
// resolver that runs before the sanitizer's runtime is set up (a
// ThreadSanitizer build crashes there before main).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KRO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(undefined_behavior_sanitizer)
#define KRO_SANITIZED 1
#endif
#endif
#if defined(KRO_SANITIZED)
#define KRO_KERNEL_CLONES
#elif defined(__x86_64__) && !defined(__clang__)
#define KRO_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#elif defined(__x86_64__) && __clang_major__ >= 14
#define KRO_KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KRO_KERNEL_CLONES
#endif
// Loops whose only fused multiply-adds are written out (std::fma, exact in
// every build, double-double arithmetic): built once for baseline
// processors, where std::fma is a call, and once each for x86-64-v3 and
// x86-64-v4, where it is one instruction, with the values of the baseline
// build.
#if defined(KRO_SANITIZED)
#define KRO_FMA_KERNEL_CLONES
#elif defined(__x86_64__) && !defined(__clang__)
#define KRO_FMA_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#elif defined(__x86_64__) && __clang_major__ >= 14
#define KRO_FMA_KERNEL_CLONES __attribute__((target_clones("fma", "default")))
#else
#define KRO_FMA_KERNEL_CLONES
#endif
// The helpers such a loop calls: inlined into each build.
#define KRO_INLINE [[gnu::always_inline]] inline
