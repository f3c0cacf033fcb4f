#pragma once

#include <QtGlobal>

// The named colours that the form definition uses, as ARGB numbers (alpha in the top byte).
// The definition names colours by these identifiers and the compiler turns them into values.
namespace TAlphaColors {
inline constexpr quint32 claBlack = 0xFF000000u;
inline constexpr quint32 claWhite = 0xFFFFFFFFu;
inline constexpr quint32 claRed = 0xFFFF0000u;
inline constexpr quint32 claBlue = 0xFF0000FFu;
inline constexpr quint32 claDarkgreen = 0xFF006400u;
inline constexpr quint32 claCrimson = 0xFFDC143Cu;
inline constexpr quint32 claYellow = 0xFFFFFF00u;
inline constexpr quint32 claRosybrown = 0xFFBC8F8Fu;
} // namespace TAlphaColors
