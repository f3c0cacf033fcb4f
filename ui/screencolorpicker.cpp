/*
 * Holds one process-wide picker factory: the setter swaps it, and the maker calls it when one is
 * set.
 */
#include "screencolorpicker.h"

#include <utility>

namespace {
ScreenColorPickerFactory &installedFactory()
{
    static ScreenColorPickerFactory factory;
    return factory;
}
} // namespace

ScreenColorPickerFactory setScreenColorPickerFactory(ScreenColorPickerFactory factory)
{
    // Returns the previous factory so a caller can restore it.
    return std::exchange(installedFactory(), std::move(factory));
}

std::unique_ptr<ScreenColorPicker> makeScreenColorPicker()
{
    return installedFactory() ? installedFactory()() : nullptr;
}
