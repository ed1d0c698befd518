// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// A line of output built in one buffer kept from line to line, so that a row
// of many numbers costs no allocation and no stream: text copied in, numbers
// written in place by std::to_chars or whatever writes characters into room
// given.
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
        Append(Most, [value](char* at) { return std::to_chars(at, at + Most, value).ptr; });
        return *this;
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
