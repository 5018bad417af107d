#pragma once
// Text of data files: UTF-8, or Latin-1 when the bytes are not valid UTF-8;
// or, for a file's names and texts, the character set its first lines show.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kro::import {

QString textFromBytes(std::string_view bytes);
inline QString textFromBytes(const std::string& bytes) { return textFromBytes(std::string_view(bytes)); }

// Whether a file's first bytes are UTF-16 text, which the loader cannot
// read: they start with its byte order mark, or (as spreadsheet converters
// write it too) they hold no mark but, as UTF-16 of either byte order, more
// ASCII characters than others and no control codes but line ends and tabs.
// Text of any 8-bit set holds no zero byte, which ASCII in UTF-16 does.
bool holdsUtf16(std::string_view firstBytes);

// The character set of a file's names and texts (header names, keys, point
// labels), decided once per file from a sample of its bytes: UTF-8 when the
// sample is valid UTF-8; else the set the character-set detector names, when
// it reads the whole sample as text; else a common set that does; else
// Latin-1. The numbers never go through it: they are read from the bytes.
//
// A sample whose bytes 0x80-0x9F would be control codes in the ISO-8859 set
// the detector names is read in the Windows set of the same script (as web
// browsers read it). The detector weighs how often each set's characters
// occur: on a sample with few characters beyond ASCII its answer is a guess
// (isGuess), and a rarely written set it names then gives way to the common
// set of its script. A set in which the sample makes no words (a word of two
// scripts, most words with a capital after a small letter; in a guess, signs
// where text does not write them) gives way to the common set of its script
// or else to the first common set in which it does; that set is a guess.
// KOI8-R gives way to KOI8-U where the sample holds the Ukrainian letters
// of KOI8-U (box-drawing signs in KOI8-R), and is a guess where KOI8-U
// makes no words of them either. A Greek or Cyrillic set the detector names
// gives way to KOI8-R, whose small letters come before its capitals, where
// that reads the words' capitals and signs more plausibly; where the words
// show no capital to tell by, a Greek or Hebrew set gives way to KOI8-R
// where it spells more words wrong (KOI8-R's capitals make final letters
// inside words in both, and Greek small letters without accents), and a
// Greek set that spells as many is a guess.
class TextCodec {
public:
    // UTF-8, and Latin-1 for a text that is not valid UTF-8 (textFromBytes).
    TextCodec() = default;

    static TextCodec forSample(std::string_view sample);
    // The sample of a file: its header row (if any) and its first rows.
    static TextCodec forRows(std::optional<std::string_view> header, std::span<const std::string_view> rows);

    // A text in the set; a text that the set cannot read is read as
    // textFromBytes reads it. (Not from two threads at once: the codec's
    // copies share one converter.)
    QString decode(std::string_view bytes) const;
    QString decode(const std::string& bytes) const { return decode(std::string_view(bytes)); }
    // The same for a text cut at a number of bytes: a character that the
    // cut split is left out.
    QString decodeCut(std::string_view bytes) const;

    // The set's name as users know it ("Shift_JIS", "Windows-1251", "Big5",
    // "Latin-1"); empty for UTF-8.
    const QString& name() const { return m_name; }
    // Whether the set is a guess: the sample holds too few characters
    // beyond ASCII to tell the sets apart, or no set the detector named
    // reads it.
    bool isGuess() const { return m_guess; }
    // The first words of the sample beyond ASCII as read in the set (at
    // most three), for a note to show what the guess made of them.
    const QStringList& example() const { return m_example; }

private:
    // The C library's converter from the set, opened once per file (null:
    // UTF-8, or Latin-1 when m_name says so). Copies share it, so a codec
    // and its copies are used by one thread at a time.
    std::shared_ptr<void> m_converter;
    QString m_name;
    bool m_guess = false;
    QStringList m_example;
};

} // namespace kro::import
