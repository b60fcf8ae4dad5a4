#include "platform/qt/message_box_qt.h"

#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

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
    case MsgButtons::YesNo:
        return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}};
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
    box.setWindowTitle(request.title ? QString::fromStdString(*request.title)
                                     : QGuiApplication::applicationDisplayName());
    box.setTextFormat(Qt::PlainText);
    box.setText(BoxText(request.text));
    box.setIcon(BoxIcon(request.icon));

    // The standard buttons bring the toolkit's translated captions ("Ja",
    // "Nein", "Abbrechen"), but a button box orders them by the desktop's
    // convention (GNOME puts "Abbrechen" first). Giving all of them one role
    // keeps the order in which they are added.
    const std::vector<ButtonAnswer> buttons = BoxButtons(request.buttons);
    std::vector<std::pair<QAbstractButton*, MsgAnswer>> added;
    QAbstractButton* escape = nullptr;
    for (const ButtonAnswer& b : buttons) {
        QPushButton* button = box.addButton(b.button);
        box.removeButton(button);
        box.addButton(button, QMessageBox::ActionRole);
        added.emplace_back(button, b.answer);
        if (b.answer == MsgAnswer::Cancel || buttons.size() == 1) escape = button;
    }
    box.setDefaultButton(static_cast<QPushButton*>(added.front().first));
    // Esc (and the title bar's close button) answers Cancel, or OK when that
    // is the only button; a Yes/No question must be answered with one of them.
    box.setEscapeButton(escape);

    box.exec();
    for (const auto& [button, answer] : added) {
        if (box.clickedButton() == button) return answer;
    }
    // Closed without a button (the program is ending): the safe answer.
    return escape ? (escape == added.front().first ? MsgAnswer::Ok : MsgAnswer::Cancel)
                  : MsgAnswer::No;
}

}  // namespace tulvex::qt
