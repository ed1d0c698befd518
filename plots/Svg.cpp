// SPDX-License-Identifier: GPL-3.0-or-later
#include "Svg.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

std::string SvgBytes(QSize size, const std::function<void(QPainter&)>& paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // At the 96 dots an inch of CSS pixels, viewers show it at `size`.
    generator.setResolution(96);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    paint(painter);
    if (!painter.end())
        return {};
    return bytes.toStdString();
}
