#pragma once

#include <QImage>
#include <QPointF>

#include <cmath>

// How many pixels of `image` have `color`, alpha ignored (the images are opaque pictures).
inline int countPixels(const QImage &image, QRgb color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u);
    return count;
}

// The colour of the device pixel under a point given in the image's logical pixels, made opaque.
inline QRgb pixelAt(const QImage &image, QPointF logical)
{
    const qreal dpr = image.devicePixelRatio();
    return image.pixel(int(std::floor(logical.x() * dpr)), int(std::floor(logical.y() * dpr))) |
           0xFF000000u;
}
