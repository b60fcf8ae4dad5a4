#include "qt/frm_preview.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

#include "qt/twips.h"

namespace tulvex {

namespace {

QTextCharFormat FormatOf(PreviewLine::Kind kind) {
    QTextCharFormat format;
    switch (kind) {
    case PreviewLine::Kind::Removed:
        format.setBackground(QColor(0xFF, 0xE0, 0xE0));
        format.setForeground(QColor(0xA0, 0x00, 0x00));
        break;
    case PreviewLine::Kind::Added:
        format.setBackground(QColor(0xE0, 0xF8, 0xE0));
        format.setForeground(QColor(0x00, 0x60, 0x00));
        break;
    case PreviewLine::Kind::Hunk: format.setForeground(QColor(0x00, 0x00, 0xA0)); break;
    case PreviewLine::Kind::Header: format.setFontWeight(QFont::Bold); break;
    case PreviewLine::Kind::Note:
    case PreviewLine::Kind::Marker: format.setForeground(QColor(0x60, 0x60, 0x60)); break;
    case PreviewLine::Kind::Context: break;
    }
    return format;
}

}  // namespace

frmPreview::frmPreview(const EntryPreview& preview, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QString::fromStdString(preview.title));
    setModal(true);
    if (owner) setFont(owner->font());
    qt::TwipsScale twips(96.0, 96.0);
    if (const QScreen* s = screen()) twips = qt::TwipsScale(s->logicalDotsPerInchX(), s->logicalDotsPerInchY());

    m_txtDiff = new QTextEdit(this);
    m_txtDiff->setObjectName(QStringLiteral("txtDiff"));
    m_txtDiff->setReadOnly(true);
    m_txtDiff->setLineWrapMode(QTextEdit::NoWrap);
    m_txtDiff->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_txtDiff->setGeometry(twips.rect(120, 120, 10800, 4800));
    QTextCursor cursor(m_txtDiff->document());
    bool first = true;
    for (const auto& line : preview.lines) {
        if (!first) cursor.insertBlock();
        first = false;
        const QTextCharFormat format = FormatOf(line.kind);
        QTextBlockFormat block;
        if (format.hasProperty(QTextFormat::BackgroundBrush)) block.setBackground(format.background());
        cursor.setBlockFormat(block);
        cursor.insertText(QString::fromStdString(line.text), format);
    }
    m_txtDiff->moveCursor(QTextCursor::Start);

    m_lblWarnings = qt::MakeLabel(this, "lblWarnings", QStringLiteral("&Hinweise:"), Qt::AlignLeft | Qt::AlignTop);
    m_lblWarnings->setGeometry(twips.rect(120, 5040, 2400, 225));
    m_lstWarnings = new QListWidget(this);
    m_lstWarnings->setObjectName(QStringLiteral("lstWarnings"));
    m_lstWarnings->setGeometry(twips.rect(120, 5280, 10800, 1275));
    for (const auto& warning : preview.warnings) m_lstWarnings->addItem(QString::fromStdString(warning));
    if (preview.warnings.empty()) m_lstWarnings->addItem(QStringLiteral("(keine)"));
    m_lblWarnings->setBuddy(m_lstWarnings);

    m_cmdClose = qt::MakeButton(this, "cmdClose", QStringLiteral("S&chließen"));
    m_cmdClose->setGeometry(twips.rect(9330, 6690, 1590, 330));
    m_cmdClose->setDefault(true);
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(twips.rect(0, 0, 11040, 7140).size());
}

QString frmPreview::diffText() const { return m_txtDiff->toPlainText(); }

}  // namespace tulvex
