// Positions and sizes of windows and controls, in pixels, and their scaling from the
// layouts' 96 pixels per inch to a display's.
#pragma once

namespace ferrix {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    constexpr int Right() const { return left + width; }
    constexpr int Bottom() const { return top + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The pixels per inch that layouts are written for.
inline constexpr int kLayoutDpi = 96;

// `value` pixels at `fromDpi` as pixels at `toDpi`, rounded to the nearest, halves
// away from zero (as the system's MulDiv does).
constexpr int ScaleDpi(int value, int toDpi, int fromDpi = kLayoutDpi)
{
    if (fromDpi <= 0)
        return value;
    const long long product = static_cast<long long>(value) * toDpi;
    const long long half = fromDpi / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / fromDpi);
}

// A rectangle's edges are scaled, not its size: controls that meet at 96 pixels per
// inch still meet at any other.
constexpr Rect ScaleDpi(const Rect& r, int toDpi, int fromDpi = kLayoutDpi)
{
    const int left = ScaleDpi(r.left, toDpi, fromDpi);
    const int top = ScaleDpi(r.top, toDpi, fromDpi);
    return {left, top, ScaleDpi(r.Right(), toDpi, fromDpi) - left, ScaleDpi(r.Bottom(), toDpi, fromDpi) - top};
}

constexpr Size ScaleDpi(const Size& size, int toDpi, int fromDpi = kLayoutDpi)
{
    return {ScaleDpi(size.width, toDpi, fromDpi), ScaleDpi(size.height, toDpi, fromDpi)};
}

}  // namespace ferrix
