#include "core/linecolors.h"

#include "core/exceptions.h"
#include "core/filenames.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/stringutils.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <sys/stat.h>

namespace {

std::vector<Rgb>& list()
{
    static std::vector<Rgb> colors;
    return colors;
}

// One line of the file: an optional two-character prefix ("0x"), then
// hexadecimal digits of which the last six count. False for a line that is
// not a colour.
bool parseColorLine(std::string line, quint32& color)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return false;
    std::size_t start = 0;
    if (line.size() >= 3 && (line[1] == 'x' || line[1] == 'X'))
        start = 2;
    quint32 accumulator = 0;
    try {
        for (std::size_t i = start; i < line.size(); ++i)
            accumulator = (accumulator << 4) | static_cast<quint32>(SCUtilities::hexDigitValue(line[i]));
    } catch (const SCUtilities::scexception&) {
        return false;
    }
    color = accumulator & 0xFFFFFFu;
    return true;
}

void writeDefaults(const std::string& path)
{
    // Whole or not at all: a file cut off by a full disk would be read
    // next time as a shorter palette. The defaults are used all the same.
    QByteArray text;
    char line[16];
    for (Rgb c : defaultLineColors()) {
        std::snprintf(line, sizeof line, "0x%06x\n", static_cast<unsigned>(c.rgb()));
        text += line;
    }
    kro::writeFileReplacing(QString::fromStdString(path), text);
}

} // namespace

const std::vector<Rgb>& defaultLineColors()
{
    static const std::vector<Rgb> colors = {0x0000FFu, 0xFF0000u, 0x00D200u, 0x800080u,
                                            0x00D2D2u, 0xFF00FFu, 0x353550u, 0x808000u};
    return colors;
}

const std::vector<Rgb>& lineColors() { return list(); }

QString loadLineColorsFrom(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    std::vector<Rgb> colors;
    QString notice;
    QFile file;
    // Only a regular file is read: a FIFO would make the start wait for a
    // writer, a device may never end.
    const QString kind = kro::notRegularFileKind(name);
    // (The file is only read: one this user may not write is no problem.)
    const kro::OwnFileUse use = kro::ownFileUse(name);
    struct stat st {};
    if (!kind.isEmpty()) {
        notice = QCoreApplication::translate("LineColors", "Warning: The line colours file\n%1\nis %2, not a file "
                                                           "of colours. It is left as it is; the curves take the "
                                                           "default colours.")
                     .arg(name, kind);
    } else if (!use.reached || !use.readable) {
        notice = QCoreApplication::translate("LineColors", "Warning: The line colours file\n%1\n%2. It is left as "
                                                           "it is; the curves take the default colours.")
                     .arg(name, use.problem());
    } else if (kro::statPath(name, st)) {
        quint32 color = 0;
        if (kro::openRegularFile(file, name) == kro::RegularFileOpen::Opened)
            while (!file.atEnd()) {
                QByteArray line = file.readLine();
                if (line.endsWith('\n'))
                    line.chop(1);
                if (parseColorLine(line.toStdString(), color))
                    colors.emplace_back(color);
            }
    } else {
        colors = defaultLineColors();
        writeDefaults(path);
    }
    // A file without a single colour (empty, unreadable, all lines bad)
    // falls back to the defaults; the file is left as it is.
    if (colors.empty())
        colors = defaultLineColors();
    for (Rgb& c : colors)
        c = Rgb(c.value | Rgb::Palette);
    list().swap(colors);
    return notice;
}

void loadLineColors() { kro::sayAtStart(loadLineColorsFrom(commonDataDirectory() + "linecolors.cfg")); }

Rgb paletteColor(int curveIndex)
{
    const std::vector<Rgb>& colors = list().empty() ? defaultLineColors() : list();
    const long long n = static_cast<long long>(colors.size());
    long long i = static_cast<long long>(curveIndex) % n;
    if (i < 0)
        i += n;
    const Rgb c = colors[static_cast<std::size_t>(i)];
    return Rgb(c.value | Rgb::Palette);
}
