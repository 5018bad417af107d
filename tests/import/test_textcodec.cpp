// The character set of a data file's names and texts, decided from a sample
// of its first bytes. The samples' bytes are Python's codecs' encodings of
// the texts.
#include "import/textcodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/qtprinters.h"

using kro::import::TextCodec;
using namespace std::string_literals;
using namespace std::string_view_literals;

TEST(TextCodec, TheSampleDecidesTheSetAndASetThatCannotReadItLeavesLatin1)
{
    struct Case {
        const char* name;
        std::string_view sample;
        const char* set;  // empty: UTF-8
        bool guess;       // too few characters beyond ASCII, or no named set reads it
        const char* text; // the sample's first line read in it
    };
    const Case cases[] = {
        // A sample whose end cuts a character in two is still UTF-8; a
        // Latin-1 letter before the last line end cuts nothing.
        {"UTF-8 cut", "x;Gr\xC3\xB6\n1;\xC3", "", false, "x;Gr\xC3\xB6"},
        {"a two-byte lead before the line end", "Stelle;Ma\xDF\n", "Latin-1", true, "Stelle;Maß"},
        {"a three-byte lead before the line end", "Dur\xE9" "e;Qualit\xE9\n", "Latin-1", true, "Durée;Qualité"},
        // CP932 reads a backslash as one (the C library's Shift_JIS reads a
        // yen sign).
        {"CP932 path", "\x83t\x83@\x83" "C\x83\x8B,C:\\\x83" "f\x81[\x83^\\\x89\xB7\x93x.csv\n1,2\n", "Shift_JIS", true,
         "ファイル,C:\\データ\\温度.csv"},
        // Windows-1252's euro and per-mille signs are no Latin-1; without
        // them the same bytes are Latin-1.
        {"Windows-1252", "Datum;Umsatz \x80;Anteil \x89\n1;2;3\n", "Windows-1252", true, "Datum;Umsatz €;Anteil ‰"},
        {"Latin-1", "time s,Temp \xB0" "C,U \xB5V\n1,2,3\n", "Latin-1", true, "time s,Temp °C,U µV"},
        // Bytes 0x80-0x9F are control codes in ISO-8859 sets, which real
        // text never holds: the detector's ISO-8859-2, -13 and -9 give way
        // to the Windows sets of their scripts.
        {"Windows-1250, not ISO-8859-2",
         "\x8Aumava;12,5;d\xE9\x9A\x9D\n\x8E\xEF\xE1r;14,25;\x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\nT\xF8" "ebo\xF2;9,75;\x9A\x9D"
         "\xE1va\n\xC8" "esk\xE9 Bud\xECjovice;11,5;pr\xF9tr\x9E mra\xE8" "en\n",
         "Windows-1250", false, "Šumava;12,5;déšť"},
        {"Windows-1257, not ISO-8859-13",
         "\x84\xD0iauliai\x93;12,5;\xF0iltas lietus ir r\xFBkas\n\x84Klaip\xEB" "da\x93;14,25;\xFEvarbus v\xEBjas, \xF0"
         "\xE0la\nK\xEB" "dainiai;9,75;sniegas \x96 \xF0lapdriba\n",
         "Windows-1257", true, "„Šiauliai“;12,5;šiltas lietus ir rūkas"},
        {"Windows-1254, not ISO-8859-9",
         "\xDDstanbul;12,5;\x93ya\xF0murlu\x94 hava, r\xFCzg\xE2r\n\xDDzmir;14,25;g\xFCne\xFEli \x96 a\xE7\xFDk, s\xFD"
         "cak\n\xC7" "anakkale;9,75;r\xFCzg\xE2rl\xFD, so\xF0uk ve bulutlu\n",
         "Windows-1254", true, "İstanbul;12,5;“yağmurlu” hava, rüzgâr"},
        // Sets named as users write them: CP949 where a syllable lies beyond
        // EUC-KR (똠), Big5.
        {"CP949",
         "\xB5\xB5\xBD\xC3;\xBF\xC2\xB5\xB5;\xBA\xF1\xB0\xED\n\xBC\xAD\xBF\xEF;12,5;\xC8\xE5\xB8\xB2, \xBA\xF1\xB0\xA1 \xBF"
         "\xC8\n\xBA\xCE\xBB\xEA;14,25;\xB8\xBC\xC0\xBD, \xB9\xD9\xB6\xF7\xC0\xCC \xBA\xD4 \x8C" "c\xB9\xE6\xB0\xA2\xC7"
         "\xCF\n\xB4\xEB\xB1\xB8;9,75;\xB4\xAB, \xC3\xDF\xBF\xF2\n",
         "CP949", false, "도시;온도;비고"},
        {"EUC-KR",
         "\xB5\xB5\xBD\xC3;\xBF\xC2\xB5\xB5;\xBA\xF1\xB0\xED\n\xBC\xAD\xBF\xEF;12,5;\xC8\xE5\xB8\xB2, \xBA\xF1\xB0\xA1 \xBF"
         "\xC8\n\xBA\xCE\xBB\xEA;14,25;\xB8\xBC\xC0\xBD, \xB9\xD9\xB6\xF7\xC0\xCC \xBA\xD4\n\xB4\xEB\xB1\xB8;9,75;\xB4\xAB, "
         "\xC3\xDF\xBF\xF2\n",
         "EUC-KR", false, "도시;온도;비고"},
        {"Big5",
         "\xAB\xB0\xA5\xAB;\xB7\xC5\xAB\xD7;\xB3\xC6\xB5\xF9\n\xA5x\xA5_;12,5;\xB3\xB1\xA4\xD1\xA1" "A\xA6\xB3\xAB" "B\n\xB0"
         "\xAA\xB6\xAF;14,25;\xB4\xB8\xA4\xD1\xA1" "A\xA6\xB3\xAD\xB7\n\xA5x\xA4\xA4;9,75;\xA6h\xB6\xB3\n",
         "Big5", false, "城市;溫度;備註"},
        {"EUC-JP",
         "\xC5\xD4\xBB\xD4;\xB5\xA4\xB2\xB9;\xC8\xF7\xB9\xCD\n\xC5\xEC\xB5\xFE;12,5;\xA4\xAF\xA4\xE2\xA4\xEA\xA1\xA2\xB1\xAB"
         "\n\xC2\xE7\xBA\xE5;14,25;\xC0\xB2\xA4\xEC\xA1\xA2\xC9\xF7\xA4\xAC\xB6\xAF\xA4\xA4\n\xCC\xBE\xB8\xC5\xB2\xB0;9,75;"
         "\xC0\xE3\n",
         "EUC-JP", false, "都市;気温;備考"},
        // KOI8-U's Є, і and ґ are box-drawing signs in KOI8-R; Russian
        // words are read alike in both and named KOI8-R.
        {"KOI8-U",
         "\xFE\xC1\xD3;\xF3\xC9\xCC\xC1 \xD3\xD4\xD2\xD5\xCD\xD5;\xB4\xC4\xCE\xA6\xD3\xD4\xD8 \xAD\xD2\xD5\xCE"
         "\xD4\xD5\n1;20.5;-.125\n",
         "KOI8-U", false, "Час;Сила струму;Єдність ґрунту"},
        {"KOI8-R",
         "\xE4\xC1\xD7\xCC\xC5\xCE\xC9\xC5;\xF4\xC5\xCD\xD0\xC5\xD2\xC1\xD4\xD5\xD2\xC1;\xF7\xCC\xC1\xD6\xCE"
         "\xCF\xD3\xD4\xD8 \xD7\xCF\xDA\xC4\xD5\xC8\xC1\n1;20.5;-.125\n",
         "KOI8-R", false, "Давление;Температура;Влажность воздуха"},
        // KOI8-R orders its small letters before its capitals, the Greek
        // sets the other way round: the detector's Greek for KOI8-R names
        // gives way where it turns capitalised words into small letters
        // before capitals, or puts signs between letters (ё is £ in
        // ISO-8859-7). Greek words in capitals alone read as Russian words
        // in small letters in KOI8-R: Greek is then a guess.
        {"capitalised Russian words",
         "t;\xEF\xC2\xDF\xA3\xCD;\xF3\xC9\xCC\xC1 \xD4\xCF\xCB\xC1;\xF5\xC7\xCF\xCC;\xFE\xC1\xD3\xD4\xCF\xD4\xC1\n"
         "0;1.5;1.5;1.5;1.5\n",
         "KOI8-R", false, "t;Объём;Сила тока;Угол;Частота"},
        {"Russian words in small letters, with ё",
         "t\t\xD3\xC9\xCC\xC1 \xD4\xCF\xCB\xC1\t\xC3\xC9\xCB\xCC\t\xCF\xC2\xDF\xA3\xCD\t\xC4\xC1\xD7\xCC\xC5\xCE\xC9"
         "\xC5\t\xD7\xD9\xD3\xCF\xD4\xC1\t\xD3\xDE\xA3\xD4\n0\t1.5\t1.5\t1.5\t1.5\t1.5\t1.5\n",
         "KOI8-R", false, "t\tсила тока\tцикл\tобъём\tдавление\tвысота\tсчёт"},
        {"capitalised Greek words",
         "t;\xC8\xE5\xF1\xEC\xEF\xEA\xF1\xE1\xF3\xDF\xE1;\xD0\xDF\xE5\xF3\xE7;\xD5\xE3\xF1\xE1\xF3\xDF\xE1;\xD4\xE1"
         "\xF7\xFD\xF4\xE7\xF4\xE1\n0;1.5;2;3;4\n",
         "ISO-8859-7", false, "t;Θερμοκρασία;Πίεση;Υγρασία;Ταχύτητα"},
        {"Greek words in capitals",
         "t;\xC8\xC5\xD1\xCC\xCF\xCA\xD1\xC1\xD3\xC9\xC1;\xD0\xC9\xC5\xD3\xC7;\xD5\xC3\xD1\xC1\xD3\xC9\xC1;\xD4\xC1"
         "\xD7\xD5\xD4\xC7\xD4\xC1\n0;1.5;2;3;4\n",
         "ISO-8859-7", true, "t;ΘΕΡΜΟΚΡΑΣΙΑ;ΠΙΕΣΗ;ΥΓΡΑΣΙΑ;ΤΑΧΥΤΗΤΑ"},
        // Russian words in capitals read as Greek or Hebrew words in small
        // letters, which the detector takes them for (iconv wrote them):
        // those readings misspell them (final sigmas and final letters
        // inside words), KOI8-R reads words of them. Greek typed without
        // accents misspells only likely, and its KOI8-R reading surely (a
        // word opening with Ы).
        {"Russian words in capitals, taken for Greek",
         "\xEE\xEF\xED\xE5\xF2;\xF5\xF2\xEF\xF7\xE5\xEE\xF8;\xF2\xE1\xF3\xE8\xEF\xE4;\xE4\xE1\xF7\xEC\xE5\xEE\xE9\xE5\n"
         "1;1,25;3,5;101,3\n2;1,5;3,75;101,1\n",
         "KOI8-R", false, "НОМЕР;УРОВЕНЬ;РАСХОД;ДАВЛЕНИЕ"},
        {"Russian words in capitals, taken for Hebrew",
         "\xE4\xE1\xF4\xE1;\xF7\xF2\xE5\xED\xF1;\xF4\xE5\xED\xF0\xE5\xF2\xE1\xF4\xF5\xF2\xE1;\xE4\xE1\xF7\xEC\xE5\xEE"
         "\xE9\xE5\n2026-01-05;06:00;-3,5;101,3\n",
         "KOI8-R", false, "ДАТА;ВРЕМЯ;ТЕМПЕРАТУРА;ДАВЛЕНИЕ"},
        {"Greek words in small letters without accents",
         "\xE7\xEC\xE5\xF1\xEF\xEC\xE7\xED\xE9\xE1;\xF9\xF1\xE1;\xF4\xE9\xEC\xE7\n1;2;3\n", "ISO-8859-7", true,
         "ημερομηνια;ωρα;τιμη"},
        // 0x98 is no character of Windows-1251, 0x81 none of the other
        // Windows sets; 0x98 before the line end no multi-byte character.
        {"no set reads it", "a\x81\xE9\x98\n", "Latin-1", true, "a\xC2\x81\xC3\xA9\xC2\x98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextCodec codec = TextCodec::forSample(c.sample);
        EXPECT_EQ(codec.name(), QString::fromUtf8(c.set));
        EXPECT_EQ(codec.isGuess(), c.guess);
        EXPECT_EQ(codec.decode(c.sample.substr(0, c.sample.find('\n'))), QString::fromUtf8(c.text));
    }
}

// A names line of a few words tells the detector too little: whatever set
// it names is a guess. Where the set it names reads the words as no
// language writes them (signs between letters, a word of two scripts, small
// letters before capitals), the first common set that reads them as words
// is taken. The detector names Windows-1252 for the Shift_JIS lines,
// ISO-8859-7 for the KOI8-R ones, Big5 for EUC-JP and GB18030 for Big5.
TEST(TextCodec, AFewWordsAreAGuessReadInASetThatMakesWordsOfThem)
{
    struct Case {
        const char* name;
        std::string_view sample;
        const char* text; // the first line; nullptr: no set tells it from others
    };
    const Case cases[] = {
        {"Shift_JIS", "t;\x93" "d\x88\xB3\n0;1.5\n", "t;電圧"},
        {"Shift_JIS", "t;\x89\xB7\x93x\n0;1.5\n", "t;温度"},
        {"KOI8-R", "t;\xF7\xD9\xD3\xCF\xD4\xC1\n0;1.5\n", "t;Высота"},
        {"KOI8-R", "t;\xE4\xC1\xD7\xCC\xC5\xCE\xC9\xC5;\xEF\xC2\xDF\xA3\xCD\n0;1.5;2\n", "t;Давление;Объём"},
        // Greek reads it as "δατα;τολ": a word of two syllables in small
        // letters without an accent.
        {"KOI8-R", "\xE4\xE1\xF4\xE1;\xF4\xEF\xEB\n1;2,5\n", "ДАТА;ТОК"},
        {"KOI8-U", "t;\xFB\xD7\xC9\xC4\xCB\xA6\xD3\xD4\xD8 \xD7\xA6\xD4\xD2\xD5\n0;1.5\n", "t;Швидкість вітру"},
        {"EUC-JP", "t;\xBB\xFE\xB9\xEF\n0;1.5\n", nullptr},
        {"Big5", "t;\xB0\xAA\xB6\xAF\n0;1.5\n", nullptr},
        {"CP949", "\xB5\xB5\xBD\xC3;\x8C" "c\xB9\xE6\xB0\xA2\xC7\xCF\n", nullptr},
        {"Windows-1250", "\x8Aumava;12,5;d\xE9\x9A\x9D\n", "Šumava;12,5;déšť"},
        {"Windows-1251", "\xC3\xEE\xF0\xEE\xE4;\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0\xE0\n", "Город;Температура"},
        {"Windows-1252", "Stelle;Preis \x80\n", "Stelle;Preis €"},
        {"Windows-1253", "\xD0\xFC\xEB\xE7;\xC8\xE5\xF1\xEC\xEF\xEA\xF1\xE1\xF3\xDF\xE1\n", "Πόλη;Θερμοκρασία"},
        {"Windows-1254", "\xDE" "ehir;S\xFD" "cakl\xFDk\n", "Şehir;Sıcaklık"},
        {"Windows-1255", "\xF2\xE9\xF8;\xE8\xEE\xF4\xF8\xE8\xE5\xF8\xE4\n", "עיר;טמפרטורה"},
        {"Windows-1257", "Miestas;Temperat\xFBra\n", "Miestas;Temperatūra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::string(c.sample));
        const TextCodec codec = TextCodec::forSample(c.sample);
        EXPECT_TRUE(codec.isGuess());
        EXPECT_FALSE(codec.name().isEmpty());
        if (c.text) {
            EXPECT_EQ(codec.decode(c.sample.substr(0, c.sample.find('\n'))), QString::fromUtf8(c.text));
        }
    }
}

TEST(TextCodec, ATextTheSetCannotReadIsReadAsUtf8OrLatin1)
{
    const TextCodec codec = TextCodec::forSample("\xC2\xF0\xE5\xEC\xFF, \xF1;\xD2\xE5\xEC\xEF\xE5\xF0\xE0\xF2\xF3\xF0"
                                                 "\xE0\n0;22,5\n");
    ASSERT_EQ(codec.name(), QStringLiteral("Windows-1251"));
    EXPECT_EQ(codec.decode("\xCC\xEE\xF1\xEA\xE2\xE0"sv), QString::fromUtf8("Москва"));
    EXPECT_EQ(codec.decode("a\x98"sv), QString::fromUtf8("a\xC2\x98"));
    EXPECT_TRUE(codec.decode(""sv).isEmpty());
}

// The set's converter is opened once per file and shared by the codec's
// copies: each text is read from the converter's first state, after a text
// cut inside a character too, and a copy reads on after the codec is gone.
TEST(TextCodec, EveryTextOfAFileIsReadByOneConverterThatCopiesShare)
{
    const std::string_view file = "\x83t\x83@\x83" "C\x83\x8B,\x89\xB7\x93x\n1,2\n";
    const QString fairu = QString::fromUtf8("\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB");
    std::optional<TextCodec> codec = TextCodec::forSample(file);
    ASSERT_EQ(codec->name(), QStringLiteral("Shift_JIS"));
    const TextCodec copy = *codec;
    EXPECT_EQ(codec->decode("\x83t\x83@\x83" "C\x83\x8B"sv), fairu);
    EXPECT_EQ(codec->decode("\x89\xB7\x83"sv), QString::fromLatin1("\x89\xB7\x83"));
    EXPECT_EQ(codec->decode("\x89\xB7\x93x"sv), QString::fromUtf8("\xE6\xB8\xA9\xE5\xBA\xA6"));
    codec.reset();
    EXPECT_EQ(copy.decode("\x83t\x83@\x83" "C\x83\x8B"sv), fairu);
}

// Windows-1255 combines a letter with the points after it, and its
// converter holds each letter back until it knows none follows: a text's
// last letter is still read.
TEST(TextCodec, ATextsLastLetterIsReadInASetThatCombinesLettersWithPoints)
{
    const TextCodec codec = TextCodec::forSample("\xE6\xEE\xEF;\xE8\xEE\xF4\xF8\xE8\xE5\xF8\xE4;\xEC\xE7\xF5;\xEE\xE4\xE9\xF8"
                                                 "\xE5\xFA;\xEC\xE7\xE5\xFA;\xEE\xFA\xE7\n0;1.5;22;1;2;3\n");
    ASSERT_EQ(codec.name(), QStringLiteral("Windows-1255"));
    EXPECT_FALSE(codec.isGuess());
    EXPECT_EQ(codec.decode("\xE6\xEE\xEF"sv), QString::fromUtf8("זמן"));
    EXPECT_EQ(codec.decode("\xEC\xE7\xF5"sv), QString::fromUtf8("לחץ"));
}

// UTF-16 is known by its byte order mark, or without one by the zero bytes
// of its ASCII characters; binary data and 8-bit text are none.
TEST(TextCodec, Utf16IsKnownByItsMarkOrByTheZeroBytesOfItsAscii)
{
    const auto utf16 = [](const char16_t* text, bool bigEndian) {
        std::string bytes;
        for (const char16_t* p = text; *p; ++p) {
            const char low = char(*p & 0xFF), high = char(*p >> 8);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool utf16;
    };
    const Case cases[] = {
        {"little-endian", utf16(u"\"n\",\"x\",\"y\"\n1,0.125,-7.5\n", false), true},
        {"big-endian", utf16(u"\"n\",\"x\",\"y\"\n1,0.125,-7.5\n", true), true},
        {"CJK names", utf16(u"時刻,電圧\n0,1.25\n", false), true},
        {"a line of one digit", utf16(u"1\n", false), true},
        {"CR LF line ends", utf16(u"\"n\",\"x\"\r\n1,0.125\r\n2,0.25\r\n", false), true},
        {"CR LF line ends, big-endian", utf16(u"n,x\r\n1,0.125\r\n", true), true},
        {"little-endian mark", "\xFF\xFE" "1\0\n\0"s, true},
        {"big-endian mark", "\xFE\xFF\0" "1\0\n"s, true},
        {"UTF-8", "Zeit;Gr\xC3\xB6\xC3\x9F" "e\n1;2\n", false},
        {"Windows-1252", "Zeit;Gr\xF6\xDF" "e \x80\n1;2\n", false},
        {"a zero byte in text", "1 2\n3\0 4\n"s, false},
        {"an executable", "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"s, false},
        {"16-bit samples", "\x10\0\x20\0\x31\0\x0A\0\x05\0\x41\0"s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kro::import::holdsUtf16(c.bytes), c.utf16);
    }
}
