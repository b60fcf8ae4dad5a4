#include "qt/message_box_qt.h"

#include <utility>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QString>
#include <QStyleFactory>

namespace tulvex::qt {

namespace {

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

QString BoxText(const std::string& text) {
    QString result = QString::fromStdString(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QMessageBox::Icon BoxIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A button box orders its buttons by the desktop's convention (GNOME puts
// "Abbrechen" first and "Ja" last). This order keeps them as the program
// names them: Ja, Nein, Abbrechen.
class ButtonOrderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonLayout) return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
};

std::vector<ButtonAnswer> BoxButtons(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, MsgAnswer::Yes},
                {QMessageBox::No, MsgAnswer::No},
                {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::YesNo: return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}};
    case MsgButtons::Ok: break;
    }
    return {{QMessageBox::Ok, MsgAnswer::Ok}};
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

MsgAnswer ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    if (Handler()) return Handler()(request);

    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    // The title is set even where it is the application's: an application
    // display name would do that, but the window system would append it to
    // every other title as well.
    box.setWindowTitle(request.title ? QString::fromStdString(*request.title) : QString::fromUtf8(kApplicationTitle));
    box.setTextFormat(Qt::PlainText);
    box.setText(BoxText(request.text));
    box.setIcon(BoxIcon(request.icon));

    // The button box takes its order from its style when the style changes,
    // so the style goes in before the buttons.
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>()) {
        auto* order = new ButtonOrderStyle(QStyleFactory::create(QApplication::style()->name()));
        order->setParent(&box);
        buttonBox->setStyle(order);
    }
    // Standard buttons bring the toolkit's translated captions ("Ja", "Nein",
    // "Abbrechen") and its usual keys: Esc answers Cancel, or No where there
    // is no Cancel, or OK where OK is the only button.
    std::vector<std::pair<QPushButton*, MsgAnswer>> added;
    for (const ButtonAnswer& b : BoxButtons(request.buttons)) added.emplace_back(box.addButton(b.button), b.answer);
    box.setDefaultButton(added.front().first);

    box.exec();
    for (const auto& [button, answer] : added) {
        if (box.clickedButton() == button) return answer;
    }
    // Closed without a button (the program is ending): what Esc would answer.
    return SettledAnswer(request, MsgAnswer::Cancel);
}

}  // namespace tulvex::qt
