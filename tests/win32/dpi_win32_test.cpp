// The windows' controls at their designed twips, at 96 and at 144 DPI. The
// system DPI is read once when a process starts, so each DPI gets a Wine
// process of its own: this program starts itself again with the prefix's
// LogPixels set, and the child measures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win32/form1.h"
#include "win32/frm_progress.h"
#include "wizard/form_design.h"

namespace tulvex::test {
namespace {

using namespace win32;
namespace f1 = design::form1;
namespace pr = design::progress;

constexpr const char* kChildVariable = "TULVEX_DPI_CHILD";
constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";

// Where a control is, in its parent's client coordinates.
RECT PlaceOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void ExpectAt(HWND control, const design::TwipsRect& designed, int dpi) {
    const RECT r = PlaceOf(control);
    EXPECT_EQ(r.left, design::TwipsToPixels(designed.left, dpi));
    EXPECT_EQ(r.top, design::TwipsToPixels(designed.top, dpi));
    EXPECT_EQ(r.right - r.left, design::TwipsToPixels(designed.width, dpi));
    EXPECT_EQ(r.bottom - r.top, design::TwipsToPixels(designed.height, dpi));
}

// Runs in the child process only.
TEST(DpiChild, ControlsSitAtTheirTwips) {
    const char* expected = std::getenv(kChildVariable);
    if (expected == nullptr) GTEST_SKIP() << "runs in a child process started by Dpi.ControlsSitAtTheirTwips";
    const int dpi = std::atoi(expected);
    ASSERT_EQ(SystemDpi().x, dpi);
    ASSERT_EQ(SystemDpi().y, dpi);

    Form1 form;
    RECT client{};
    GetClientRect(form.hwnd(), &client);
    EXPECT_EQ(client.right, design::TwipsToPixels(f1::kClient.width, dpi));
    EXPECT_EQ(client.bottom, design::TwipsToPixels(f1::kClient.height, dpi));
    const struct {
        Form1Control id;
        design::TwipsRect designed;
    } controls[] = {
        {IDC_PICTOP, f1::kPicTop},         {IDC_LABEL2, f1::kLabel2},         {IDC_LABEL3, f1::kLabel3},
        {IDC_LABEL1_0, f1::kLabel1_0},     {IDC_TXTPROJECT, f1::kTxtProject}, {IDC_CMDOPEN, f1::kCmdOpen},
        {IDC_LIST1, f1::kList1},           {IDC_CMDALL, f1::kCmdAll},         {IDC_LABEL1_1, f1::kLabel1_1},
        {IDC_CHKBACKUP, f1::kChkBackup},   {IDC_CMDSTART, f1::kCmdStart},     {IDC_CMDEXIT, f1::kCmdExit},
        {IDC_CMDPREVIEW, f1::kCmdPreview}, {IDC_CMDRESTORE, f1::kCmdRestore},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(static_cast<int>(c.id));
        ExpectAt(form.control(c.id), c.designed, dpi);
    }
    // The pictures grow with the DPI: the banner's to its designed twips, the
    // open button's from its 16 pixels at 96 DPI.
    ExpectAt(form.control(IDC_IMAGE1), f1::kImage1, dpi);
    BITMAP banner{};
    ASSERT_NE(
        GetObjectW(reinterpret_cast<HBITMAP>(SendMessageW(form.control(IDC_IMAGE1), STM_GETIMAGE, IMAGE_BITMAP, 0)),
                   sizeof(banner), &banner),
        0);
    EXPECT_EQ(banner.bmWidth, design::TwipsToPixels(f1::kImage1.width, dpi));
    EXPECT_EQ(banner.bmHeight, design::TwipsToPixels(f1::kImage1.height, dpi));
    ICONINFO open{};
    ASSERT_TRUE(GetIconInfo(
        reinterpret_cast<HICON>(SendMessageW(form.control(IDC_CMDOPEN), BM_GETIMAGE, IMAGE_ICON, 0)), &open));
    BITMAP openBits{};
    GetObjectW(open.hbmColor != nullptr ? open.hbmColor : open.hbmMask, sizeof(openBits), &openBits);
    if (open.hbmColor != nullptr) DeleteObject(open.hbmColor);
    if (open.hbmMask != nullptr) DeleteObject(open.hbmMask);
    EXPECT_EQ(openBits.bmWidth, dpi * 16 / 96);

    frmProgress progress(form.hwnd());
    GetClientRect(progress.hwnd(), &client);
    EXPECT_EQ(client.right, design::TwipsToPixels(pr::kClient.width, dpi));
    EXPECT_EQ(client.bottom, design::TwipsToPixels(pr::kClient.height, dpi));
    const struct {
        ProgressControl id;
        design::TwipsRect designed;
    } bars[] = {
        {IDC_LBLCOUNT, pr::kLblCount},         {IDC_LBLFILE, pr::kLblFile},   {IDC_PICPROGRESS1, pr::kPicProgress1},
        {IDC_PICPROGRESS2, pr::kPicProgress2}, {IDC_CMDABORT, pr::kCmdAbort},
    };
    for (const auto& c : bars) {
        SCOPED_TRACE(static_cast<int>(c.id));
        ExpectAt(GetDlgItem(progress.hwnd(), c.id), c.designed, dpi);
    }
    // The bars draw on their inner area, inside a border of one pixel.
    EXPECT_EQ(progress.picProgress1().scaleWidth(), design::TwipsToPixels(pr::kPicProgress1.width, dpi) - 2);
}

class LogPixels {
public:
    LogPixels() {
        RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        DWORD size = sizeof(m_old);
        m_had = RegQueryValueExW(m_key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_old), &size) ==
                ERROR_SUCCESS;
    }
    ~LogPixels() {
        if (m_had) {
            set(m_old);
        } else {
            RegDeleteValueW(m_key, L"LogPixels");
        }
        RegCloseKey(m_key);
    }
    void set(DWORD dpi) {
        RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }

private:
    HKEY m_key = nullptr;
    DWORD m_old = 96;
    bool m_had = false;
};

DWORD RunChild(int dpi) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=DpiChild.*";
    SetEnvironmentVariableA(kChildVariable, std::to_string(dpi).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    if (!started) return 255;
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(Dpi, ControlsSitAtTheirTwips) {
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP() << "the child measures";
    LogPixels logPixels;
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        logPixels.set(static_cast<DWORD>(dpi));
        EXPECT_EQ(RunChild(dpi), 0u) << "the child's failures are printed above";
    }
}

}  // namespace
}  // namespace tulvex::test
