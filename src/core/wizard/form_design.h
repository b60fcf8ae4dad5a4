#pragma once

#include "interfaces/message_box.h"

// The designed windows of the wizard, free of any toolkit: every face places
// its controls from here, so that the faces cannot drift apart. Positions and
// sizes are in twips, 1440 per logical inch.
namespace tulvex::design {

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int kTwipsPerInch = 1440;

// Nearest whole pixel at the given logical DPI, ties to even.
constexpr int TwipsToPixels(int twips, int dpi) {
    const long long scaled = static_cast<long long>(twips) * dpi;
    long long whole = scaled / kTwipsPerInch;
    const long long rest = scaled % kTwipsPerInch;
    if (rest * 2 > kTwipsPerInch || (rest * 2 == kTwipsPerInch && whole % 2 != 0)) ++whole;
    return static_cast<int>(whole);
}

inline constexpr const char* kApplicationTitle = "Tulvex 2.0 - Upgrade-Wizard";

// The font of both windows and of every control but the banner's title.
inline constexpr const char* kFontFace = "Verdana";
inline constexpr double kFontPoints = 8.25;
inline constexpr double kBannerTitlePoints = 9.75;

namespace form1 {
inline constexpr TwipsRect kClient{0, 0, 9045, 7485};
// The banner and the three controls inside it, relative to its top left.
inline constexpr TwipsRect kPicTop{0, 0, 9045, 1065};
inline constexpr TwipsRect kImage1{105, 105, 915, 825};
inline constexpr TwipsRect kLabel2{1155, 105, 7785, 330};
inline constexpr TwipsRect kLabel3{1365, 420, 7575, 540};
inline constexpr TwipsRect kLabel1_0{210, 1290, 1170, 225};
inline constexpr TwipsRect kTxtProject{1890, 1260, 6600, 285};
inline constexpr TwipsRect kCmdOpen{8505, 1260, 330, 300};
inline constexpr TwipsRect kList1{1890, 1680, 6945, 2985};
inline constexpr TwipsRect kCmdAll{210, 4305, 1590, 330};
inline constexpr TwipsRect kLabel1_1{315, 4935, 1170, 225};
inline constexpr TwipsRect kChkBackup{2100, 4935, 6840, 225};
inline constexpr TwipsRect kCmdPreview{210, 6930, 1590, 330};
inline constexpr TwipsRect kCmdRestore{3570, 6930, 1800, 330};
inline constexpr TwipsRect kCmdStart{5565, 6930, 1590, 330};
inline constexpr TwipsRect kCmdExit{7350, 6930, 1590, 330};

inline constexpr const char* kLabel2Caption = "Tulvex 2.0 Upgrade-Wizard";
inline constexpr const char* kLabel3Caption =
    "Dieser Assistent ersetzt Tulvex 1.0 durch die neue Version 2.0 in allen Modulen des ausgewählten VB-Projekts.";
inline constexpr const char* kLabel1_0Caption = "&Projektdatei:";
inline constexpr const char* kLabel1_1Caption = "&Einstellungen:";
inline constexpr const char* kCmdAllCaption = "Alle Dateien";
inline constexpr const char* kChkBackupCaption = "Kopie der Originaldateien im Ordner \"_Backup\" erstellen";
inline constexpr const char* kCmdPreviewCaption = "&Vorschau…";
inline constexpr const char* kCmdRestoreCaption = "&Wiederherstellen…";
inline constexpr const char* kCmdStartCaption = "&Starten";
inline constexpr const char* kCmdExitCaption = "&Beenden";
// cmdOpen shows only a picture; this names it for screen readers.
inline constexpr const char* kCmdOpenName = "Projektdatei auswählen";
}  // namespace form1

// The preview of one entry's change.
namespace preview {
inline constexpr TwipsRect kClient{0, 0, 11040, 7140};
inline constexpr TwipsRect kTxtDiff{120, 120, 10800, 4800};
inline constexpr TwipsRect kLblWarnings{120, 5040, 2400, 225};
inline constexpr TwipsRect kLstWarnings{120, 5280, 10800, 1275};
inline constexpr TwipsRect kCmdClose{9330, 6690, 1590, 330};

// The preview can be resized and maximised, never below its designed size.
// The diff takes all the room the window gains, so that long lines become
// readable; the warnings below it keep their height, widen with the window
// and move down with its bottom edge; "Schließen" keeps to the bottom right
// corner.
struct Follows {
    bool moveX;
    bool moveY;
    bool growX;
    bool growY;
};
inline constexpr Follows kTxtDiffFollows{false, false, true, true};
inline constexpr Follows kLblWarningsFollows{false, true, false, false};
inline constexpr Follows kLstWarningsFollows{false, true, true, false};
inline constexpr Follows kCmdCloseFollows{true, true, false, false};

// Where a control goes when the client area is `extraX` and `extraY` pixels
// larger than designed: `designed` in pixels, left, top, width, height.
struct PixelRect {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const PixelRect&) const = default;
};
constexpr PixelRect Followed(PixelRect designed, Follows follows, int extraX, int extraY) {
    if (extraX < 0) extraX = 0;
    if (extraY < 0) extraY = 0;
    return {designed.left + (follows.moveX ? extraX : 0), designed.top + (follows.moveY ? extraY : 0),
            designed.width + (follows.growX ? extraX : 0), designed.height + (follows.growY ? extraY : 0)};
}

inline constexpr const char* kLblWarningsCaption = "&Hinweise:";
inline constexpr const char* kNoWarnings = "(keine)";
inline constexpr const char* kCmdCloseCaption = "S&chließen";
}  // namespace preview

namespace progress {
inline constexpr const char* kCaption = "Fortschritt...";
// The client area; its top left is where the window was designed on the screen.
inline constexpr TwipsRect kClient{4320, 5070, 4560, 1815};
inline constexpr TwipsRect kLblCount{210, 210, 1695, 225};
inline constexpr TwipsRect kLblFile{2100, 210, 2220, 225};
inline constexpr TwipsRect kPicProgress1{210, 630, 4215, 225};
inline constexpr TwipsRect kPicProgress2{210, 945, 4215, 225};
inline constexpr TwipsRect kCmdAbort{1575, 1260, 1485, 330};

inline constexpr const char* kLblCountCaption = "Datei 1 von 100";
inline constexpr const char* kLblFileCaption = "lblFile";
inline constexpr const char* kCmdAbortCaption = "Abbrechen";
// The window's own tag: the rewriter takes the file bar's maximum from it.
inline constexpr const char* kTag = "100";

// The click of cmdAbort asks this; "Ja" stops the run.
inline MessageBoxRequest AbortQuestion() {
    return MessageBoxRequest{"Wirklich abbrechen?", "Konverierung", MsgButtons::YesNo, MsgIcon::Question};
}
}  // namespace progress

}  // namespace tulvex::design
