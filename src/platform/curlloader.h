#pragma once
// The FTP library (libcurl), loaded when a transfer first needs it rather
// than with the program: it brings some thirty libraries of its own, and
// most runs never use FTP. Only the few calls the FTP client makes are
// looked up. The library is the system's libcurl.so.4; KRO_CURL_LIBRARY
// names another file (or a missing one, to see the error a user would).
#include <QString>

#include <curl/curl.h>

namespace kro::curl {

// The library's calls the program uses.
struct Api {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
};

// The file name looked for: KRO_CURL_LIBRARY when set, else libcurl.so.4.
QByteArray libraryName();

// The library, loaded and set up on first use (from any thread); null, with
// a message for the user in *error, when it cannot be loaded or lacks a
// call. A failed load is tried again next time.
const Api* api(QString* error);

} // namespace kro::curl
