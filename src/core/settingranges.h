#pragma once
// What the program can use of each number and flag it keeps in its
// settings store: the range of every numeric key, its default, and the
// check that every read of such a key goes through. The store is outside
// input too (a hand edit, another program): a value the program cannot use
// is read as the key's default, and a start says which were ignored.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>

class QSettings;

// The number of commands the command history keeps: the settings page's
// range of "history".
inline constexpr int kMinHistoryEntries = 1;
inline constexpr int kMaxHistoryEntries = 1000;

// The largest main window the settings page stores ("width", "height"; 0: not set).
inline constexpr int kMaxStoredWidth = 2560;
inline constexpr int kMaxStoredHeight = 1440;

enum class SettingKind {
    Integer,  // a whole number from least to most
    Choice,   // 0 or one power of two up to most (one option of a set of flags)
    Real,     // a finite number from least to most
    Colour,   // a 32-bit colour word, written signed or unsigned
    Flag,     // true or false (also yes/no, on/off, a number)
};

struct SettingRange {
    const char* key;
    SettingKind kind;
    double least;
    double most;
    double fallback;  // the default (a flag: 0 or 1)
};

// The range of a numeric or flag key of the program's store; nullptr for
// any other key (texts).
const SettingRange* settingRange(QStringView key);

// Every numeric and flag key of the program's store, in the order of the table.
const SettingRange* settingRangesBegin();
const SettingRange* settingRangesEnd();

// A stored value read as the key's kind: nothing when it is not one (a text
// that is no number, a number out of the range). Keys without a range take
// any value of the kind.
std::optional<qint64> storedInteger(QStringView key, const QVariant& stored);
std::optional<double> storedReal(QStringView key, const QVariant& stored);
std::optional<bool> storedFlag(const QVariant& stored);

// What a value stored for key is not, in a few words ("must be from 1 to
// 1000"); empty when the value is usable or the key has no range.
QString whyUnusable(const SettingRange& range, const QVariant& stored);

// The start's word on the numbers and flags in the file of settings that
// the program cannot use: one message naming the file and each such key
// with its value, what it must be and the default used instead; empty when
// every one is usable.
QString unusableSettingsNotice(const QSettings& settings);
