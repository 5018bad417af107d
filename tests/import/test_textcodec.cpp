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
        const char* text; // the sample's first line read in it
    };
    const Case cases[] = {
        // A sample whose end cuts a character in two is still UTF-8.
        {"UTF-8 cut", "x;Gr\xC3\xB6\n1;\xC3", "", "x;Gr\xC3\xB6"},
        // CP932 reads a backslash as one (the C library's Shift_JIS reads a
        // yen sign).
        {"CP932 path", "\x83t\x83@\x83" "C\x83\x8B,C:\\\x83" "f\x81[\x83^\\\x89\xB7\x93x.csv\n1,2\n", "Shift_JIS",
         "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB,C:\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\\xE6\xB8\xA9\xE5"
         "\xBA\xA6.csv"},
        // Windows-1252's euro and per-mille signs are no Latin-1; without
        // them the same bytes are Latin-1.
        {"Windows-1252", "Datum;Umsatz \x80;Anteil \x89\n1;2;3\n", "Windows-1252",
         "Datum;Umsatz \xE2\x82\xAC;Anteil \xE2\x80\xB0"},
        {"Latin-1", "time s,Temp \xB0" "C,U \xB5V\n1,2,3\n", "Latin-1", "time s,Temp \xC2\xB0" "C,U \xC2\xB5V"},
        // 0x98 is no character of Windows-1251: no set reads the sample.
        {"no set reads it", "\xC2\xF0\xE5\xEC\xFF;\xD2\n1;2\x98", "Latin-1",
         "\xC3\x82\xC3\xB0\xC3\xA5\xC3\xAC\xC3\xBF;\xC3\x92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextCodec codec = TextCodec::forSample(c.sample);
        EXPECT_EQ(codec.name(), QString::fromUtf8(c.set));
        EXPECT_EQ(codec.decode(c.sample.substr(0, c.sample.find('\n'))), QString::fromUtf8(c.text));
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
