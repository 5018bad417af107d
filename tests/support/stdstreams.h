#pragma once
// What a piece of code writes to the process's standard output and standard
// error, caught at the descriptors (so that C stdio, C++ streams and other
// threads are all seen).
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include <unistd.h>

namespace kro::test {

// Runs f with descriptors 1 and 2 on temporary files; gives what reached
// each, in that order.
inline std::pair<std::string, std::string> writtenToStandardStreams(const std::function<void()>& f)
{
    auto capture = [](int fd, FILE*& file) {
        file = std::tmpfile();
        const int saved = ::dup(fd);
        ::dup2(::fileno(file), fd);
        return saved;
    };
    auto contents = [](FILE* file) {
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += char(c);
        std::fclose(file);
        return text;
    };
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    FILE *out = nullptr, *err = nullptr;
    const int savedOut = capture(1, out), savedErr = capture(2, err);
    f();
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    return {contents(out), contents(err)};
}

} // namespace kro::test
