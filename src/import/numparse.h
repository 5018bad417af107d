#pragma once
// Locale-independent number reading for data lines. readLeadingDouble has the
// prefix semantics of the C library's atof in the "C" locale: leading white
// space is skipped, reading stops at the first character that cannot continue
// a number, and a text without a number reads 0. It never consults the
// process or thread locale, so a decimal-comma user locale cannot turn "1.5"
// into 1.
namespace kro::import {

// Reads the number at the start of [p, end). Returns the position after the
// characters used (p itself when no number was found; value is then 0).
const char* readLeadingDouble(const char* p, const char* end, double& value);

// A number written with thousands separators and nothing else: an optional
// sign, a first group of one to three digits (not led by 0), one or more
// groups of the grouping mark and exactly three digits, then optionally the
// decimal mark and at least one digit ("1,455.22" with ',' and '.';
// "931.800.000" with '.' and ','). False, value untouched, for any other
// text.
bool readGroupedNumber(const char* p, const char* end, char group, char decimal, double& value);
// The same at the start of [p, end): where the grouped number ends (its
// value set), or nullptr when the text does not begin with one.
const char* readGroupedPrefix(const char* p, const char* end, char group, char decimal, double& value);

inline double leadingDouble(const char* p, const char* end)
{
    double v = 0.0;
    readLeadingDouble(p, end, v);
    return v;
}

} // namespace kro::import
