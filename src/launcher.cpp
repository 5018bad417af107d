// The `kro` command: starts the program (kro-program, next to it) in its
// own process, with the C library's huge pages for large buffers set up
// first, so the program need not start itself a second time for them and
// its libraries are loaded once. It uses only the C library: it starts in
// a few milliseconds.
#include "platform/hugepagestart.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int, char** argv)
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        std::fprintf(stderr, "kro: cannot find where the program lies: %s\n", std::strerror(errno));
        return 127;
    }
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    static const char kProgram[] = "kro-program";
    if (!slash || std::size_t(slash + 1 - path) + sizeof kProgram > sizeof path)
        return 127;
    std::memcpy(slash + 1, kProgram, sizeof kProgram);
    kro::platform::prepareHugePageStart();
    ::execv(path, argv);
    std::fprintf(stderr, "kro: cannot start %s: %s\n", path, std::strerror(errno));
    return 127;
}
