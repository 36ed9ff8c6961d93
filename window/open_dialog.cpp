#include "open_dialog.h"

#include <commdlg.h>

#include <vector>

#include "form_texts.h"

namespace qel::window {
namespace {

// Places the dialog on the monitor of the active window: centred across,
// a third of the way down.
UINT_PTR CALLBACK place_dialog(HWND hook, UINT message, WPARAM, LPARAM lparam) {
    if (message != WM_NOTIFY) return 0;
    const auto* note = reinterpret_cast<const OFNOTIFYW*>(lparam);
    if (note->hdr.code != CDN_INITDONE) return 0;
    const HWND dialog = GetParent(hook);
    HWND active = GetActiveWindow();
    if (!active || active == dialog) active = note->lpOFN->hwndOwner;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT box{};
    if (!GetMonitorInfoW(MonitorFromWindow(active, MONITOR_DEFAULTTOPRIMARY), &monitor) ||
        !GetWindowRect(dialog, &box))
        return 0;
    const RECT& m = monitor.rcMonitor;
    const int left = m.left + ((m.right - m.left) - (box.right - box.left)) / 2;
    const int top = m.top + ((m.bottom - m.top) - (box.bottom - box.top)) / 3;
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

}  // namespace

std::optional<std::wstring> TOpenDialog::choose(HWND owner, const std::wstring& previous) {
    std::vector<wchar_t> file(kPathCapacity, L'\0');
    // A dropped file's path may be longer than the box holds: it starts
    // empty then, rather than with another, cut-off name to confirm.
    if (previous.size() < file.size()) previous.copy(file.data(), previous.size());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kOpenFilter;
    ofn.nFilterIndex = static_cast<DWORD>(filter_index_);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    // Neither the file nor its folder need exist. The working folder is left
    // alone: the conversion always writes beside the program.
    ofn.Flags =
        OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_ENABLEHOOK;
    ofn.lpfnHook = place_dialog;
    // Cancelled, or failed: a typed name longer than the box holds fails
    // with FNERR_BUFFERTOOSMALL and is not confirmed either.
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    filter_index_ = static_cast<int>(ofn.nFilterIndex);
    return std::wstring(file.data());
}

}  // namespace qel::window
