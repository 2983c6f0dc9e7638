// Copying a rectangle of a device context into a 24-bit bitmap through a DIB section. Internal to
// the Windows platform sources.
#pragma once

#include "core/image/TBitmap.h"

#include <windows.h>

#include <cstring>

namespace qv::platform::win {

/// A 24-bit bottom-up DIB section selected into a memory device context: the same row order and
/// padding as TBitmap, so the pixels move with one copy. Kept while the size stays the same.
class TDibTarget {
public:
    TDibTarget() = default;
    ~TDibTarget() { Release(); }
    TDibTarget(const TDibTarget&) = delete;
    TDibTarget& operator=(const TDibTarget&) = delete;

    /// Copies `width` x `height` pixels from (x, y) of `source` into `into` (resized to that size
    /// as a 24-bit bitmap when it differs). CAPTUREBLT makes layered windows show. Pixels the
    /// source cannot supply stay black. False when the copy fails.
    bool Copy(HDC source, int x, int y, int width, int height, TBitmap& into) {
        if (width <= 0 || height <= 0 || !Prepare(source, width, height)) {
            return false;
        }
        PatBlt(fMemory, 0, 0, width, height, BLACKNESS);
        if (!BitBlt(fMemory, 0, 0, width, height, source, x, y, SRCCOPY | CAPTUREBLT)) {
            return false;
        }
        GdiFlush();
        if (into.Width() != width || into.Height() != height || into.PixelFormat() != pf24bit) {
            into = TBitmap(width, height, pf24bit);
        }
        std::memcpy(into.Bits(), fBits, into.SizeInBytes());
        return true;
    }

private:
    bool Prepare(HDC source, int width, int height) {
        if (fBitmap != nullptr && width == fWidth && height == fHeight) {
            return true;
        }
        Release();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height; // positive: bottom row first, as TBitmap keeps it
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        fMemory = CreateCompatibleDC(source);
        fBitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &fBits, nullptr, 0);
        if (fMemory == nullptr || fBitmap == nullptr) {
            Release();
            return false;
        }
        fOld = SelectObject(fMemory, fBitmap);
        fWidth = width;
        fHeight = height;
        return true;
    }

    void Release() {
        if (fMemory != nullptr) {
            if (fOld != nullptr) {
                SelectObject(fMemory, fOld);
            }
            DeleteDC(fMemory);
        }
        if (fBitmap != nullptr) {
            DeleteObject(fBitmap);
        }
        fMemory = nullptr;
        fBitmap = nullptr;
        fOld = nullptr;
        fBits = nullptr;
        fWidth = fHeight = 0;
    }

    HDC fMemory = nullptr;
    HBITMAP fBitmap = nullptr;
    HGDIOBJ fOld = nullptr;
    void* fBits = nullptr;
    int fWidth = 0;
    int fHeight = 0;
};

/// A device context released when it goes out of scope, also when a step fails.
class TWindowDC {
public:
    TWindowDC(HWND window, HDC dc)
        : fWindow(window)
        , fDC(dc) {}
    ~TWindowDC() {
        if (fDC != nullptr) {
            ReleaseDC(fWindow, fDC);
        }
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    [[nodiscard]] HDC Get() const { return fDC; }

private:
    HWND fWindow;
    HDC fDC;
};

} // namespace qv::platform::win
