#pragma once
// What the window shows: texts, and positions and sizes in pixels at 96 DPI
// (scaled with the monitor's DPI at run time).

namespace qel::window {

inline constexpr wchar_t kWindowClass[] = L"TForm1";
inline constexpr wchar_t kCaption[] = L"qel 1.26->2.0.2 ｺﾝﾊﾞﾀ    1.00";
inline constexpr wchar_t kFontFace[] = L"ＭＳ Ｐゴシック";
// Tried in turn where the face above is not installed.
inline constexpr const wchar_t* kFallbackFaces[] = {L"MS PGothic", L"Yu Gothic UI", L"Meiryo UI",
                                                    L"MS UI Gothic", L"IPAPGothic"};
inline constexpr int kFontHeight = 12;

inline constexpr int kClientWidth = 324;
inline constexpr int kClientHeight = 211;

struct ControlLayout {
    int id;
    const wchar_t* text;
    int left, top, width, height;
};

inline constexpr int kButton1Id = 101;
inline constexpr int kButton2Id = 102;
inline constexpr int kLabel1Id = 201;
inline constexpr int kLabel2Id = 202;
inline constexpr int kLabel3Id = 203;

inline constexpr ControlLayout kButton2{kButton2Id, L"変換(&C)", 32, 124, 117, 33};
inline constexpr ControlLayout kButton1{kButton1Id, L"参照(&B)...", 32, 52, 73, 25};
inline constexpr ControlLayout kLabel1{kLabel1Id, L"1.26の「pages.qpd」を指定して、", 32, 32, 156,
                                       12};
inline constexpr ControlLayout kLabel2{kLabel2Id, L"↓押すと、「qel.dat」を作ります。", 32, 104, 158,
                                       12};
inline constexpr ControlLayout kLabel3{
    kLabel3Id, L"このプログラム（ｺﾝﾊﾞﾀ）のカレントに生成されます。", 32, 192, 255, 12};

// Two choices: "*.qpd" and all files.
inline constexpr wchar_t kOpenFilter[] = L"*.qpd\0*.qpd\0すべてのファイル\0*.*\0";
inline constexpr int kPathCapacity = 260;

inline constexpr wchar_t kDoneText[] = L"完了です";
// The menu of the text in the box of what a run left out.
inline constexpr wchar_t kCopyMenuText[] = L"コピー(&C)";
inline constexpr wchar_t kSelectAllMenuText[] = L"すべて選択(&A)";
inline constexpr wchar_t kDoneCaption[] = L"qelConv";

}  // namespace qel::window
