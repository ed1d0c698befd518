// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

// The stored form of every record: JSON objects whose members keep the order
// they were written in.
using Json = nlohmann::ordered_json;

// A stored record that does not read, naming the member: "'runs' is
// missing or not a whole number".
class RecordDamaged : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The members of a stored object, each refused with RecordDamaged when it is
// missing or of another kind.
const Json& MemberOf(const Json& object, const char* name);
std::uint64_t CountOf(const Json& object, const char* name); // 0 or more
std::int64_t WholeOf(const Json& object, const char* name);
double NumberOf(const Json& object, const char* name);
bool FlagOf(const Json& object, const char* name);
const Json& ArrayOf(const Json& object, const char* name);
const Json& ObjectOf(const Json& object, const char* name);
// A member that may be null: false when it is.
bool Given(const Json& object, const char* name);
