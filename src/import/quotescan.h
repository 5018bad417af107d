#pragma once
// Where a record of a data file ends: at a line end outside quotes. A field
// in double quotes may hold line breaks (notes and comments columns, as
// spreadsheets, R and pandas write and read them); the record then goes on
// to the line end after its closing quote. A quote opens a field where a
// field may start (at the start of the record or after a blank, tab, comma
// or semicolon); inside, "" and \" are quotes of the text, as splitFields
// reads them.
#include <cstdint>

namespace kro::import {

class QuoteScan {
public:
    // Reads [p, end); true when a line end ('\n' or '\r') was met inside
    // quotes.
    bool feed(const char* p, const char* end)
    {
        bool lineEndInside = false;
        for (; p < end; ++p) {
            const char c = *p;
            switch (m_state) {
            case State::Out:
                if (c == '"' && opensField(m_prev))
                    m_state = State::In;
                break;
            case State::Escape:
                m_state = State::In;
                if (c == '"')
                    break;
                [[fallthrough]];
            case State::In:
                if (c == '\\')
                    m_state = State::Escape;
                else if (c == '"')
                    m_state = State::QuoteSeen;
                else if (c == '\n' || c == '\r')
                    lineEndInside = true;
                break;
            case State::QuoteSeen:
                // A doubled quote is text; any other character closes.
                m_state = c == '"' ? State::In : State::Out;
                break;
            }
            m_prev = c;
        }
        return lineEndInside;
    }
    // Inside quotes: the line end just read does not end the record.
    bool open() const { return m_state == State::In || m_state == State::Escape; }
    // Inside quotes, or just after a quote that may be doubled.
    bool busy() const { return m_state != State::Out; }
    // Goes on after bytes of the record that were passed over (they held
    // no quote, and the scan was not busy): prev is the last of them.
    void resumeAfter(char prev) { m_prev = prev; }
    // Back to the start of a record.
    void reset() { *this = QuoteScan(); }

private:
    static bool opensField(char prev)
    {
        return prev == '\n' || prev == '\r' || prev == ' ' || prev == '\t' || prev == ',' || prev == ';';
    }
    enum class State : std::uint8_t { Out, In, Escape, QuoteSeen };
    State m_state = State::Out;
    char m_prev = '\n';
};

} // namespace kro::import
