#pragma once
// The decision behind the start with the C library's huge pages, in plain
// C++ without the toolkit, so that both the program and its small launcher
// (which starts the program with the setting before any library is loaded)
// take it the same way. See restartWithHugePages in platform.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kro::platform {

// Set in the environment of the start that carries the setting, so that a
// failed start or a library that ignores the tunable never loops.
inline constexpr const char* kHugePagesSetMarker = "KRO_HUGE_PAGES_SET";

// GLIBC_TUNABLES for the start with huge pages, from its current value
// (null: not set); empty when the current value already decides huge pages.
inline std::string tunablesWithHugePagesText(const char* current)
{
    const std::string now = current ? current : "";
    if (now.find("glibc.malloc.hugetlb") != std::string::npos)
        return {};
    const std::string hugePages = "glibc.malloc.hugetlb=1";
    return now.empty() ? hugePages : now + ':' + hugePages;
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
