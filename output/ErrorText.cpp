// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorText.h"

#include <cerrno>
#include <cstring>

// Reads errno, so call it before anything else can change it.
std::string SystemError()
{
    return std::strerror(errno);
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}
