/*
 * Loads the link-device module with dlopen and asks its kro_link_devices entry point for the
 * LinkDevices object. linkDevices() does this once per process, looking next to the program first,
 * and keeps both the result and any failure text for every later caller.
 */
#include "platform/linkdevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace kro::platform {

namespace {
constexpr char kModuleName[] = "libkro_linkdevices.so";
} // namespace

LinkDevices* openLinkDevices(const QString& path, QString* why)
{
    // The module stays loaded to the end: the devices it made live on.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // On failure dlerror() supplies the loader's own reason, such as a missing file or an
    // unresolved symbol.
    if (!handle) {
        if (why)
            *why = QCoreApplication::translate("LinkDevices", "The link devices (%1) cannot be loaded: %2")
                       .arg(path, QString::fromLocal8Bit(::dlerror()));
        return nullptr;
    }
    // A module without the entry point, or an entry point that returns null, counts as a failure;
    // the handle is never closed either way.
    auto* entry = reinterpret_cast<LinkDevices* (*)()>(::dlsym(handle, "kro_link_devices"));
    LinkDevices* devices = entry ? entry() : nullptr;
    if (!devices && why)
        *why = QCoreApplication::translate("LinkDevices", "The link devices (%1) cannot be loaded: %2")
                   .arg(path, QStringLiteral("no devices in the module"));
    return devices;
}

LinkDevices* linkDevices(QString* why)
{
    static std::once_flag once;
    static LinkDevices* devices = nullptr;
    static QString failure;
    // call_once makes concurrent first callers wait for one load; a failure is kept and handed out
    // again without retrying.
    std::call_once(once, [] {
        // Next to the program, else where the build put it.
        QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kModuleName));
#ifdef KRO_LINKDEVICES_MODULE
        // The build-time path is tried only when no module sits next to the program.
        if (!QFileInfo::exists(path))
            path = QStringLiteral(KRO_LINKDEVICES_MODULE);
#endif
        devices = openLinkDevices(path, &failure);
    });
    if (!devices && why)
        *why = failure;
    return devices;
}

} // namespace kro::platform
