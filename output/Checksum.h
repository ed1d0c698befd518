// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <boost/crc.hpp>
#include <cstdint>
#include <string_view>

// The CRC-32 of bytes given in any number of pieces, as zlib and PNG compute
// it: what finds a checkpoint damaged or cut short.
class Checksum
{
public:
    void Add(std::string_view bytes) { crc_.process_bytes(bytes.data(), bytes.size()); }
    std::uint32_t Value() const { return crc_.checksum(); }

private:
    boost::crc_32_type crc_;
};
