// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordFields.h"

namespace {

// Never returns, which is why CountOf can end with a call to it and no return value.
[[noreturn]] void Refuse(const char* name, const char* kind)
{
    throw RecordDamaged(std::string("'") + name + "' is missing or not " + kind);
}

} // namespace

// The reference points into `object`, so it is good only while that object lives and is not
// changed. The other readers here all go through this one and so share its refusals.
const Json& MemberOf(const Json& object, const char* name)
{
    if (!object.is_object())
        throw RecordDamaged(std::string("what holds '") + name + "' is not an object");
    const auto found = object.find(name);
    if (found == object.end())
        Refuse(name, "there");
    return *found;
}

std::uint64_t CountOf(const Json& object, const char* name)
{
    const Json& value = MemberOf(object, name);
    // Unsigned goes first because is_number_integer is true of it as well: 2^63 read as signed
    // would come out negative and be refused.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        if (value.get<std::int64_t>() < 0)
            throw RecordDamaged(std::string("'") + name + "' is negative");
        return value.get<std::uint64_t>();
    }
    Refuse(name, "a whole number");
}

std::int64_t WholeOf(const Json& object, const char* name)
{
    const Json& value = MemberOf(object, name);
    // An unsigned value may be larger than a signed one can hold: 9223372036854775807 passes, one
    // more is refused instead of wrapping to a negative number.
    if (!value.is_number_integer()
        || (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX))
        Refuse(name, "a whole number");
    return value.get<std::int64_t>();
}

double NumberOf(const Json& object, const char* name)
{
    const Json& value = MemberOf(object, name);
    // Whole numbers pass too, so a stored 3 reads as 3.0.
    if (!value.is_number())
        Refuse(name, "a number");
    return value.get<double>();
}

bool FlagOf(const Json& object, const char* name)
{
    const Json& value = MemberOf(object, name);
    if (!value.is_boolean())
        Refuse(name, "true or false");
    return value.get<bool>();
}

const Json& ArrayOf(const Json& object, const char* name)
{
    const Json& value = MemberOf(object, name);
    if (!value.is_array())
        Refuse(name, "a list");
    return value;
}

const Json& ObjectOf(const Json& object, const char* name)
{
    const Json& value = MemberOf(object, name);
    if (!value.is_object())
        Refuse(name, "an object");
    return value;
}

bool Given(const Json& object, const char* name)
{
    // Only a null gives false. A member that is missing altogether is refused by MemberOf, so
    // leaving one out is not the same as saying there is none.
    return !MemberOf(object, name).is_null();
}
