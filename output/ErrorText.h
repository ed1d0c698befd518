// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The pieces of the one-line messages about files.

// The system's reason for the last failed call, from errno: "No space left on
// device".
std::string SystemError();

// A path as the messages name it: 'path'.
std::string Quoted(const std::string& path);
