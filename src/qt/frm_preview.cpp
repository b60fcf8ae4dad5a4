/*
 * Shows a diff as coloured text in a read-only box, with the warnings listed under it. The
 * constructor copies everything from the EntryPreview into the widgets, so the preview is not
 * needed afterwards. Layout rests on two shared values, the twips scale and the designed size in
 * pixels, which must both be set before placeControls first does its work. Every later resize runs
 * placeControls again, which starts from the design rectangles and adds the window's growth.
 */
#include "qt/frm_preview.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

#include "qt/picture_box_qt.h"
#include "qt/twips.h"
#include "wizard/form_design.h"

namespace tulvex {

namespace {

// A colour the style lacks stays unset in the format, so the text box's own palette shows through.
// The constructor relies on this when it asks whether a background property exists.
QTextCharFormat FormatOf(PreviewLine::Kind kind) {
    const PreviewLineStyle style = StyleOf(kind);
    QTextCharFormat format;
    if (style.hasBackground) format.setBackground(qt::PictureBoxQt::ToQColor(style.background));
    if (style.hasForeground) format.setForeground(qt::PictureBoxQt::ToQColor(style.foreground));
    if (style.bold) format.setFontWeight(QFont::Bold);
    return format;
}

// A diff lines up only in a font whose characters all have one width. The
// system's fixed font is not always one (some machines map it to a face that
// is proportional, or that Qt cannot vouch for), so each candidate is asked
// for with the fixed-pitch hint and kept only when the font Qt really picks
// is fixed pitch.
QFont DiffFont() {
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto fixed = [&system](QFont font) {
        font.setStyleHint(QFont::Monospace, QFont::PreferMatch);
        font.setFixedPitch(true);
        // A font sized in pixels reports -1 as its point size; the candidate then keeps the size
        // it came with.
        if (system.pointSizeF() > 0) font.setPointSizeF(system.pointSizeF());
        return font;
    };
    const QFont first = fixed(system);
    // QFont holds only the request, while QFontInfo describes the font that was matched, so the
    // answer has to come from the latter.
    if (QFontInfo(first).fixedPitch()) return first;
    for (const char* family : {"monospace", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Noto Mono",
                               "Courier New", "Courier"}) {
        const QFont font = fixed(QFont(QString::fromLatin1(family)));
        if (QFontInfo(font).fixedPitch()) return font;
    }
    // The named families failed, so every installed family marked as fixed pitch is tried, and
    // still checked after matching.
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family)) continue;
        const QFont font = fixed(QFont(family));
        if (QFontInfo(font).fixedPitch()) return font;
    }
    // Nothing proved to be fixed pitch: the diff is still readable, but its columns may not line
    // up.
    return first;
}

}  // namespace

frmPreview::frmPreview(const EntryPreview& preview, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QString::fromStdString(preview.title));
    setModal(true);
    // A dialog is a window, and Qt does not pass a parent's font on to windows by itself.
    if (owner) setFont(owner->font());
    if (const QScreen* s = screen()) m_twips = qt::TwipsScale(s->logicalDotsPerInchX(), s->logicalDotsPerInchY());
    const qt::TwipsScale& twips = m_twips;

    m_txtDiff = new QTextEdit(this);
    m_txtDiff->setObjectName(QStringLiteral("txtDiff"));
    m_txtDiff->setReadOnly(true);
    m_txtDiff->setLineWrapMode(QTextEdit::NoWrap);
    m_txtDiff->setFont(DiffFont());
    m_txtDiff->setGeometry(twips.rect(design::preview::kTxtDiff));
    QTextCursor cursor(m_txtDiff->document());
    bool first = true;
    for (const auto& line : preview.lines) {
        // A new document already has one empty block, which takes the first line. Three lines
        // therefore need two new blocks; inserting one each time would leave a blank line at the
        // top.
        if (!first) cursor.insertBlock();
        first = false;
        const QTextCharFormat format = FormatOf(line.kind);
        QTextBlockFormat block;
        // The character background reaches only as far as the text, so the block gets it too and
        // the colour fills the whole row. The block format is set for every line, even when empty,
        // because a new block inherits the previous one's format and would carry its colour on.
        if (format.hasProperty(QTextFormat::BackgroundBrush)) block.setBackground(format.background());
        cursor.setBlockFormat(block);
        cursor.insertText(QString::fromStdString(line.text), format);
    }
    // The box's own cursor was pushed along by the inserted text; this brings the view back to the
    // first line.
    m_txtDiff->moveCursor(QTextCursor::Start);

    m_lblWarnings = qt::MakeLabel(this, "lblWarnings", QString::fromUtf8(design::preview::kLblWarningsCaption),
                                  Qt::AlignLeft | Qt::AlignTop);
    m_lblWarnings->setGeometry(twips.rect(design::preview::kLblWarnings));
    m_lstWarnings = new QListWidget(this);
    m_lstWarnings->setObjectName(QStringLiteral("lstWarnings"));
    m_lstWarnings->setGeometry(twips.rect(design::preview::kLstWarnings));
    for (const auto& warning : preview.warnings) m_lstWarnings->addItem(QString::fromStdString(warning));
    if (preview.warnings.empty()) m_lstWarnings->addItem(QString::fromUtf8(design::preview::kNoWarnings));
    m_lblWarnings->setBuddy(m_lstWarnings);

    m_cmdClose = qt::MakeButton(this, "cmdClose", QString::fromUtf8(design::preview::kCmdCloseCaption));
    m_cmdClose->setGeometry(twips.rect(design::preview::kCmdClose));
    m_cmdClose->setDefault(true);
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    // A dialog of its own size: it can be maximised, and it is never made
    // smaller than designed, where every control has its room.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The size is stored before placeControls subtracts it. That call is made explicitly because
    // Qt may hold back the resize event of a hidden window until it is shown.
    m_designedSize = twips.rect(design::preview::kClient).size();
    setMinimumSize(m_designedSize);
    resize(m_designedSize);
    placeControls();
}

void frmPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

void frmPreview::placeControls() {
    // Until all four controls exist there is nothing to arrange, so an early resize event ends
    // here.
    if (m_txtDiff == nullptr || m_lblWarnings == nullptr || m_lstWarnings == nullptr || m_cmdClose == nullptr) return;
    // With a designed width of 600 pixels and a window 800 wide, extraX is 200. Positions are
    // computed from the design and not from the current geometry, so repeated resizing adds up no
    // error.
    const int extraX = width() - m_designedSize.width();
    const int extraY = height() - m_designedSize.height();
    const auto place = [&](QWidget* control, const design::TwipsRect& designed, design::preview::Follows follows) {
        const QRect at = m_twips.rect(designed);
        const design::preview::PixelRect to =
            design::preview::Followed({at.x(), at.y(), at.width(), at.height()}, follows, extraX, extraY);
        control->setGeometry(to.left, to.top, to.width, to.height);
    };
    namespace pv = design::preview;
    place(m_txtDiff, pv::kTxtDiff, pv::kTxtDiffFollows);
    place(m_lblWarnings, pv::kLblWarnings, pv::kLblWarningsFollows);
    place(m_lstWarnings, pv::kLstWarnings, pv::kLstWarningsFollows);
    place(m_cmdClose, pv::kCmdClose, pv::kCmdCloseFollows);
}

QString frmPreview::diffText() const { return m_txtDiff->toPlainText(); }

}  // namespace tulvex
