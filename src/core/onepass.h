#pragma once
// A new array of values written in one pass: each value is computed as the
// fresh memory is first written, with no fill before it. Operations on
// large curves build their result this way and leave the old values, still
// shared with the undo copy, untouched.
#include <cstddef>
#include <iterator>
#include <vector>

namespace onepass {

namespace detail {
// Position i of a generated sequence; dereferencing asks the generator for
// value i. Random access only so that the vector can size its memory from
// two positions; the vector then reads each position once, in order.
template <typename Next>
class Position {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double*;
    using reference = double;

    Position(Next* next, std::size_t i) : m_next(next), m_i(i) {}
    double operator*() const { return (*m_next)(m_i); }
    double operator[](difference_type d) const { return (*m_next)(m_i + std::size_t(d)); }
    Position& operator++() { ++m_i; return *this; }
    Position operator++(int) { Position p = *this; ++m_i; return p; }
    Position& operator--() { --m_i; return *this; }
    Position operator--(int) { Position p = *this; --m_i; return p; }
    Position& operator+=(difference_type d) { m_i += std::size_t(d); return *this; }
    Position& operator-=(difference_type d) { m_i -= std::size_t(d); return *this; }
    Position operator+(difference_type d) const { return Position(m_next, m_i + std::size_t(d)); }
    Position operator-(difference_type d) const { return Position(m_next, m_i - std::size_t(d)); }
    friend Position operator+(difference_type d, const Position& p) { return p + d; }
    difference_type operator-(const Position& o) const { return difference_type(m_i) - difference_type(o.m_i); }
    bool operator==(const Position& o) const { return m_i == o.m_i; }
    auto operator<=>(const Position& o) const { return m_i <=> o.m_i; }

private:
    Next* m_next;
    std::size_t m_i;
};
} // namespace detail

// n values: value i is next(i), asked for i = 0, 1, ..., n-1 in this order
// and once each, so next may carry a running state (a sum).
template <typename Next>
std::vector<double> generate(std::size_t n, Next next)
{
    using P = detail::Position<Next>;
    return std::vector<double>(P(&next, 0), P(&next, n));
}

// Interleaved points (x0, y0, x1, y1, ...) of which only the y values
// change: x copied, y_k replaced by y(k, old y_k), k = 0, 1, ... in order.
template <typename Y>
std::vector<double> mapY(const std::vector<double>& points, Y y)
{
    const double* p = points.data();
    return generate(points.size(), [p, &y](std::size_t i) { return (i & 1) ? y(i / 2, p[i]) : p[i]; });
}

} // namespace onepass
