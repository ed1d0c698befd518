// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cassert>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace row_text {

inline constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324"
                                "25262728293031323334353637383940414243444546474849"
                                "50515253545556575859606162636465666768697071727374"
                                "75767778798081828384858687888990919293949596979899";

// The digits of `value` below 10^8, two at a time from the table, the
// length known before the first.
inline char* Short(char* at, std::uint32_t value)
{
    static constexpr std::uint32_t Powers[10]
        = {0, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};
    // 1233 / 4096 is just above log10(2): a guess of the digits less one
    // that is right or one too many.
    const int guess = (std::bit_width(value | 1) * 1233) >> 12;
    char* const end = at + guess + 1 - (value < Powers[guess] ? 1 : 0);
    char* p = end;
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, Pairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10)
        std::memcpy(p - 2, Pairs + 2 * value, 2);
    else
        *--p = static_cast<char>('0' + value);
    return end;
}

// Exactly eight digits of `value` below 10^8, leading zeros included.
inline char* Eight(char* at, std::uint32_t value)
{
    const std::uint32_t high = value / 10'000;
    const std::uint32_t low = value % 10'000;
    std::memcpy(at, Pairs + 2 * (high / 100), 2);
    std::memcpy(at + 2, Pairs + 2 * (high % 100), 2);
    std::memcpy(at + 4, Pairs + 2 * (low / 100), 2);
    std::memcpy(at + 6, Pairs + 2 * (low % 100), 2);
    return at + 8;
}

} // namespace row_text

// Writes the decimal digits of `value` at `at`, as std::to_chars writes
// them, and returns where they end; takes at most 20 characters. Long
// numbers go eight digits at a time.
inline char* DecimalText(char* at, std::uint64_t value)
{
    constexpr std::uint64_t E8 = 100'000'000;
    if (value < E8)
        return row_text::Short(at, static_cast<std::uint32_t>(value));
    if (value < E8 * E8) {
        at = row_text::Short(at, static_cast<std::uint32_t>(value / E8));
        return row_text::Eight(at, static_cast<std::uint32_t>(value % E8));
    }
    at = row_text::Short(at, static_cast<std::uint32_t>(value / (E8 * E8)));
    at = row_text::Eight(at, static_cast<std::uint32_t>(value / E8 % E8));
    return row_text::Eight(at, static_cast<std::uint32_t>(value % E8));
}

// The same, of a whole number of any sign.
template <std::integral T> char* DecimalText(char* at, T value)
{
    if constexpr (std::is_signed_v<T>) {
        if (value < 0) {
            *at++ = '-';
            return DecimalText(at, std::uint64_t {0} - static_cast<std::uint64_t>(value));
        }
    }
    return DecimalText(at, static_cast<std::uint64_t>(value));
}

// Writes the shortest text that reads back as `value` at `at`, as
// std::to_chars writes it, and returns where it ends; takes at most 32
// characters.
char* ShortestText(char* at, double value);

// Writes into room made for it beforehand: no check of the room left, the
// place kept in a register (a local cursor, which no write through a char
// pointer can alias) rather than reloaded from the buffer after every
// character.
class TextCursor
{
public:
    explicit TextCursor(char* at) : at_(at) { }
    char* End() const { return at_; }

    template <std::size_t N> TextCursor& operator<<(const char (&literal)[N])
    {
        std::memcpy(at_, literal, N - 1);
        at_ += N - 1;
        return *this;
    }
    TextCursor& operator<<(std::string_view text)
    {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
        return *this;
    }
    TextCursor& operator<<(char c)
    {
        *at_++ = c;
        return *this;
    }
    // At most 20 characters.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextCursor& operator<<(T value)
    {
        at_ = DecimalText(at_, value);
        return *this;
    }
    // At most 32 characters.
    TextCursor& Shortest(double value)
    {
        at_ = ShortestText(at_, value);
        return *this;
    }
    // `write(at)` puts characters at `at` and returns where they end.
    template <typename Write> TextCursor& Put(Write&& write)
    {
        at_ = write(at_);
        return *this;
    }

private:
    char* at_;
};

// A line of output built in one buffer kept from line to line, so that a row
// of many numbers costs no allocation and no stream: text copied in, numbers
// written in place, as std::to_chars writes them, by whatever writes
// characters into room given.
class RowText
{
public:
    void Clear() { size_ = 0; }
    std::string_view View() const { return {text_.data(), size_}; }

    // A literal, of a length known when compiling.
    template <std::size_t N> RowText& operator<<(const char (&literal)[N])
    {
        Put(literal, N - 1);
        return *this;
    }
    RowText& operator<<(std::string_view text)
    {
        Put(text.data(), text.size());
        return *this;
    }
    RowText& operator<<(char c)
    {
        *Room(1) = c;
        ++size_;
        return *this;
    }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) RowText& operator<<(T value)
    {
        constexpr std::size_t Most = 24; // "-9223372036854775808" takes 20
        Append(Most, [value](char* at) { return DecimalText(at, value); });
        return *this;
    }

    // Lets `fill(cursor)` write at most `most` characters at the end
    // through a TextCursor.
    template <typename Fill> void Line(std::size_t most, Fill&& fill)
    {
        TextCursor cursor(Room(most));
        fill(cursor);
        size_ = static_cast<std::size_t>(cursor.End() - text_.data());
        assert(size_ <= text_.size());
    }

    // Lets `write` put at most `most` characters at the end; it returns
    // where they end.
    template <typename Write> void Append(std::size_t most, Write&& write)
    {
        const char* end = write(Room(most));
        size_ = static_cast<std::size_t>(end - text_.data());
    }

    // The shortest text that reads back as `value`, as std::to_chars writes
    // it: the very double a reader's means are computed from.
    RowText& Shortest(double value);

private:
    char* Room(std::size_t count)
    {
        if (count > text_.size() - size_) [[unlikely]]
            Grow(count);
        return text_.data() + size_;
    }
    void Grow(std::size_t count);
    void Put(const char* text, std::size_t count)
    {
        std::memcpy(Room(count), text, count);
        size_ += count;
    }

    std::string text_ = std::string(1024, '\0');
    std::size_t size_ = 0;
};
