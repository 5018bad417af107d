#include "import/textcodec.h"

#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace kro::import {

QString textFromBytes(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (utf8.hasError())
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return text;
}

bool holdsUtf16(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return true;
    // The first kilobyte tells; a file of one character tells nothing.
    bytes = bytes.substr(0, std::min<std::size_t>(bytes.size(), 1024) & ~std::size_t(1));
    if (bytes.size() < 4 || !std::memchr(bytes.data(), 0, bytes.size()))
        return false;
    for (const std::size_t high : {1, 0}) { // little-endian, then big-endian
        std::size_t ascii = 0;
        bool text = true;
        for (std::size_t i = 0; i < bytes.size() && text; i += 2) {
            const unsigned unit = unsigned(static_cast<unsigned char>(bytes[i + high])) << 8 |
                                  static_cast<unsigned char>(bytes[i + 1 - high]);
            if (unit < 0x80) {
                ++ascii;
                text = unit >= 0x20 ? unit != 0x7F : unit >= '\t' && unit <= '\r';
            } else {
                text = unit >= 0xA0 && unit < 0xFFFE;
            }
        }
        if (text && ascii * 4 > bytes.size())
            return true;
    }
    return false;
}

namespace {

// Whether the bytes are UTF-8; a sequence cut by the end of the sample counts
// as one.
bool isUtf8(std::string_view bytes)
{
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (c < 0xC0)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (length > back)
            bytes.remove_suffix(back);
        break;
    }
    return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
}

// The C library's converter from the set to UTF-8; null when the set is
// unknown to it.
std::shared_ptr<void> openConverter(const std::string& set)
{
    const iconv_t cd = iconv_open("UTF-8", set.c_str());
    if (cd == iconv_t(-1))
        return nullptr;
    return std::shared_ptr<void>(cd, [](void* c) { iconv_close(static_cast<iconv_t>(c)); });
}

// The bytes through the converter; nullopt when they are no text of its set
// (a sequence cut by the end of the bytes is none, unless cutOk).
std::optional<QString> convert(void* converter, std::string_view bytes, bool cutOk = false)
{
    const auto cd = static_cast<iconv_t>(converter);
    // Back to the initial state: an earlier text may have stopped inside a
    // sequence or a shift.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A byte of a single-byte set makes at most 3 bytes of UTF-8, and two or
    // more bytes of a multi-byte set at most 4.
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == std::size_t(-1) && !(cutOk && errno == EINVAL))
        return std::nullopt;
    return QString::fromUtf8(out.data(), qsizetype(out.size() - outLeft));
}

// The detector's name of the set, or an empty string. It weighs how often
// the characters of each set's language occur, and below a minimum count of
// characters it names nothing: a file's few names (three words of a short
// export) are fed again until it has enough, which keeps their proportions.
std::string detectedSet(std::string_view sample)
{
    constexpr std::size_t kEnough = std::size_t(16) << 10;
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                           uchardet_delete);
    if (!detector || sample.empty())
        return {};
    std::size_t fed = 0;
    do {
        if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0)
            return {};
        fed += sample.size();
    } while (fed < kEnough);
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? std::string(name) : std::string();
}

struct KnownSet {
    const char* detected;
    const char* converter; // the superset the exporting programs write
    const char* shown;
};
// Windows writes its supersets under these names (the circled and Roman
// numbers of CP932, the added syllables of UHC), and the C library's
// Shift_JIS reads a backslash as a yen sign.
constexpr KnownSet kKnownSets[] = {
    {"SHIFT_JIS", "CP932", "Shift_JIS"},
    {"EUC-KR", "UHC", "EUC-KR"},
    {"UHC", "UHC", "EUC-KR"},
    {"GB2312", "GB18030", "GB18030"},
};

// "WINDOWS-1251" as users write it.
QString shownName(const std::string& detected)
{
    const QString name = QString::fromLatin1(detected);
    if (name.startsWith(QLatin1String("WINDOWS-")))
        return QStringLiteral("Windows-") + name.mid(8);
    return name;
}

} // namespace

TextCodec TextCodec::forSample(std::string_view sample)
{
    TextCodec codec;
    if (isUtf8(sample))
        return codec;
    codec.m_name = QStringLiteral("Latin-1");
    const std::string detected = detectedSet(sample);
    if (detected.empty() || detected == "ASCII" || detected.starts_with("UTF-"))
        return codec;
    std::string converter = detected;
    QString shown = shownName(detected);
    for (const KnownSet& k : kKnownSets)
        if (detected == k.detected) {
            converter = k.converter;
            shown = QLatin1String(k.shown);
        }
    std::shared_ptr<void> cd = openConverter(converter);
    if (!cd)
        return codec;
    const std::optional<QString> text = convert(cd.get(), sample, true);
    // A set that reads the sample as Latin-1 does (Windows-1252 without its
    // added characters) is Latin-1.
    if (!text || *text == QString::fromLatin1(sample.data(), qsizetype(sample.size())))
        return codec;
    codec.m_converter = std::move(cd);
    codec.m_name = shown;
    return codec;
}

TextCodec TextCodec::forRows(std::optional<std::string_view> header, std::span<const std::string_view> rows)
{
    std::string sample;
    if (header) {
        sample += *header;
        sample += '\n';
    }
    for (const std::string_view row : rows) {
        sample += row;
        sample += '\n';
    }
    return forSample(sample);
}

QString TextCodec::decode(std::string_view bytes) const
{
    if (!m_converter)
        return textFromBytes(bytes);
    if (std::optional<QString> text = convert(m_converter.get(), bytes))
        return *std::move(text);
    return textFromBytes(bytes);
}

} // namespace kro::import
