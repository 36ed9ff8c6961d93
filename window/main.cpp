// qelConv.exe: start-up and the message loop.

#include <windows.h>
// commctrl.h needs the types windows.h declares.
#include <commctrl.h>

#include "app_texts.h"
#include "application_window.h"
#include "main_form.h"
#include "message_boxes.h"
#include "open_dialog.h"
#include "page_file_converter.h"
#include "program_paths.h"
#include "resource_ids.h"
#include "wide_text.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // Worked out before the try block because the handler below needs it as its caption.
    const std::wstring title =
        qel::window::application_title(qel::to_wide(qel::platform::program_path()));
    // LR_SHARED leaves the icon's lifetime to the system, so nothing here destroys it.
    const auto icon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON,
                                      0, 0, LR_DEFAULTSIZE | LR_SHARED));
    const auto small_icon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_ICON), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    qel::window::register_form_class(instance);

    try {
        // The order of these locals matters: they are destroyed in reverse, so Form1 goes before
        // the services it was given and before the application window that owns it.
        qel::window::TApplication Application(instance, title, icon, small_icon);
        qel::window::TOpenDialog dialog;
        qel::window::SystemMessageBoxes boxes(title, Application.Handle());
        qel::window::PageFileConverter converter;
        qel::window::TForm1 Form1(instance, {dialog, boxes, converter}, true, Application.Handle());
        // Until this call the application window has no form to hand activation or closing on to.
        Application.SetMainForm(Form1.Handle());
        // The frame is fixed: the show state the program was started with is not used.
        Form1.Show();
        MSG message{};
        BOOL got;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
            // GetMessageW returns -1 on an error, which a plain test for nonzero would take for a
            // message.
            if (got == -1) return 1;  // no message was read
            // A message the form has handled itself must not be dispatched again.
            if (Form1.PreTranslateMessage(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // WM_QUIT carries the exit code given to PostQuitMessage.
        return static_cast<int>(message.wParam);
    } catch (const std::exception&) {
        // No owner is passed, as unwinding has already destroyed the windows made above.
        MessageBoxW(nullptr, L"ウィンドウを作成できません", title.c_str(), MB_OK | MB_ICONERROR);
        return 1;
    }
}
