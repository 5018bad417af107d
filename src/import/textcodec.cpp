#include "import/textcodec.h"

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <span>
#include <string_view>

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

// Whether the bytes are UTF-8; a sequence cut by the end of the sample (a
// lead byte and fewer continuation bytes than it needs) counts as one.
bool isUtf8(std::string_view bytes)
{
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (c >= 0x80 && c < 0xC0)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back)
            bytes.remove_suffix(back);
        break;
    }
    return QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
}

// The C library's converter from the set to UTF-8; null when the set is
// unknown to it.
std::shared_ptr<void> openConverter(const char* set)
{
    const iconv_t cd = iconv_open("UTF-8", set);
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
    // The sets that combine a letter with the accents after it (Windows-1255,
    // Windows-1258) hold the last letter back until told the text ends.
    if (iconv(cd, nullptr, nullptr, &o, &outLeft) == std::size_t(-1))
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

// Below this many characters beyond ASCII (a few words of accented names, a
// dozen CJK characters) the detector is often wrong: its answer is a guess.
constexpr std::size_t kFew = 24;

// The common set of the same script in place of the detector's answer: for
// an ISO-8859 set when the sample holds bytes 0x80-0x9F, which are control
// codes in it and letters and signs in the Windows set; for a set the
// detector names for short samples of other sets (rarely, rightly) when the
// sample holds few characters beyond ASCII. Null: no set of its script is
// common; the common sets are tried in turn.
struct Sibling {
    const char* detected;
    const char* common;
    bool rare;
};
constexpr Sibling kSiblings[] = {
    {"ISO-8859-1", "WINDOWS-1252", false},        {"ISO-8859-15", "WINDOWS-1252", false},
    {"ISO-8859-2", "WINDOWS-1250", false},        {"ISO-8859-16", "WINDOWS-1250", false},
    {"ISO-8859-5", "WINDOWS-1251", false},        {"ISO-8859-6", "WINDOWS-1256", false},
    {"ISO-8859-7", "WINDOWS-1253", false},        {"ISO-8859-8", "WINDOWS-1255", false},
    {"ISO-8859-9", "WINDOWS-1254", false},        {"ISO-8859-11", "WINDOWS-874", false},
    {"TIS-620", "WINDOWS-874", false},            {"ISO-8859-13", "WINDOWS-1257", false},
    {"ISO-8859-4", "WINDOWS-1257", true},         {"ISO-8859-10", "WINDOWS-1252", true},
    {"ISO-8859-3", nullptr, true},                {"MAC-CENTRALEUROPE", "WINDOWS-1250", true},
    {"IBM852", "WINDOWS-1250", true},             {"MAC-CYRILLIC", "WINDOWS-1251", true},
    {"IBM855", "WINDOWS-1251", true},             {"IBM866", "WINDOWS-1251", true},
    {"EUC-TW", "BIG5", true},                     {"VISCII", nullptr, true},
};

// The sets tried in turn when the detector's answer cannot be read or is a
// guess that reads as implausible text: the sets of the world's legacy
// exports, the most common first.
constexpr const char* kCommonSets[] = {
    "WINDOWS-1252", "WINDOWS-1250", "ISO-8859-2", "WINDOWS-1251", "KOI8-R",       "SHIFT_JIS",    "GB18030",
    "BIG5",         "UHC",          "EUC-JP",     "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256",
    "WINDOWS-1257",
};

struct KnownSet {
    const char* detected;
    const char* converter; // the superset the exporting programs write
    const char* shown;
};
// Windows writes its supersets under these names (the circled and Roman
// numbers of CP932, the added syllables of CP949, the euro sign of CP950),
// and the C library's Shift_JIS reads a backslash as a yen sign.
constexpr KnownSet kKnownSets[] = {
    {"SHIFT_JIS", "CP932", "Shift_JIS"}, {"EUC-KR", "CP949", "EUC-KR"}, {"UHC", "CP949", "EUC-KR"},
    {"GB2312", "GB18030", "GB18030"},    {"BIG5", "CP950", "Big5"},
};

// "WINDOWS-1251" as users write it.
QString shownName(const std::string& detected)
{
    const QString name = QString::fromLatin1(detected);
    if (name.startsWith(QLatin1String("WINDOWS-")))
        return QStringLiteral("Windows-") + name.mid(8);
    return name;
}

// Text holds no control codes but line ends and tabs, no unassigned or
// private code points.
bool isText(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
            if (c < '\t' || c > '\r')
                return false;
            break;
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
        case QChar::Other_Surrogate:
            return false;
        default:
            if (c == 0xFFFD)
                return false;
        }
    }
    return true;
}

// What a sign of a single-byte set may stand next to in real text.
enum class SignNeighbours {
    Any,        // quotation marks, dashes, signs of units ("°C", "W/(m²·K)", "№п/п")
    NoLetter,   // currencies, marks, ×: no letter beyond ASCII ("£m", "Marke™", "m×n")
    BlankOrAscii // others: no letter and no sign beyond ASCII; the spacing
                 // accents of Windows-1252 (ˆ, ˜) count as such signs
};
SignNeighbours neighboursOf(char32_t c)
{
    if (c < 0x80 || std::u32string_view(U"°²³¹·±µ№\u201A\u201E").find(c) != std::u32string_view::npos)
        return SignNeighbours::Any;
    if (std::u32string_view(U"€£¥¢©®™×").find(c) != std::u32string_view::npos)
        return SignNeighbours::NoLetter;
    if (c >= 0x2B0 && c <= 0x2FF)
        return SignNeighbours::BlankOrAscii;
    switch (QChar::category(c)) {
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Dash:
        return SignNeighbours::Any;
    default:
        return QChar::isPunct(c) || QChar::isSymbol(c) || QChar::category(c) == QChar::Number_Other
                   ? SignNeighbours::BlankOrAscii
                   : SignNeighbours::Any;
    }
}

// The script of a letter beyond ASCII, the Chinese, Japanese and Korean
// scripts as one but for half-width katakana, which old Japanese systems
// write whole words in; Common for ASCII and signs. The micro sign of the
// Latin sets goes with Latin letters ("µm"), not with others.
QChar::Script scriptOf(char32_t c)
{
    if (c < 0x80)
        return QChar::Script_Common;
    if (c == U'µ')
        return QChar::Script_Latin;
    if (c >= 0xFF61 && c <= 0xFF9F)
        return QChar::Script_Katakana;
    const QChar::Script s = QChar::script(c);
    switch (s) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    case QChar::Script_Inherited:
        return QChar::Script_Common;
    default:
        return s;
    }
}

// Whether a text read in a set looks like words of a language: each word's
// letters beyond ASCII are of one script; no more than half of the words
// that hold such letters hold a capital after a small letter, unless they
// are as short as units ("кПа", "µV"; a set of the wrong case order makes
// "χΩΣΟΤΑ" of most words); and,
// read in a single-byte set, no sign stands where real text does not write
// it (the signs and accented capitals that CJK bytes make in Windows-1252,
// "‰·“x").
bool looksLikeWords(QStringView text, bool judgeSigns)
{
    const QList<uint> chars = text.toUcs4();
    const auto isLetter = [](char32_t c) { return QChar::isLetter(c) && !(c >= 0x2B0 && c <= 0x2FF); };
    QChar::Script wordScript = QChar::Script_Common;
    bool flip = false;
    std::size_t letters = 0, words = 0, flipped = 0;
    const auto endWord = [&] {
        if (wordScript != QChar::Script_Common) {
            ++words;
            flipped += flip && letters > 3;
        }
        wordScript = QChar::Script_Common;
        flip = false;
        letters = 0;
    };
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        const char32_t before = i > 0 ? chars[i - 1] : U' ';
        if (!isLetter(c) && !QChar::isMark(c)) {
            endWord();
            const SignNeighbours allowed = judgeSigns ? neighboursOf(c) : SignNeighbours::Any;
            if (allowed != SignNeighbours::Any)
                for (const char32_t n : {before, i + 1 < chars.size() ? char32_t(chars[i + 1]) : U' '}) {
                    if (n >= 0x80 && isLetter(n))
                        return false;
                    if (allowed == SignNeighbours::BlankOrAscii && (isLetter(n) || (n >= 0x80 && !QChar::isSpace(n))))
                        return false;
                }
            continue;
        }
        const QChar::Script s = scriptOf(c);
        if (s != QChar::Script_Common) {
            if (wordScript != QChar::Script_Common && s != wordScript)
                return false;
            wordScript = s;
        }
        ++letters;
        flip = flip || (QChar::isUpper(c) && QChar::isLower(before) && before != U'µ');
    }
    endWord();
    return flipped * 2 <= words;
}

// The words of a text that hold a capital right after a small letter
// ("νΑΣΣΑ"): what capitalised words become when read in a set that orders
// capitals and small letters the other way round.
std::size_t turnedWords(QStringView text)
{
    std::size_t n = 0;
    bool turned = false;
    char32_t before = U' ';
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetter(c)) {
            turned = turned || (QChar::isUpper(c) && QChar::isLower(before) && before != U'µ');
        } else {
            n += turned;
            turned = false;
        }
        before = c;
    }
    return n + turned;
}

// How a word breaks the spelling of its script. Surely: in Greek a final
// sigma inside the word or a sigma at its end, in Hebrew a final letter
// inside the word, in Russian a word that opens with ъ, ь or ы. Likely: in
// Greek, small letters of two syllables or more without the accent that
// monotonic Greek gives each such word (typed in haste, they lack it).
enum class Misspelt { No, Likely, Surely };
Misspelt misspelt(std::span<const uint> word)
{
    static constexpr std::u32string_view kHardOpening = U"ъЪьЬыЫ", kHebrewFinal = U"ךםןףץ",
                                         kGreekVowels = U"αεηιουωάέήίόύώϊϋΐΰ", kGreekAccented = U"άέήίόύώΐΰ";
    if (kHardOpening.find(char32_t(word.front())) != std::u32string_view::npos)
        return Misspelt::Surely;
    bool greek = false, capital = false, accent = false, inVowel = false;
    int syllables = 0;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const auto c = char32_t(word[k]);
        const bool last = k + 1 == word.size();
        if ((c == U'ς' && !last) || (c == U'σ' && last && k > 0)
            || (!last && kHebrewFinal.find(c) != std::u32string_view::npos))
            return Misspelt::Surely;
        if (QChar::script(c) != QChar::Script_Greek)
            continue;
        greek = true;
        capital = capital || QChar::isUpper(c);
        accent = accent || kGreekAccented.find(c) != std::u32string_view::npos;
        const bool vowel = kGreekVowels.find(c) != std::u32string_view::npos;
        syllables += vowel && !inVowel;
        inVowel = vowel;
    }
    return greek && !capital && syllables >= 2 && !accent ? Misspelt::Likely : Misspelt::No;
}

// The words of a text that surely and that likely break the spelling of
// their script (misspelt), compared in that order: KOI8-R's capitals read
// in a Greek or Hebrew set make such words of most Russian ones
// ("ТЕМПЕРАТУРА" reads "τεμπεςατυςα" in ISO-8859-7, "ДАТА" "δατα", "ВРЕМЯ"
// "קעוםס" in Windows-1255); real Greek and Hebrew text makes none surely.
std::pair<std::size_t, std::size_t> misspeltWords(QStringView text)
{
    const QList<uint> chars = text.toUcs4();
    const auto inWord = [&](qsizetype i) { return QChar::isLetter(chars[i]) || QChar::isMark(chars[i]); };
    std::pair<std::size_t, std::size_t> n;
    for (qsizetype i = 0; i < chars.size();) {
        if (!QChar::isLetter(chars[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < chars.size() && inWord(end))
            ++end;
        const Misspelt m = misspelt(std::span<const uint>(chars.constData() + i, std::size_t(end - i)));
        n.first += m == Misspelt::Surely;
        n.second += m == Misspelt::Likely;
        i = end;
    }
    return n;
}

// The sample read in a set: its converter, the set as the detector names
// it and as users know it, and the text.
struct Reading {
    std::shared_ptr<void> converter;
    std::string set;
    QString name;
    QString text;
};

// KOI8-U is KOI8-R with the Ukrainian letters Є є І і Ї ї Ґ ґ in place of
// eight of its box-drawing signs: a sample that holds those bytes is read
// in KOI8-U where that makes words of it. Without them both sets read it
// alike.
bool holdsKoi8uLetters(std::string_view sample)
{
    return sample.find_first_of("\xA4\xA6\xA7\xAD\xB4\xB6\xB7\xBD") != std::string_view::npos;
}

// The sample read in the set the detector names; nullopt when the set does
// not read it as text or as plausible words (judging the signs, in a
// single-byte set, when signs is set).
std::optional<Reading> readIn(const std::string& detected, std::string_view sample, bool signs)
{
    if (detected.empty() || detected == "ASCII" || detected.starts_with("UTF-"))
        return std::nullopt;
    if (detected == "KOI8-R" && holdsKoi8uLetters(sample))
        if (std::optional<Reading> ukrainian = readIn("KOI8-U", sample, true))
            return ukrainian;
    std::string converter = detected;
    QString shown = shownName(detected);
    for (const KnownSet& k : kKnownSets)
        if (detected == k.detected) {
            converter = k.converter;
            shown = QLatin1String(k.shown);
        }
    Reading r;
    r.converter = openConverter(converter.c_str());
    if (!r.converter)
        return std::nullopt;
    std::optional<QString> text = convert(r.converter.get(), sample, true);
    if (!text || !isText(*text) || !looksLikeWords(*text, signs && text->size() == qsizetype(sample.size())))
        return std::nullopt;
    // CP949 where the sample holds a syllable beyond EUC-KR (whose
    // converter passes bytes 0x80-0xA0 as control codes).
    if (converter == "CP949") {
        const std::shared_ptr<void> strict = openConverter("EUC-KR");
        if (!strict || convert(strict.get(), sample, true) != text)
            shown = QStringLiteral("CP949");
    }
    r.set = detected;
    r.name = shown;
    r.text = *std::move(text);
    return r;
}

// How likely a text is Russian by its letters alone: the mean natural log
// of each Cyrillic letter's share of Russian text (a letter of another
// Cyrillic alphabet as rare as the rarest), and the number of letters.
struct LetterOdds {
    double mean = 0;
    std::size_t letters = 0;
};
LetterOdds russianOdds(QStringView text)
{
    // Per thousand letters of Russian text, а to я.
    static constexpr double kShare[32] = {80.1, 15.9, 45.4, 17.0, 29.8, 84.5, 9.4,  16.5, 73.5, 12.1, 34.9,
                                          44.0, 32.1, 67.0, 109.7, 28.1, 47.3, 54.7, 62.6, 26.2, 2.6,  9.7,
                                          4.8,  14.4, 7.3,  3.6,  0.4,  19.0, 17.4, 3.2,  6.4,  20.1};
    LetterOdds odds;
    double sum = 0;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x400 || c > 0x4FF || !QChar::isLetter(c))
            continue;
        const char32_t small = QChar::toLower(c);
        const double share = small >= 0x430 && small <= 0x44F ? kShare[small - 0x430] : small == 0x451 ? 0.4 : 0.2;
        sum += std::log(share / 1000);
        ++odds.letters;
    }
    odds.mean = odds.letters ? sum / double(odds.letters) : 0;
    return odds;
}

// KOI8-R puts its small letters before its capitals, the Greek sets and the
// other Cyrillic ones the other way round: KOI8-R's capitalised words read
// in one of those turn into small letters before capitals ("Объём" reads
// "οΒί£Ν" in ISO-8859-7), which the detector may not weigh. The reading
// with fewer such words is taken, or where both have as many, KOI8-R when
// the other reading puts signs between letters (ё is £ in ISO-8859-7).
// Where neither tells (words all in small letters or all in capitals) and
// the detector named a Greek set, the reading that spells fewer words
// wrong is taken (KOI8-R's capitals make Greek small letters without
// accents and with final sigmas inside words); where they misspell as many,
// the Russian reading is as likely: the set is a guess. Hebrew has no
// capitals: the detector's Hebrew for KOI8-R's capitals gives way where
// the Hebrew reading misspells more words.
// Words all in small letters or all in capitals read as words of one case
// in KOI8-R and in a Cyrillic Windows or ISO set alike ("хорошо" in KOI8-R
// is "ИПТПЫП" in Windows-1251): the letters the readings make tell, where
// one makes the letters of Russian far more likely; either way, a few words
// are a guess.
void weighKoi8(std::optional<Reading>& reading, std::string_view sample, bool& guess)
{
    if (!reading)
        return;
    const std::string& set = reading->set;
    const bool greek = set == "ISO-8859-7" || set == "WINDOWS-1253";
    const bool koi8Named = set == "KOI8-R";
    const bool hebrew = set == "ISO-8859-8" || set == "WINDOWS-1255";
    if (!greek && !koi8Named && !hebrew && set != "ISO-8859-5" && set != "WINDOWS-1251")
        return;
    std::optional<Reading> other = readIn(koi8Named ? "WINDOWS-1251" : "KOI8-R", sample, true);
    if (!other)
        return;
    const std::size_t turnedNamed = turnedWords(reading->text), turnedOther = turnedWords(other->text);
    const bool spelledBetter = misspeltWords(other->text) < misspeltWords(reading->text);
    if (hebrew) {
        if (turnedOther == 0 && spelledBetter)
            reading = std::move(other);
        return;
    }
    if (koi8Named) {
        if (turnedOther < turnedNamed)
            reading = std::move(other);
    } else if (turnedOther < turnedNamed || (turnedOther == turnedNamed && !readIn(set, sample, true))) {
        reading = std::move(other);
        return;
    }
    if (turnedOther != turnedNamed)
        return;
    if (greek) {
        if (spelledBetter)
            reading = std::move(other);
        else
            guess = true;
        return;
    }
    // (A margin a few words of the wrong set stay below.)
    constexpr double kMargin = 0.25;
    const LetterOdds named = russianOdds(reading->text), others = russianOdds(other->text);
    if (others.mean > named.mean + kMargin) {
        reading = std::move(other);
        guess = guess || others.letters < kFew;
    } else if (named.mean < others.mean + kMargin) {
        guess = true;
    }
}

// The first few words of a text that hold a character beyond ASCII, as
// the text has them ("Время", "Ток").
QStringList wordsBeyondAscii(const QString& text)
{
    constexpr qsizetype kWords = 3;
    QStringList words;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("[\\s,;|\"]+")), Qt::SkipEmptyParts)) {
        if (words.size() == kWords)
            break;
        if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() >= 0x80; })
            && !words.contains(word))
            words << word;
    }
    return words;
}

} // namespace

TextCodec TextCodec::forSample(std::string_view sample)
{
    TextCodec codec;
    if (isUtf8(sample))
        return codec;
    codec.m_name = QStringLiteral("Latin-1");
    const bool few =
        std::size_t(std::count_if(sample.begin(), sample.end(), [](char c) { return c & 0x80; })) < kFew;
    const bool controlBytes = std::any_of(sample.begin(), sample.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 && u < 0xA0;
    });
    std::string detected = detectedSet(sample);
    const Sibling* const s = std::find_if(std::begin(kSiblings), std::end(kSiblings),
                                          [&](const Sibling& k) { return detected == k.detected; });
    const char* sibling = s != std::end(kSiblings) ? s->common : nullptr;
    const bool rare = s != std::end(kSiblings) && s->rare;
    const bool iso = detected.starts_with("ISO-8859-") || detected == "TIS-620";
    if (s != std::end(kSiblings) && ((rare && few) || (iso && controlBytes))) {
        detected = sibling ? sibling : "";
        sibling = nullptr;
    }
    std::optional<Reading> reading = readIn(detected, sample, few || rare);
    codec.m_guess = !reading || std::count_if(reading->text.cbegin(), reading->text.cend(), [](QChar c) {
                                    return c.unicode() >= 0x80 && !c.isLowSurrogate();
                                }) < qsizetype(kFew);
    if (!reading && sibling)
        reading = readIn(sibling, sample, true);
    for (const char* set : kCommonSets) {
        if (reading)
            break;
        reading = readIn(set, sample, true);
    }
    weighKoi8(reading, sample, codec.m_guess);
    if (reading)
        codec.m_example = wordsBeyondAscii(reading->text);
    // A set that reads the sample as Latin-1 does (Windows-1252 without its
    // added characters) is Latin-1.
    if (!reading || reading->text == QString::fromLatin1(sample.data(), qsizetype(sample.size())))
        return codec;
    codec.m_converter = std::move(reading->converter);
    codec.m_name = reading->name;
    // Box-drawing signs among KOI8-R letters: the words may be KOI8-U's.
    codec.m_guess = codec.m_guess || (codec.m_name == QLatin1String("KOI8-R") && holdsKoi8uLetters(sample));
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

QString TextCodec::decodeCut(std::string_view bytes) const
{
    if (m_converter)
        if (std::optional<QString> text = convert(m_converter.get(), bytes, true))
            return *std::move(text);
    return decode(bytes);
}

} // namespace kro::import
