/*
 * Holds three process-wide flags (verbose, debug and whether standard output belongs to a host) as
 * atomics, and maps message kinds to their prefixes. isMessageShown reads the verbose flag, and
 * printProgressWord reads the host flag to choose where it writes.
 */
#include "core/messages.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <iostream>

namespace kro {

namespace {
std::atomic<bool> g_verbose{false};
std::atomic<bool> g_debug{false};
std::atomic<bool> g_stdoutForHost{false};
}

QString messagePrefix(int type)
{
    // The int overload serves values outside the enum as well; those get an empty prefix, and the
    // ZEVOVE::TYPE overload forwards here.
    switch (type) {
    case ZEVOVE::INFO: return QStringLiteral("Info (verbose): ");
    case ZEVOVE::WARNING: return QStringLiteral("Warning (verbose): ");
    case ZEVOVE::ERROR: return QStringLiteral("Error: ");
    case ZEVOVE::CRITICAL: return QStringLiteral("Critical: ");
    case ZEVOVE::BUG: return QStringLiteral("Bug: ");
    default: return QString();
    }
}

QString messagePrefix(ZEVOVE::TYPE type) { return messagePrefix(static_cast<int>(type)); }

QString notEnoughMemoryText()
{
    return QCoreApplication::translate("CommandEdit", "Error: There is not enough memory to carry out the command.");
}

QString counted(long long n, const char* one, const char* many)
{
    // counted(1, "row", "rows") gives "1 row"; 0 and 2 take the plural word.
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

bool isVerbose() { return g_verbose.load(std::memory_order_relaxed); }

void setVerbose(bool on) { g_verbose.store(on, std::memory_order_relaxed); }

bool isDebugMode() { return g_debug.load(std::memory_order_relaxed); }

void setDebugMode(bool on) { g_debug.store(on, std::memory_order_relaxed); }

bool isMessageShown(ZEVOVE::TYPE type)
{
    // ERROR, CRITICAL, BUG and any other value are always shown.
    if (type == ZEVOVE::INFO || type == ZEVOVE::WARNING)
        return isVerbose();
    return true;
}

// Unlike the verbose and debug flags, this flag uses the default sequentially consistent order.
bool isStandardOutputForHost() { return g_stdoutForHost.load(); }

void setStandardOutputForHost(bool on) { g_stdoutForHost.store(on); }

void printProgressWord(const char* text)
{
    if (isStandardOutputForHost())
        std::fputs(text, stderr);
    else
        std::cout << text;
}

} // namespace kro
