#pragma once

#include <windows.h>

namespace qel::window {

// Owns one GDI font; moving hands it over, replacing deletes the old one.
class GdiFont {
  public:
    GdiFont() = default;
    explicit GdiFont(HFONT font) : font_(font) {}
    GdiFont(GdiFont&& other) noexcept : font_(other.font_) { other.font_ = nullptr; }
    GdiFont& operator=(GdiFont&& other) noexcept {
        if (this != &other) {
            reset();
            font_ = other.font_;
            other.font_ = nullptr;
        }
        return *this;
    }
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;
    ~GdiFont() { reset(); }

    HFONT get() const { return font_; }
    void reset() {
        if (font_) DeleteObject(font_);
        font_ = nullptr;
    }

  private:
    HFONT font_ = nullptr;
};

// The window's font at `dpi`: the Japanese face, or the first installed fallback.
GdiFont create_form_font(int dpi);

}  // namespace qel::window
