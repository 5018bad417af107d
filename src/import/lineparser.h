#pragma once
// Reading one text line of a delimited data file for one FileObject: the
// fields, the x, y and z values with their scaling, date and time fields as
// Modified Julian Dates, the point label and the key text; or, for the
// header row, the column titles.
#include "import/datetimereader.h"
#include "import/fieldsplit.h"
#include "import/fileobject.h"
#include "import/readnotes.h"
#include "import/textcodec.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// The failures of LineParser::parseLine, thrown by value.
class LineParserException : public std::exception {
public:
    enum Kind { OUT_OF_DATA = 1, NAN_VALUE = 2, INF_VALUE = 3, NO_NUMBER = 4 };
    LineParserException(int kind, std::string message) : m_kind(kind), m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    int kind() const { return m_kind; }

private:
    int m_kind;
    std::string m_message;
};

class OutOfData : public LineParserException {
public:
    explicit OutOfData(std::string message) : LineParserException(OUT_OF_DATA, std::move(message)) {}
};
class NaNExcept : public LineParserException {
public:
    explicit NaNExcept(std::string message) : LineParserException(NAN_VALUE, std::move(message)) {}
};
class InfExcept : public LineParserException {
public:
    explicit InfExcept(std::string message) : LineParserException(INF_VALUE, std::move(message)) {}
};
// A line whose x and y fields hold text but no number (a comment or a
// repeated header row inside the data).
class NoNumberExcept : public LineParserException {
public:
    explicit NoNumberExcept(std::string message) : LineParserException(NO_NUMBER, std::move(message)) {}
};

// The point label of the current line, as read.
struct LineLabel {
    double x = 2147483647.0;
    double y = 2147483647.0;
    std::string text;
};

class LineParser {
public:
    // x and y of a label that no field set.
    static constexpr double NOT_SET = 2147483647.0;
    // Keys are cut to this many bytes.
    static constexpr std::size_t KEY_LIMIT = 1023;

    LineParser();
    explicit LineParser(const FileObject& source);

    // Prepares the parser for a data source (formats, field roles, y values).
    void setupDateTime(const FileObject& source);

    // How the fields of a line are separated and its numbers written
    // (Blank unless set): the loader decides it once per file, a live link
    // once per link.
    void setFieldFormat(kro::import::FieldFormat format)
    {
        m_format = format;
        m_notes.style = format.style;
        m_extents = {};
        m_cutRows = format.singleQuotes;
    }
    void setFieldStyle(kro::import::FieldStyle style) { setFieldFormat({style}); }
    // The format, and what the first rows showed of the decimal mark for
    // the notes (the loader's decision for a file).
    void setNumberStyle(const kro::import::NumberStyle& style)
    {
        setFieldFormat(style.format);
        m_notes.marks = style.marks;
        m_notes.borders = style.borders;
        m_notes.unsettled = style.unsettled;
        setColumnExtents(style.columns);
    }
    // The extents of the columns of a table aligned with blanks under a
    // rule (see ColumnExtents): a row that fits them is read as fields
    // between tabs, the rule line is passed over, and the header row is cut
    // at them too. Empty: none.
    // Rows framed by bars begin at the first row cut at its bars: lines
    // above it are no rows (see tableBegun()).
    void setColumnExtents(kro::import::ColumnExtents extents)
    {
        m_extents = std::move(extents);
        m_cutRows = !m_extents.empty() || m_format.singleQuotes;
        m_tableBegun = false;
    }
    const kro::import::ColumnExtents& columnExtents() const { return m_extents; }
    kro::import::FieldFormat fieldFormat() const { return m_format; }
    kro::import::FieldStyle fieldStyle() const { return m_format.style; }
    // The number of fields a row of the source holds: the names of its
    // header row (named), or what most of its first rows hold; 0 (unset):
    // unknown. When known, the notes count the rows that hold more fields
    // (their values are read by position, so a value may stand in another
    // column), and each column of a number role that a row ends before as
    // a missing value of that row, as an empty field is. usual: what most
    // of the first rows hold; the rows split at blanks that hold fewer are
    // counted too (a blank field is no field there: the values after it
    // move).
    void setRowFields(int fields, bool named, int usual = 0);
    int rowFields() const { return m_rowFields; }
    bool rowFieldsNamed() const { return m_rowFieldsNamed; }
    int usualFields() const { return m_usualFields; }

    // One line as read from the file, its terminator included. Data mode
    // fills x, y, z, the label, the key and the field count, or throws
    // OutOfData, NaNExcept, InfExcept or NoNumberExcept; header mode fills
    // the titles. A field of a number role (x, y, z, date, time) that is
    // empty, a missing-value word (NA, NaN, n/a, null, "." ...) or text
    // without a number is missing: that role is not read on this line. A
    // line whose x and y fields hold text but no number at all, and whose
    // date or time gave no x, is no data (NoNumberExcept; without an x
    // column its words are counted as text of their y columns); a comment line
    // ('#' first) is no data either, and
    // no failure. What was missing or read doubtfully is counted in notes().
    void parseLine(const char* line, bool header);
    void parseLine(const char* begin, const char* end, bool header);
    // The header row: the titles of the x and y columns. dataFields is the
    // number of fields of the first data row (0: unknown): a header of one
    // name fewer names the last columns. Returns the number of names.
    std::size_t readTitles(const char* begin, const char* end, std::size_t dataFields);

    // Data mode without exceptions: 0, or the LineParserException kind with
    // errorMessage() describing it. The loader uses this form.
    int parseData(const char* begin, const char* end)
    {
        // (The loader's hot path: one test before the plain split.)
        return m_cutRows ? parseCut(begin, end) : parseFields(begin, end);
    }
    const char* errorMessage() const { return m_errorMessage; }

    void resetDateErrors();

    // The Modified Julian Date of a date-and-time text read with the
    // combined format; 0 (and one noted failure) when it cannot be read.
    double dateTimeToMjd(const std::string& text);
    // The format of a date, time or date-time column that holds no field
    // ("dd/MM/yyyy", "abc"): it reads no text, and every date fails with
    // it. Empty where each format holds one.
    const std::string& formatWithoutField() const { return m_formatWithoutField; }

    // True when the line gave every value its points need: the x field (or
    // the date and time fields), the key, and no empty y field is used.
    bool lineComplete() const { return m_lineComplete; }
    bool yRead(std::size_t i) const { return m_yRead[i] != 0; }
    // True when the line held a z field with a number.
    bool zRead() const { return m_zRead; }
    // The last line was a comment line.
    bool isComment() const { return m_comment; }
    // The last line was a line of a table's drawing (a rule, a frame, psql's
    // count of rows, a line of dots), a row of dots that stands for rows a
    // print left out, or a line above a table framed by bars: no data row.
    bool isFrame() const { return m_frame; }
    // Whether the rows of a table framed by bars have begun: until the
    // first row cut at its bars, a line that is not is above the table,
    // passed over and counted in the notes. Always true for other tables.
    // A part of a file read from its middle begins with it set.
    bool tableBegun() const
    {
        return (!m_extents.atBars && m_extents.markup != kro::import::Markup::Latex) || m_tableBegun;
    }
    void setTableBegun() { m_tableBegun = true; }
    // Whether an x or y field of the last line held a number (or its date
    // or time gave x).
    bool numberRead() const { return m_numberRead; }
    // While set, a data line none of whose x and y fields holds a number
    // (the names of a table that follows, a count of rows) is not counted
    // in the notes: heldBack() says so, and the reader that finds it a row
    // after all parses it once more with this unset.
    void setHoldRowsWithoutNumber(bool on) { m_holdRows = on; }
    bool heldBack() const { return m_heldBack; }

    // Missing values, text fields and comment lines of the lines parsed
    // since the notes were last cleared.
    kro::import::ReadNotes& notes() { return m_notes; }

    // Results of the last line.
    double m_x = 0.0;
    double m_z = 0.0;
    std::vector<double> m_y;
    int m_fieldCount = 0; // saturates past the last column any role uses (or the row's fields)
    LineLabel m_annotation;
    std::string m_key;

    // Titles of the header row.
    QStringList m_yTitles;
    QString m_xTitle;
    QString m_yTitle;
    // The character set of the file's names and texts, decided from its
    // first lines.
    kro::import::TextCodec m_textCodec;

    // Date and time failures.
    int m_dateErrors = 0;
    std::string m_firstErrorFormat;
    std::string m_firstErrorText;
    bool m_lineDateError = false;

    int m_dateSeparators = 0;
    int m_datetimeSeparators = 0;
    int m_timeSeparators = 0;
    std::string m_combinedFormat;

private:
    enum Role : std::uint16_t { X = 1, Y = 2, DATE = 4, TIME = 8, DATETIME = 16, Z = 32, LABEL = 64, KEY = 128 };
    // A field of the line that the notes count once the line is known to
    // be data.
    struct LineEvent {
        int column;
        kro::import::FieldKind kind;
        const char* begin;
        const char* end;
        double value;
    };

    void noteDateError(const std::string& text);
    // The date, time or date-time roles of a field; 0, or the kind of
    // failure. pieceMissing: a piece was a missing value (no x from them).
    int readDateTimeField(std::uint16_t roles, const kro::import::FieldText& f, const char* fieldBegin,
                          const char* end, int field, bool numeric, bool& pieceMissing, bool& xRead);
    // The label and key roles of a field.
    void readTextRoles(std::uint16_t roles, const kro::import::FieldText& f, bool& keyRead);
    // parseData for the line as it is split in the file's style, and for
    // a line of a table cut at its columns (see setColumnExtents) or of a
    // file of texts in single quotes (read in double quotes).
    int parseFields(const char* begin, const char* end);
    int parseCut(const char* begin, const char* end);
    // Counts the fields of a data line the notes tell of.
    void noteLineEvents();
    // Counts a data row of `fields` fields that holds more than a row
    // should (or, split at blanks, fewer than most rows), and the columns
    // with a role from m_columns[unreached] on, which it ends before.
    void noteRowShape(const char* begin, const char* end, int fields, std::size_t unreached);
    // After a date, time or date-time piece was read: whether its text ended
    // in an offset that the format does not read, or held digits below what
    // x holds, and the note of it.
    void notePieceOffset(Role role, int field);
    void noteUnreadOffset();
    void noteUnreadText();
    // Where the text read last goes on past what its format read (npos:
    // it does not, or only with the AM or PM of a time).
    std::size_t unreadFrom(const std::string& text, std::size_t used) const;
    // A failure for a value of field [begin, end) that is (or its scaling
    // makes) infinite or NaN; the notes count the infinite values of the
    // row's x and y fields (the fields after this one from rest on, the
    // role of the next one with a role at m_columns[nextRole]).
    int failNotFinite(int kind, const char* message, int field, const char* begin, const char* end, double value,
                      const char* rest, const char* lineEnd, std::size_t nextRole);
    int fail(int kind, const char* message)
    {
        m_errorMessage = message;
        return kind;
    }
    double xFromDateTime(const std::string& text);
    // Collects a date or time text that may span sep separator characters;
    // false when the line ends inside it.
    static bool collect(const char* p, const char* end, int sep, std::string& out);
    // Sets the PM or 12-AM flag from a time text.
    void noteAmPm(const std::string& time);
    // After a date or a time piece: when the other piece came earlier (or
    // there is none), x is read from both; otherwise the piece waits for it.
    void completePiece(std::string& piece, const std::string& earlier, bool last, bool& xRead);

    const FileObject* m_source = nullptr;
    // The roles of a column and the y columns it feeds.
    struct ColumnRoles {
        int column;
        std::uint16_t roles;
        std::vector<int> ys;
    };
    std::vector<ColumnRoles> m_columns;       // columns with a role, in order
    int m_lastColumn = -1;                    // largest column with a role
    int m_rowFields = 0;                      // see setRowFields()
    bool m_rowFieldsNamed = false;
    int m_usualFields = 0;
    kro::import::ColumnExtents m_extents;     // see setColumnExtents()
    std::string m_alignedRow;                 // a row cut at the extents
    std::string_view m_wholeRow;              // ... as the line holds it, while it is parsed
    std::uint64_t m_wrappedCells = 0;         // ... its cells psql's wrapped format marks (see cutAtExtents)
    std::string m_requotedRow;                // a row of texts in single quotes, in double quotes
    bool m_cutRows = false;                   // extents or single quotes: parseCut
    int m_scanLast = -1;                      // fields are looked at up to this one
    std::vector<unsigned char> m_yRead;
    bool m_xNeutral = true;                  // the x scaling changes nothing
    std::vector<unsigned char> m_yNeutral;   // the same per y column
    bool m_lineComplete = true;
    bool m_zRead = false;
    bool m_pm = false;
    bool m_am12 = false;
    bool m_unreadOffset = false; // the last text read ended in an unread offset
    std::uint16_t m_offsetRole = 0; // the piece of this line whose text did
    int m_offsetColumn = -1;
    std::size_t m_unreadAt = std::string::npos; // the last text read went on past its format from here
    bool m_leapSecond = false;  // the last text read held a leap second
    std::uint16_t m_unreadRole = 0; // the piece of this line whose text went on past its format
    int m_unreadColumn = -1;
    std::size_t m_unreadTextAt = 0;
    int m_leapColumn = -1; // the column of this line's leap second
    std::string m_formatWithoutField; // see formatWithoutField()
    double m_roundingStep = 0; // the last text read was rounded to this step of x (seconds)
    double m_roundedStep = 0;  // ... the text of this line, in this column
    int m_roundedColumn = -1;
    std::string m_dateText;
    std::string m_timeText;
    std::string m_datetimeText;
    kro::import::DateTimeReader m_reader;
    const char* m_errorMessage = "";
    kro::import::FieldFormat m_format;
    bool m_comment = false;
    bool m_frame = false;
    bool m_tableBegun = false;
    bool m_numberRead = false;
    bool m_holdRows = false;
    bool m_heldBack = false;
    std::vector<LineEvent> m_events;
    kro::import::ReadNotes m_notes;
};
