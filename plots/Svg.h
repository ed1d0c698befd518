// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <functional>
#include <string>

class QPainter;

// What `paint` draws on a white page of `size` pixels, as the bytes of an SVG
// file written by Qt's SVG generator; empty on failure.
std::string SvgBytes(QSize size, const std::function<void(QPainter&)>& paint);
