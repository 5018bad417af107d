#include "platform/curlloader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <string>

#include <dlfcn.h>

namespace kro::curl {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("FtpTransfer", text); }

struct Loaded {
    QMutex lock;
    // One entry per file name that loaded; entries are never removed, so
    // the pointers handed out stay valid.
    std::map<std::string, Api> byName;
};

Loaded& loaded()
{
    static Loaded l;
    return l;
}

template <typename F>
bool lookUp(void* handle, const char* name, F& to, QString* missing)
{
    to = reinterpret_cast<F>(::dlsym(handle, name));
    if (!to && missing->isEmpty())
        *missing = QString::fromLatin1(name);
    return to != nullptr;
}

} // namespace

QByteArray libraryName()
{
    const QByteArray chosen = qgetenv("KRO_CURL_LIBRARY");
    return chosen.isEmpty() ? QByteArrayLiteral("libcurl.so.4") : chosen;
}

const Api* api(QString* error)
{
    const QByteArray name = libraryName();
    Loaded& l = loaded();
    const QMutexLocker locked(&l.lock);
    const auto found = l.byName.find(name.toStdString());
    if (found != l.byName.end())
        return &found->second;

    // The library and its own libraries are resolved now, once, rather than
    // call by call on the transfer threads.
    void* handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        if (error)
            *error = tr("FTP needs the library %1 (Debian package libcurl4), which could not be loaded: %2")
                         .arg(QString::fromLocal8Bit(name), QString::fromLocal8Bit(why ? why : "unknown reason"));
        return nullptr;
    }
    Api a{};
    CURLcode (*globalInit)(long) = nullptr;
    QString missing;
    lookUp(handle, "curl_global_init", globalInit, &missing);
    lookUp(handle, "curl_easy_init", a.easy_init, &missing);
    lookUp(handle, "curl_easy_setopt", a.easy_setopt, &missing);
    lookUp(handle, "curl_easy_perform", a.easy_perform, &missing);
    lookUp(handle, "curl_easy_getinfo", a.easy_getinfo, &missing);
    lookUp(handle, "curl_easy_cleanup", a.easy_cleanup, &missing);
    lookUp(handle, "curl_easy_strerror", a.easy_strerror, &missing);
    if (!missing.isEmpty()) {
        ::dlclose(handle);
        if (error)
            *error = tr("FTP needs the library %1, but the file loaded under that name has no %2.")
                         .arg(QString::fromLocal8Bit(name), missing);
        return nullptr;
    }
    // The global set-up runs before any transfer of this library starts:
    // every transfer passes through here first, under the lock.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        if (error)
            *error = tr("FTP needs the library %1, which could not be set up.").arg(QString::fromLocal8Bit(name));
        return nullptr;
    }
    return &l.byName.emplace(name.toStdString(), a).first->second;
}

} // namespace kro::curl
