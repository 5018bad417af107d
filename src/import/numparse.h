#pragma once
// Locale-independent number reading for data lines. readLeadingDouble has the
// prefix semantics of the C library's atof in the "C" locale: leading white
// space is skipped, reading stops at the first character that cannot continue
// a number, and a text without a number reads 0. It never consults the
// process or thread locale, so a decimal-comma user locale cannot turn "1.5"
// into 1.
#include <cstddef>
#include <string_view>

namespace kro::import {

// Reads the number at the start of [p, end). Returns the position after the
// characters used (p itself when no number was found; value is then 0).
const char* readLeadingDouble(const char* p, const char* end, double& value);

// A number whose exponent a printer padded with blanks, as R's tibbles
// print them: a mantissa ("-3.25", "4"), blanks, 'e' or 'E' with its sign,
// blanks, the exponent's digits ("1.5 e- 9", "4   e+12", "-3.25e- 5"), a
// blank among them. Returns where it ends, its value set, where [p, end)
// begins with one and a blank or the end follows it; nullptr otherwise
// (value untouched).
const char* readPaddedExponent(const char* p, const char* end, double& value);

// The character at p that may group a number's thousands besides '.' and
// ',': the no-break space U+00A0 (also its one byte of a Latin-1 file), the
// narrow no-break space U+202F, the thin space U+2009, the apostrophe and
// U+2019, and with `blank` a blank. Returns its length in bytes; 0 for none.
std::size_t groupMarkLength(const char* p, const char* end, bool blank);

// A number written with thousands separators at the start of [p, end): an
// optional sign, a first group of one to three digits (not led by 0), one
// or more groups of the grouping mark `group` (the bytes of one character)
// and exactly three digits, then optionally one of the marks `decimals` and
// at least one digit ("1,455.22" with "," and "."; "931.800.000" with "."
// and ","; "12 345,67" with U+00A0 and ",."). With the comma grouping (the
// decimal mark is the point) lakh groups are read too: two digits each
// before the last three, after a first group of one or two ("2,07,372.49",
// "1,02,37,190"). Returns where the number ends, its value set; nullptr
// when the text does not begin with a grouped number or a group mark
// followed by a digit breaks the rule ("1,5", "1,234,56"; value untouched).
const char* readGroupedPrefix(const char* p, const char* end, std::string_view group, std::string_view decimals,
                              double& value);
// The same for the whole of [p, end): false, value untouched, for any
// other text.
bool readGroupedNumber(const char* p, const char* end, std::string_view group, std::string_view decimals, double& value);

// The decimal digit of another script than ASCII whose UTF-8 bytes begin at
// p: every script whose digits Unicode gives a decimal value (Arabic-Indic,
// Persian, Devanagari, Bengali, Thai ...), as Python's float() reads them.
// Returns its length in bytes, its value in digit; 0 for anything else.
std::size_t scriptDigitLength(const char* p, const char* end, int& digit);

} // namespace kro::import
