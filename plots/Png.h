// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

class QImage;

// The image as the bytes of a PNG file; empty on failure.
std::string PngBytes(const QImage& image);
