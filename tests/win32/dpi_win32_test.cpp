// The windows' controls at their designed twips, at 96 and at 144 DPI, and
// the windows laid out again when they move to a screen of another DPI. The
// system DPI is read once when a process starts, so each DPI gets a Wine
// process of its own: this program starts itself again with the prefix's
// LogPixels set, and the child measures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "platform/wide_text.h"
#include "progress/draw_progress.h"
#include "support/temp_folder.h"
#include "win32/form1.h"
#include "win32/frm_progress.h"
#include "win32/group_choice_window.h"
#include "win32/preview_window.h"
#include "wizard/form_design.h"
#include "wizard_face.h"

namespace tulvex::test {
namespace {

using namespace win32;
namespace f1 = design::form1;
namespace pr = design::progress;

// Its presence marks a process as the child; its value is the DPI the child must find, in decimal.
constexpr const char* kChildVariable = "TULVEX_DPI_CHILD";
// The layouts a child writes: before and after a change to this DPI.
constexpr const char* kChangeVariable = "TULVEX_DPI_CHANGE_TO";
// The start of a file path, not a whole one: the child appends "-start.txt" and "-changed.txt" to
// it.
constexpr const char* kLayoutVariable = "TULVEX_DPI_LAYOUT";
constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";

// Where a control is, in its parent's client coordinates.
RECT PlaceOf(HWND control) {
    // A RECT is laid out as two POINTs, so mapping two points converts both corners from screen to
    // parent coordinates in one call.
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Width and height are converted on their own and not as the difference of converted edges, which
// could round to another pixel. A twip is 1/1440 inch, so 1500 twips come to 100 pixels at 96 DPI
// and 150 at 144.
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
    // In a plain run of the whole program this test has no DPI to expect, so it skips and leaves
    // the measuring to the child.
    if (expected == nullptr) GTEST_SKIP() << "runs in a child process started by Dpi.ControlsSitAtTheirTwips";
    const int dpi = std::atoi(expected);
    // Shows that the LogPixels value written by the parent has reached this process. If it has
    // not, the comparisons below would measure against the wrong DPI, so the test ends here.
    ASSERT_EQ(SystemDpi().x, dpi);
    ASSERT_EQ(SystemDpi().y, dpi);

    Form1 form;
    RECT client{};
    GetClientRect(form.hwnd(), &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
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
        // Names the control's ID in a failure, since ExpectAt itself reports only numbers.
        SCOPED_TRACE(static_cast<int>(c.id));
        ExpectAt(form.control(c.id), c.designed, dpi);
    }
    // The pictures grow with the DPI: the banner's to its designed twips, the
    // open button's from its 16 pixels at 96 DPI.
    ExpectAt(form.control(IDC_IMAGE1), f1::kImage1, dpi);
    // The bitmap is asked from the control and only measured. Its size is checked apart from the
    // control's, because a control of the right size could still show a picture made for another
    // DPI.
    BITMAP banner{};
    ASSERT_NE(
        GetObjectW(reinterpret_cast<HBITMAP>(SendMessageW(form.control(IDC_IMAGE1), STM_GETIMAGE, IMAGE_BITMAP, 0)),
                   sizeof(banner), &banner),
        0);
    EXPECT_EQ(banner.bmWidth, design::TwipsToPixels(f1::kImage1.width, dpi));
    EXPECT_EQ(banner.bmHeight, design::TwipsToPixels(f1::kImage1.height, dpi));
    // GetIconInfo makes new bitmaps that belong to the caller, so both are deleted once the size
    // has been read.
    ICONINFO open{};
    ASSERT_TRUE(GetIconInfo(
        reinterpret_cast<HICON>(SendMessageW(form.control(IDC_CMDOPEN), BM_GETIMAGE, IMAGE_ICON, 0)), &open));
    BITMAP openBits{};
    // A black-and-white icon has no colour bitmap, only a mask of twice the height; the width is
    // the same in both, and only the width is compared.
    GetObjectW(open.hbmColor != nullptr ? open.hbmColor : open.hbmMask, sizeof(openBits), &openBits);
    if (open.hbmColor != nullptr) DeleteObject(open.hbmColor);
    if (open.hbmMask != nullptr) DeleteObject(open.hbmMask);
    // 16 pixels at 96 DPI, 24 at 144 (144 * 16 / 96).
    EXPECT_EQ(openBits.bmWidth, dpi * 16 / 96);

    // The form is handed over as the owner, so it has to outlive this window; declared later, the
    // progress window is destroyed first.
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

// The manifest the system reads at the start (this program carries the
// wizard's): awareness of each screen's DPI, in the form of Windows 10 1703
// and in the older one, and long paths.
TEST(Dpi, TheManifestAsksForEachScreensDpiAndLongPaths) {
    // Each setting is looked up by its XML namespace and name together: the two DPI settings live
    // in different namespaces, and a wrong one would find nothing.
    const struct {
        const wchar_t* space;
        const wchar_t* name;
        const wchar_t* value;
    } settings[] = {
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2"},
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
        {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware", L"true"},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(WideToUtf8(setting.name));
        wchar_t value[64] = {};
        SIZE_T size = 0;
        // With no flags and a null context the call asks about the active activation context,
        // which is the one made from the program's manifest unless another was activated. A
        // setting the manifest lacks makes the call fail, and the test stops before comparing an
        // empty value.
        ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, setting.space, setting.name, value, 64, &size));
        EXPECT_STREQ(value, setting.value);
    }
}

// --- A window laid out again at a new DPI -------------------------------

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Describes the font by what it looks like and not by its handle: the texts compared later come
// from two processes, where handles mean nothing to each other. A control that was given no font
// answers null and reads as "no font".
std::string FontText(HWND control) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW log{};
    if (font == nullptr || GetObjectW(font, sizeof(log), &log) == 0) return "no font";
    return "font " + std::to_string(log.lfHeight) + " " + std::to_string(log.lfWeight) + " " +
           WideToUtf8(log.lfFaceName);
}

std::string ClientText(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return "client " + RectText(client);
}

std::string ControlText(const char* name, HWND control) {
    return std::string(name) + " at " + RectText(PlaceOf(control)) + ", " + FontText(control);
}

// A null or unreadable bitmap gives 0x0, so a lost picture shows up as a differing line instead of
// stopping the description.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bits{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(bits), &bits) == 0) return {};
    return {bits.bmWidth, bits.bmHeight};
}

// As in the test above, the bitmaps from GetIconInfo are the caller's to delete; the icon itself
// stays with its window.
std::string IconText(const char* name, HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) return std::string(name) + " none";
    const SIZE size = BitmapSize(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return std::string(name) + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

// The size the window asks for at `dpi` (WM_GETDPISCALEDSIZE), or its own.
std::string OuterText(HWND window, int dpi) {
    SIZE size{};
    // 0 stands for "measure the window as it is". Any other value asks the window in advance,
    // without changing it: the window fills in `size` and returns nonzero when it has answered.
    if (dpi == 0) {
        RECT r{};
        GetWindowRect(window, &r);
        size = {r.right - r.left, r.bottom - r.top};
    } else if (!SendMessageW(window, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(dpi), reinterpret_cast<LPARAM>(&size))) {
        return "outer not answered";
    }
    return "outer " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

std::vector<std::string> DescribeForm1(const Form1& form, int scaledTo) {
    std::vector<std::string> lines{"Form1", ClientText(form.hwnd()), OuterText(form.hwnd(), scaledTo)};
    const struct {
        const char* name;
        Form1Control id;
    } controls[] = {
        {"picTop", IDC_PICTOP},         {"Image1", IDC_IMAGE1},       {"Label2", IDC_LABEL2},
        {"Label3", IDC_LABEL3},         {"Label1(0)", IDC_LABEL1_0},  {"txtProject", IDC_TXTPROJECT},
        {"cmdOpen", IDC_CMDOPEN},       {"List1", IDC_LIST1},         {"cmdAll", IDC_CMDALL},
        {"Label1(1)", IDC_LABEL1_1},    {"chkBackup", IDC_CHKBACKUP}, {"cmdPreview", IDC_CMDPREVIEW},
        {"cmdRestore", IDC_CMDRESTORE}, {"cmdStart", IDC_CMDSTART},   {"cmdExit", IDC_CMDEXIT},
    };
    for (const auto& c : controls) lines.push_back(ControlText(c.name, form.control(c.id)));
    // The height of an entry is kept by the list box itself and does not follow from the control's
    // rectangle or font, so it needs a line of its own to show that it was scaled.
    lines.push_back("entry height " + std::to_string(SendMessageW(form.control(IDC_LIST1), LB_GETITEMHEIGHT, 0, 0)));
    const SIZE banner =
        BitmapSize(reinterpret_cast<HBITMAP>(SendMessageW(form.control(IDC_IMAGE1), STM_GETIMAGE, IMAGE_BITMAP, 0)));
    lines.push_back("banner " + std::to_string(banner.cx) + "x" + std::to_string(banner.cy));
    lines.push_back(IconText(
        "open icon", reinterpret_cast<HICON>(SendMessageW(form.control(IDC_CMDOPEN), BM_GETIMAGE, IMAGE_ICON, 0))));
    // The big and the small icon are separate handles on the window, so each is described for
    // itself.
    lines.push_back(IconText("icon", reinterpret_cast<HICON>(SendMessageW(form.hwnd(), WM_GETICON, ICON_BIG, 0))));
    lines.push_back(
        IconText("small icon", reinterpret_cast<HICON>(SendMessageW(form.hwnd(), WM_GETICON, ICON_SMALL, 0))));
    return lines;
}

// Writes the recorded drawing commands with their coordinates, colours and texts, so that two bars
// are equal only when they were drawn the same way at the same size.
std::string PictureText(const RecordedPicture& picture) {
    std::ostringstream text;
    text << "picture " << picture.scaleWidth() << "x" << picture.scaleHeight() << ":";
    for (const auto& c : picture.picture()) {
        text << " " << (c.kind == RecordedPicture::Command::Kind::Fill ? "fill" : "text") << "(" << c.x1 << "," << c.y1
             << "," << c.x2 << "," << c.y2 << "," << c.colour << "," << c.text << ")";
    }
    return text.str();
}

// Not a plain reader: it draws 37 of 100 into picProgress1 and replaces what that bar showed.
// picProgress2 is left alone, which the caller relies on.
std::vector<std::string> DescribeProgress(frmProgress& progress, int scaledTo) {
    std::vector<std::string> lines{"frmProgress", ClientText(progress.hwnd()), OuterText(progress.hwnd(), scaledTo)};
    const struct {
        const char* name;
        ProgressControl id;
    } controls[] = {{"lblCount", IDC_LBLCOUNT},
                    {"lblFile", IDC_LBLFILE},
                    {"picProgress1", IDC_PICPROGRESS1},
                    {"picProgress2", IDC_PICPROGRESS2},
                    {"cmdAbort", IDC_CMDABORT}};
    for (const auto& c : controls) lines.push_back(ControlText(c.name, GetDlgItem(progress.hwnd(), c.id)));
    // A bar drawn now: its picture follows the box's size and the font's measures.
    DrawProgress(progress.picProgress1(), 37, 0, 100, true);
    lines.push_back(PictureText(progress.picProgress1()));
    return lines;
}

// Has no outer size line, unlike the two above, so no line of a dialog is replaced afterwards. The
// control IDs must exist in `box`, because a missing one gives a null handle to all the calls
// below.
std::vector<std::string> DescribeDialog(HWND box, const std::vector<std::pair<const char*, int>>& controls) {
    wchar_t title[128] = {};
    GetWindowTextW(box, title, 128);
    std::vector<std::string> lines{WideToUtf8(title), ClientText(box)};
    for (const auto& [name, id] : controls) {
        HWND control = GetDlgItem(box, id);
        lines.push_back(ControlText(name, control));
        wchar_t cls[32] = {};
        GetClassNameW(control, cls, 32);
        // Only list boxes answer these messages. The horizontal extent is a width in pixels set by
        // the program, so it would keep its old value if the change of DPI forgot it.
        if (std::wstring(cls) == L"ListBox") {
            lines.push_back(std::string(name) + " entry height " +
                            std::to_string(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0)) + ", scrolls " +
                            std::to_string(SendMessageW(control, LB_GETHORIZONTALEXTENT, 0, 0)));
        }
    }
    return lines;
}

// Sends the window WM_DPICHANGED as the system does when it has moved to a
// screen of `dpi`, with a suggested rectangle away from where it is, and
// expects it to have moved there.
void ChangeDpi(HWND window, int from, int dpi) {
    // The suggested size is the present one scaled by dpi / from: a window 400 wide going from 96
    // to 144 gets 600. The offset of 37 and 23 pixels makes sure that a window which ignores the
    // suggestion is caught.
    RECT r{};
    GetWindowRect(window, &r);
    RECT suggested{r.left + 37, r.top + 23, r.left + 37 + MulDiv(r.right - r.left, dpi, from),
                   r.top + 23 + MulDiv(r.bottom - r.top, dpi, from)};
    // The low and high words of wParam carry the horizontal and vertical DPI, which are equal on
    // Windows. SendMessageW returns after the window has handled the message, so the new place can
    // be read at once.
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT moved{};
    GetWindowRect(window, &moved);
    // Only the corner is checked here. The size shows in the descriptions, where it is compared
    // with that of a window started at the new DPI.
    EXPECT_EQ(moved.left, suggested.left);
    EXPECT_EQ(moved.top, suggested.top);
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    // Binary keeps the line end a single LF; ReadLines opens the file the same way, so no CR is
    // added or left at the end of a line.
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) out << line << "\n";
}

std::vector<std::string> ReadLines(const std::string& path) {
    // A file that cannot be opened gives no lines rather than an error, so callers have to check
    // that they got some.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

// Runs in the child process only: every window's layout as it starts at
// this process's DPI, and after WM_DPICHANGED has told it of another.
TEST(DpiChild, LayoutBeforeAndAfterAChangeOfDpi) {
    const char* started = std::getenv(kChildVariable);
    const char* changeTo = std::getenv(kChangeVariable);
    const char* layout = std::getenv(kLayoutVariable);
    // All three are needed: the DPI this process started at, the one to change to and where to
    // write. The parent sets them together, so one missing means that this is not its child.
    if (started == nullptr || changeTo == nullptr || layout == nullptr) {
        GTEST_SKIP() << "runs in a child process started by Dpi.AWindowMovedToAnotherDpiLooksAsOneStartedThere";
    }
    const int from = std::atoi(started);
    const int to = std::atoi(changeTo);
    std::vector<std::string> atStart;
    std::vector<std::string> afterChange;

    Form1 form;
    Append(atStart, DescribeForm1(form, 0));
    // Asked before the change, while the window is still laid out for `from`: the system also
    // sends this message ahead of WM_DPICHANGED.
    const std::string askedSize = OuterText(form.hwnd(), to);
    ChangeDpi(form.hwnd(), from, to);
    Append(afterChange, DescribeForm1(form, 0));
    // Puts the size asked in advance in place of the size measured after the change. The
    // comparison in the parent thus checks the answer to WM_GETDPISCALEDSIZE against the outer
    // size of a window started at `to`.
    afterChange[2] = askedSize;

    {
        frmProgress progress(form.hwnd());
        Append(atStart, DescribeProgress(progress, 0));
        // A full bar drawn before the change still fills the box after it,
        // until the next drawing.
        DrawProgress(progress.picProgress2(), 100, 0, 100, false);
        const std::string progressAsked = OuterText(progress.hwnd(), to);
        ChangeDpi(progress.hwnd(), from, to);
        const PictureBoxWin32& bar = progress.picProgress2();
        // The rightmost column at half height is the first place to stay empty if the full bar
        // were shown at its old, smaller width. It is read before any new drawing into this bar,
        // which would hide the fault.
        EXPECT_EQ(bar.shownPixel(static_cast<int>(bar.scaleWidth()) - 1, static_cast<int>(bar.scaleHeight()) / 2),
                  kBarColour);
        std::vector<std::string> lines = DescribeProgress(progress, 0);
        lines[2] = progressAsked;
        Append(afterChange, lines);
    }

    // Sample content that both processes build alike, so that differences in the descriptions can
    // only come from the DPI.
    EntryPreview preview;
    preview.title = "Vorschau: Form1.frm";
    for (const char* line : {"--- a/Form1.frm", "+++ b/Form1.frm", "@@ -1,2 +1,2 @@", " Sub Form_Load()",
                             "-    Tulvex.PopUp mnuDatei, Me", "+    Tulvex2.PopUp mnuDatei, Me"}) {
        preview.lines.push_back({PreviewLine::Kind::Context, line});
    }
    preview.warnings = {"Zeile 7: Warnung: Tulvex.Version steht im Designer-Teil"};
    const std::vector<std::pair<const char*, int>> previewControls = {{"txtDiff", IDC_TXTDIFF},
                                                                      {"lblWarnings", IDC_LBLWARNINGS},
                                                                      {"lstWarnings", IDC_LSTWARNINGS},
                                                                      {"cmdClose", IDOK}};
    GroupChoice choice;
    choice.prompt = "Die Projektgruppe Shop.vbg enthält mehrere Projekte. Welches soll umgestellt werden?";
    choice.items = {"Kasse.vbp (Startprojekt)", "Lager.vbp"};
    choice.paths = {"C:\\Shop\\Kasse.vbp", "C:\\Shop\\Lager.vbp"};
    choice.initial = 0;
    const std::vector<std::pair<const char*, int>> choiceControls = {
        {"prompt", IDC_CHOICE_PROMPT}, {"list", IDC_CHOICE_LIST}, {"OK", IDOK}, {"Abbrechen", IDCANCEL}};
    // Pairs each window's opening call with the controls to describe, so that both dialogs go
    // through the same steps. The two pairs run one after the other, and their lines follow in
    // that order.
    for (const auto& [show, controls] :
         std::vector<std::pair<std::function<void()>, std::vector<std::pair<const char*, int>>>>{
             {[&] { ShowPreviewWindow(form.hwnd(), preview); }, previewControls},
             {[&] { ShowGroupChoice(form.hwnd(), choice); }, choiceControls}}) {
        // Opening a dialog keeps this thread busy until it closes, so the answerer has to be
        // watching before show() is called. The callback runs on the watching thread; its messages
        // to the dialog are handled by the modal loop here. The vectors need no lock, as this
        // thread touches them again only after the answerer's destructor has joined that thread.
        BoxAnswerer answerer(GetCurrentThreadId(), [&, &controls = controls](const SeenBox& seen) {
            // The order matters: describe, change, describe again, and only then return the answer
            // that closes the dialog, because its handle is good only until then.
            Append(atStart, DescribeDialog(seen.box, controls));
            ChangeDpi(seen.box, from, to);
            Append(afterChange, DescribeDialog(seen.box, controls));
            return IDCANCEL;
        });
        show();
    }
    // Each process writes both halves, and the parent pairs them across processes. A failed EXPECT
    // above does not prevent the writing, but it does make the exit code nonzero.
    WriteLines(std::string(layout) + "-start.txt", atStart);
    WriteLines(std::string(layout) + "-changed.txt", afterChange);
}

// Holds the user's LogPixels registry value for one test and puts back what was there, so that the
// changed DPI does not stay behind for later programs. A process reads the value when it starts:
// set() affects children started afterwards, not this process.
class LogPixels {
public:
    LogPixels() {
        // Opens the key if it exists and creates it otherwise, with rights to read the old value
        // and write the new one.
        RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
        DWORD size = sizeof(m_old);
        // Whether the value existed is kept apart from its content, because "absent" and "96" must
        // be restored differently.
        m_had = RegQueryValueExW(m_key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_old), &size) ==
                ERROR_SUCCESS;
    }
    ~LogPixels() {
        if (m_had) {
            set(m_old);
        } else {
            // There was no value before, so writing any number would leave a setting behind;
            // deleting restores the former state.
            RegDeleteValueW(m_key, L"LogPixels");
        }
        RegCloseKey(m_key);
    }
    void set(DWORD dpi) {
        RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }

private:
    HKEY m_key = nullptr;
    // Written back only if m_had is true, so this start value is never put into the registry.
    DWORD m_old = 96;
    bool m_had = false;
};

// Starts this program again for the one test that `filter` names, waits for it and returns its
// exit code, 0 when the test passed or was skipped. Not being able to start it gives 255, which
// callers see as a failure like any other.
DWORD RunChild(int dpi, const char* filter = "DpiChild.ControlsSitAtTheirTwips") {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quotes keep a program path with spaces together as one argument. The command is a
    // std::wstring of its own because CreateProcessW may write into the buffer it is given.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + Utf8ToWide(filter);
    // The child inherits this process's environment, as no other is passed, so the variable has to
    // be set before CreateProcessW.
    SetEnvironmentVariableA(kChildVariable, std::to_string(dpi).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    // The child has its copy by now. Clearing the variable here, before the result is looked at,
    // covers the failed start as well.
    SetEnvironmentVariableA(kChildVariable, nullptr);
    if (!started) return 255;
    // At most two minutes. For a child still running then, the exit code read below is
    // STILL_ACTIVE (259), so a hang also fails the callers' comparison with 0.
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(Dpi, ControlsSitAtTheirTwips) {
    // Keeps a child from starting children of its own, should its filter ever let this test
    // through.
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP() << "the child measures";
    LogPixels logPixels;
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        // Must come before RunChild, since the child takes its DPI at the start and does not look
        // again.
        logPixels.set(static_cast<DWORD>(dpi));
        EXPECT_EQ(RunChild(dpi), 0u) << "the child's failures are printed above";
    }
}

// A window that moves to a screen of another DPI (WM_DPICHANGED) is laid out
// as a window started at that DPI: the same controls' places, fonts, entry
// heights and pictures, the size it asks for is that window's, and it goes
// where the system suggests. Each way between 96 and 144 DPI.
TEST(Dpi, AWindowMovedToAnotherDpiLooksAsOneStartedThere) {
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP() << "the child measures";
    // Holds the layout files of both runs and so has to live until the comparison at the end.
    TempFolder dir;
    LogPixels logPixels;
    const int dpis[] = {96, 144};
    // The first round starts at 96 and changes to 144, the second the other way round; 1 - i picks
    // the other DPI. Together they leave four files: 96-start, 96-changed, 144-start and
    // 144-changed.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(dpis[i]);
        logPixels.set(static_cast<DWORD>(dpis[i]));
        SetEnvironmentVariableA(kChangeVariable, std::to_string(dpis[1 - i]).c_str());
        SetEnvironmentVariableA(kLayoutVariable, dir.internal(std::to_string(dpis[i])).c_str());
        EXPECT_EQ(RunChild(dpis[i], "DpiChild.LayoutBeforeAndAfterAChangeOfDpi"), 0u)
            << "the child's failures are printed above";
        // Cleared after each round, so that neither variable reaches a child started by another
        // test.
        SetEnvironmentVariableA(kChangeVariable, nullptr);
        SetEnvironmentVariableA(kLayoutVariable, nullptr);
    }
    // Compares across the runs, which is why it needs a loop of its own after both have finished:
    // in the first round 96-changed.txt must equal 144-start.txt, in the second 144-changed.txt
    // must equal 96-start.txt.
    for (int i = 0; i < 2; ++i) {
        const std::string from = std::to_string(dpis[i]);
        const std::string to = std::to_string(dpis[1 - i]);
        SCOPED_TRACE(from + " DPI changed to " + to);
        const std::vector<std::string> started = ReadLines(dir.internal(to + "-start.txt"));
        const std::vector<std::string> changed = ReadLines(dir.internal(from + "-changed.txt"));
        // The two DPIs lay the windows out differently: the comparison tells.
        ASSERT_GT(started.size(), 40u);
        // Guards against a comparison that could not fail. Form1 gives 23 lines and the progress
        // window 9, so more than 40 are reached only with lines from the dialogs, and an
        // unreadable file gives none. If both DPIs started with the same layout, a window that
        // ignored the change would pass too.
        ASSERT_NE(started, ReadLines(dir.internal(from + "-start.txt")));
        // Has to hold before the loop, which uses the same index in both vectors.
        ASSERT_EQ(changed.size(), started.size());
        // Line by line, so that a failure shows the one control or picture that differs and not
        // two whole layouts.
        for (std::size_t line = 0; line < started.size(); ++line) EXPECT_EQ(changed[line], started[line]);
    }
}

}  // namespace
}  // namespace tulvex::test
