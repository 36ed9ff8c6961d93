/*
 * Chooses a typeface by asking GDI which ones are installed, then builds a font from it at the
 * height the DPI calls for.
 */
#include "gdi_font.h"

#include <cwchar>

#include "form_texts.h"

namespace qel::window {
namespace {

bool face_installed(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // The zeroed struct supplies the terminating null when a name fills all the characters copied.
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    const HDC screen = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
            *reinterpret_cast<bool*>(found_flag) = true;
            // Zero stops the enumeration, since one match settles it.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

}  // namespace

GdiFont create_form_font(int dpi) {
    // Stays in use when no fallback is installed either, leaving GDI to substitute a font.
    const wchar_t* face = kFontFace;
    if (!face_installed(face)) {
        for (const wchar_t* fallback : kFallbackFaces) {
            if (face_installed(fallback)) {
                face = fallback;
                break;
            }
        }
    }
    LOGFONTW font{};
    // At 144 DPI, 12 becomes -18.
    font.lfHeight = -MulDiv(kFontHeight, dpi, 96);  // character height, not cell height
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return GdiFont(CreateFontIndirectW(&font));
}

}  // namespace qel::window
