#pragma once

#include <QImage>

// How many pixels of `image` have `color`, alpha ignored (the images are opaque pictures).
inline int countPixels(const QImage &image, QRgb color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u);
    return count;
}
