// The programs support Windows 10 and later (README, both manifests), and the
// Windows tests run under Wine set to Windows 10 (scripts/wine-prefix), so
// that they do not pass on behaviour only an older system shows.

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(WindowsVersion, IsTheOldestSupportedOrNewer) {
    // RtlGetVersion tells the version as it is, whatever the manifest says.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(get_version, nullptr);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_EQ(get_version(&info), 0);
    EXPECT_GE(info.dwMajorVersion, 10u)
        << "Windows " << info.dwMajorVersion << "." << info.dwMinorVersion << " (build "
        << info.dwBuildNumber << ")";
}

}  // namespace
