#pragma once
// The decision behind the start with the C library's huge pages, in plain
// C++ without the toolkit, so that both the program and its small launcher
// (which starts the program with the setting before any library is loaded)
// take it the same way. See restartWithHugePages in platform.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace kro::platform {

// Set in the environment of the start that carries the setting, so that a
// failed start or a library that ignores the tunable never loops.
inline constexpr const char* kHugePagesSetMarker = "KRO_HUGE_PAGES_SET";

// How the heap is kept. It grows by at least 8 MiB at a time
// (glibc.malloc.top_pad): the C library advises huge pages only for a
// growth of a huge page or more, and by its usual 128 KiB steps the
// thousands of small allocations of a start would each first touch a 4 KiB
// page, a page fault apiece, which on a virtual machine is a good part of
// the time to the first window. In steps of 8 MiB they touch a few huge
// pages instead (a start makes about 40 % fewer page faults for some 15 MB
// more resident memory). Setting the step stops the library from moving
// its threshold for mapping blocks of their own by itself, which it raises
// up to 32 MiB as large blocks are freed, trimming the heap above twice
// that: both are set to where that ends, so blocks of a few MiB (a
// correlation's buffers) are still taken again from the heap rather than
// mapped and faulted in anew each time.
inline constexpr const char* kHeapSettings =
    "glibc.malloc.top_pad=8388608:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864";

// GLIBC_TUNABLES for the start with huge pages, from its current value
// (null: not set); empty when the current value already decides huge pages.
// The heap settings are added unless the current value sets any of them.
inline std::string tunablesWithHugePagesText(const char* current)
{
    const std::string now = current ? current : "";
    if (now.find("glibc.malloc.hugetlb") != std::string::npos)
        return {};
    std::string added = "glibc.malloc.hugetlb=1";
    bool ownHeapSettings = false;
    for (const char* name : {"glibc.malloc.top_pad", "glibc.malloc.mmap_threshold", "glibc.malloc.trim_threshold"})
        ownHeapSettings = ownHeapSettings || now.find(name) != std::string::npos;
    if (!ownHeapSettings)
        added = added + ':' + kHeapSettings;
    return now.empty() ? added : now + ':' + added;
}

// Sets the environment for a start with huge pages: true when it did, false
// when this already is such a start, the kernel offers no huge pages or the
// user's GLIBC_TUNABLES decides.
inline bool prepareHugePageStart()
{
    if (std::getenv(kHugePagesSetMarker))
        return false;
    std::FILE* modes = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!modes)
        return false;
    char text[128] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, modes);
    std::fclose(modes);
    if (n == 0 || std::strstr(text, "[never]"))
        return false;
    const std::string tunables = tunablesWithHugePagesText(std::getenv("GLIBC_TUNABLES"));
    if (tunables.empty())
        return false;
    ::setenv(kHugePagesSetMarker, "1", 1);
    ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    return true;
}

} // namespace kro::platform
