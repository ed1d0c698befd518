// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExperimentFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <toml++/toml.h>

#include "OptionHints.h"
#include "SweepValues.h"

namespace {

// A key with its value, named as written ("section.x" for a key in a table).
struct Entry
{
    std::string name;
    const toml::node* value;
    toml::source_position at;
};

// Every key of the file, tables opened unless they name an option, in the
// order of the file.
void CollectEntries(
    const toml::table& table, const std::string& prefix, std::vector<Entry>& entries)
{
    for (const auto& [key, value] : table) {
        const std::string name = prefix + std::string(key.str());
        const toml::table* inner = value.as_table();
        if (inner != nullptr && !inner->empty() && FindStudyKey(name) == nullptr)
            CollectEntries(*inner, name + ".", entries);
        else
            entries.push_back({name, &value, key.source().begin});
    }
}

std::string TypeName(const toml::node& node)
{
    switch (node.type()) {
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a float";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date and time";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::table:
    case toml::node_type::none:
        break;
    }
    return "a table";
}

// What an option's key takes, in the words of its refusal.
const char* Takes(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Flag:
        return "true or false";
    case ValueKind::Count:
        return "an integer";
    case ValueKind::Seed:
        return "an integer or a string of digits";
    case ValueKind::Number:
        return "a number";
    case ValueKind::Text:
        return "a string";
    case ValueKind::Sweep:
        break;
    }
    return "an integer, an array of integers or a string";
}

// Text with its control characters, which a quoted key or the parser's
// quote of the input may hold, written as escapes so that a message stays one
// line.
std::string Escaped(std::string_view text)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            shown += std::string("\\x") + Digits[byte >> 4] + Digits[byte & 0xf];
        else
            shown += c;
    }
    return shown;
}

// A key as the messages name it.
std::string Shown(std::string_view name)
{
    return "'" + Escaped(name) + "'";
}

bool HasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// One value as the command line writes it, if the option takes its type.
std::optional<std::string> ValueText(const toml::node& node, ValueKind kind)
{
    const bool sweep = kind == ValueKind::Sweep;
    if (const auto* integer = node.as_integer(); integer != nullptr && kind != ValueKind::Text)
        return kind == ValueKind::Flag ? std::nullopt
                                       : std::optional(std::to_string(integer->get()));
    if (const auto* number = node.as_floating_point();
        number != nullptr && kind == ValueKind::Number)
        return NumberText(number->get());
    if (const auto* text = node.as_string();
        text != nullptr && (kind == ValueKind::Text || kind == ValueKind::Seed || sweep))
        return text->get();
    return std::nullopt;
}

// The values of one key, or the reason they cannot be the option's.
std::string ReadEntry(const Entry& entry, const OptionRow& row, FileValue& value)
{
    const std::string key = Shown(entry.name);
    const toml::array* array = entry.value->as_array();
    if (array != nullptr && row.kind != ValueKind::Sweep)
        return key + " takes one value, not an array";
    if (array != nullptr && array->empty())
        return key + " takes at least one value, not an empty array";
    if (array != nullptr) {
        for (const toml::node& item : *array) {
            if (!item.is_integer())
                return key + " takes an array of integers, not one holding " + TypeName(item);
            value.texts.push_back(std::to_string(item.as_integer()->get()));
        }
        return {};
    }
    if (const auto* flag = entry.value->as_boolean();
        flag != nullptr && row.kind == ValueKind::Flag) {
        value.on = flag->get();
        return {};
    }
    const std::optional<std::string> text = ValueText(*entry.value, row.kind);
    if (!text)
        return key + " takes " + Takes(row.kind) + ", not " + TypeName(*entry.value);
    // No command line holds a NUL, and a file name of a newline is a mistake.
    if (HasControlCharacter(*text))
        return key + " takes a string without control characters";
    value.texts.push_back(*text);
    return {};
}

// The key or table that the line of the parser's error sets, as written
// there: "runs" of "runs = 2", "a.b" of "[a.b]"; empty for a line that
// holds an inline table.
std::string KeyOfLine(std::string_view text, std::uint32_t line)
{
    for (std::uint32_t at = 1; at < line && !text.empty(); ++at)
        text.remove_prefix(std::min(text.size(), text.find('\n') + 1));
    text = text.substr(0, text.find('\n'));
    // In an inline table the key set twice is one of the table's.
    if (text.find('{') != std::string_view::npos)
        return {};
    const auto trimmed = [](std::string_view part) {
        const std::size_t first = part.find_first_not_of(" \t[");
        if (first == std::string_view::npos)
            return std::string_view();
        const std::size_t last = part.find_last_not_of(" \t]\r");
        return part.substr(first, last + 1 - first);
    };
    const std::size_t first = text.find_first_not_of(" \t");
    if (first != std::string_view::npos && text[first] == '[')
        return std::string(trimmed(text.substr(0, text.find(']', first) + 1)));
    return std::string(trimmed(text.substr(0, text.find('='))));
}

// The parser's error in one line; a key or table set twice said in the
// words of a value given twice, named as written.
std::string ParseError(const toml::parse_error& e, std::string_view text)
{
    const toml::source_position at = e.source().begin;
    const std::string where
        = "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
    const std::string_view description = e.description();
    if (description.find("cannot redefine existing") != std::string_view::npos) {
        if (std::string key = KeyOfLine(text, at.line); !key.empty())
            return where + ": " + Shown(key) + " comes twice";
    }
    return where + ": " + Escaped(description);
}

} // namespace

ExperimentFile ParseExperimentFile(std::string_view text, const std::string& name)
{
    ExperimentFile file;
    const std::string named = "'" + name + "'";
    toml::table table;
    try {
        table = toml::parse(text, std::string_view(name));
    } catch (const toml::parse_error& e) {
        file.error = named + " " + ParseError(e, text);
        return file;
    }
    std::vector<Entry> entries;
    CollectEntries(table, "", entries);
    std::stable_sort(
        entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.at < b.at; });
    for (const Entry& entry : entries) {
        const OptionRow* row = FindStudyKey(entry.name);
        if (row == nullptr || !row->inFile) {
            file.error
                = named + ": unknown key " + Shown(entry.name) + DidYouMean(entry.name, FileKeys());
            return file;
        }
        FileValue value {row, {}, false};
        if (std::string problem = ReadEntry(entry, *row, value); !problem.empty()) {
            file.error = named + ": ";
            file.error += problem;
            return file;
        }
        file.values.push_back(std::move(value));
    }
    return file;
}

ExperimentFile ReadExperimentFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    if (!in || std::filesystem::is_directory(path, error)) {
        ExperimentFile file;
        file.error = path + " was not readable (missing?)";
        return file;
    }
    const std::string contents {std::istreambuf_iterator<char>(in), {}};
    return ParseExperimentFile(contents, path);
}
