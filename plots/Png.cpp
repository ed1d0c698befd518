// SPDX-License-Identifier: GPL-3.0-or-later
#include "Png.h"

#include <QBuffer>
#include <QImage>

// Encodes into a byte array in memory, through a QBuffer that QImage writes to like a file.
std::string PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes.toStdString();
}
