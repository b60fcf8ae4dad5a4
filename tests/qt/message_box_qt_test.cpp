/*
 * Checks message boxes as the user meets them: German captions, button order, icon, modality and
 * the answer that each way out gives. ShowMessageBox blocks in an event loop of its own, so a test
 * first registers a callback with WhenModalShows; the callback inspects the box and presses
 * something, which lets the call return. One table of requests runs under the default style and
 * again under a style with the GNOME layout, and the same left-to-right order is expected both
 * times. The last test replaces the screen with a handler and then takes it away again. Style and
 * handler are process-wide, so the tests put them back.
 */
#include "qt/message_box_qt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTranslator>

#include "qt/german_translation.h"
#include "support/qt_test_app.h"

namespace tulvex {
namespace {

using test::WhenModalShows;

// Drops the mnemonic marker so that captions compare by wording alone: "&Ja" and "Ja" both give
// "Ja". The parameter is a copy because remove() edits in place.
std::string Plain(QString caption) { return caption.remove(QLatin1Char('&')).toStdString(); }

// The box's buttons from left to right, as the user sees them.
std::vector<QAbstractButton*> ButtonsLeftToRight(QMessageBox* box) {
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : box->buttons()) buttons.push_back(b);
    // The order of buttons() says nothing about the screen, so the x position decides. mapTo()
    // brings the buttons into the box's coordinates, and the positions mean something only once
    // the box has been laid out.
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    return buttons;
}

// A desktop whose convention puts "Abbrechen" first and "Ja" last.
class GnomeButtonOrder : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // QDialogButtonBox asks the style for this hint to arrange its buttons. Other hints pass
    // through to the wrapped style, so nothing but the order changes.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonLayout) return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST(GermanTranslation, StandardButtonsReadGerman) {
    // Stops here if the catalogue is missing, since the German captions below depend on it.
    ASSERT_TRUE(qt::InstallGermanTranslation(*qApp)) << "qtbase_de.qm not found (Debian package qt6-translations-l10n)";
    // Installing again adds no second translator.
    ASSERT_TRUE(qt::InstallGermanTranslation(*qApp));
    // Finds translators by parent, so it counts those owned by the application object.
    EXPECT_EQ(qApp->findChildren<QTranslator*>().size(), 1);
    // A default-constructed QLocale takes the application's default locale, so the installation
    // has to set that too, not just the captions.
    EXPECT_EQ(QLocale().language(), QLocale::German);

    QDialogButtonBox box;
    EXPECT_EQ(Plain(box.addButton(QDialogButtonBox::Yes)->text()), "Ja");
    EXPECT_EQ(Plain(box.addButton(QDialogButtonBox::No)->text()), "Nein");
    EXPECT_EQ(Plain(box.addButton(QDialogButtonBox::Cancel)->text()), "Abbrechen");
    EXPECT_EQ(Plain(box.addButton(QDialogButtonBox::Ok)->text()), "OK");
}

// Real modal boxes, answered from inside their own event loop.
TEST(QtMessageBox, RealBoxShowsTheRequestAndReturnsTheAnswer) {
    // Installed here too, so that this test does not depend on the one above having run.
    ASSERT_TRUE(qt::InstallGermanTranslation(*qApp));
    enum class Action { ClickLast, ClickFirst, Return, Escape };
    // A request without a title expects the application title. The expected buttons are listed
    // from left to right, which gives ClickFirst and ClickLast their meaning.
    struct Case {
        const char* name;
        MessageBoxRequest request;
        std::string expectedTitle;
        QMessageBox::Icon expectedIcon;
        std::vector<std::string> expectedButtons;
        Action action;
        MsgAnswer expectedAnswer;
    };
    const std::string appTitle = "Tulvex 2.0 - Upgrade-Wizard";
    // Escape must give Cancel where that button exists, No in a yes/no box, and Ok when OK is the
    // sole button. Return must give the first button, so yes/no/cancel yields Yes.
    const Case cases[] = {
        {"yes/no/cancel, question, own title, last button",
         {"Erste Zeile\r\nZweite Zeile", std::string("Titel"), MsgButtons::YesNoCancel, MsgIcon::Question},
         "Titel",
         QMessageBox::Question,
         {"Ja", "Nein", "Abbrechen"},
         Action::ClickLast,
         MsgAnswer::Cancel},
        {"yes/no/cancel, Enter takes the first button",
         {"Sichern?", std::nullopt, MsgButtons::YesNoCancel, MsgIcon::Question},
         appTitle,
         QMessageBox::Question,
         {"Ja", "Nein", "Abbrechen"},
         Action::Return,
         MsgAnswer::Yes},
        {"yes/no/cancel, Esc cancels",
         {"Sichern?", std::nullopt, MsgButtons::YesNoCancel, MsgIcon::None},
         appTitle,
         QMessageBox::NoIcon,
         {"Ja", "Nein", "Abbrechen"},
         Action::Escape,
         MsgAnswer::Cancel},
        {"yes/no, critical, Esc answers No",
         {"Wirklich abbrechen?", std::nullopt, MsgButtons::YesNo, MsgIcon::Critical},
         appTitle,
         QMessageBox::Critical,
         {"Ja", "Nein"},
         Action::Escape,
         MsgAnswer::No},
        {"yes/no, first button",
         {"Weiter?", std::nullopt, MsgButtons::YesNo, MsgIcon::Question},
         appTitle,
         QMessageBox::Question,
         {"Ja", "Nein"},
         Action::ClickFirst,
         MsgAnswer::Yes},
        {"OK, information, no title",
         {"3 Dateien wurden geändert.", std::nullopt, MsgButtons::Ok, MsgIcon::Information},
         appTitle,
         QMessageBox::Information,
         {"OK"},
         Action::Escape,
         MsgAnswer::Ok},
        {"OK, no icon",
         {"Fehler: 53\r\nDatei nicht gefunden", std::nullopt, MsgButtons::Ok, MsgIcon::None},
         appTitle,
         QMessageBox::NoIcon,
         {"OK"},
         Action::Return,
         MsgAnswer::Ok},
    };

    QWidget owner;
    owner.show();
    // setStyle() deletes the style it replaces, so the name is kept to create the same style again
    // later.
    const QString styleName = QApplication::style()->name();
    for (const bool gnome : {false, true}) {
        SCOPED_TRACE(gnome ? "GNOME button order" : "default button order");
        // Wraps a new instance of the same style, so the two passes differ in layout alone. The
        // application takes ownership of the proxy, and the proxy of the style inside it.
        if (gnome) QApplication::setStyle(new GnomeButtonOrder(QStyleFactory::create(styleName)));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Catches a call that returns without showing a box, in which case none of the checks
            // in the callback would have run.
            bool seen = false;
            // Must be registered before ShowMessageBox, which does not return until the box is
            // answered. The captured references stay valid because the callback runs during that
            // call.
            WhenModalShows([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(box, nullptr);
                seen = true;
                EXPECT_EQ(box->windowTitle().toStdString(), c.expectedTitle);
                QString expectedText = QString::fromStdString(c.request.text);
                // The box is expected to hold plain line feeds: "Erste Zeile\r\nZweite Zeile"
                // arrives as "Erste Zeile\nZweite Zeile".
                expectedText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                EXPECT_EQ(box->text().toStdString(), expectedText.toStdString());
                // With plain text, a message containing < or & is shown literally instead of being
                // detected as rich text.
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                EXPECT_EQ(box->icon(), c.expectedIcon);
                EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
                const auto buttons = ButtonsLeftToRight(box);
                ASSERT_EQ(buttons.size(), c.expectedButtons.size());
                for (std::size_t i = 0; i < buttons.size(); ++i) {
                    EXPECT_EQ(Plain(buttons[i]->text()), c.expectedButtons[i]) << "button " << i;
                    // Standard buttons, so that QMessageBox::button() finds them.
                    EXPECT_NE(box->standardButton(buttons[i]), QMessageBox::NoButton) << "button " << i;
                }
                // The leftmost button is the default under both layouts, and it is the one the
                // Return case presses.
                EXPECT_EQ(box->defaultButton(), buttons.front());
                switch (c.action) {
                case Action::ClickLast: buttons.back()->click(); break;
                case Action::ClickFirst: buttons.front()->click(); break;
                case Action::Return: QTest::keyClick(box, Qt::Key_Return); break;
                case Action::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
                }
            });
            EXPECT_EQ(qt::ShowMessageBox(&owner, c.request), c.expectedAnswer);
            EXPECT_TRUE(seen);
        }
    }
    // Later tests share the application style, so the GNOME layout must not outlast this test.
    QApplication::setStyle(QStyleFactory::create(styleName));
}

TEST(QtMessageBox, HandlerAnswersInsteadOfTheScreen) {
    std::vector<MessageBoxRequest> asked;
    // The handler refers to the local vector, so it is removed right after the call, before any
    // assertion can end the test early.
    qt::SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return MsgAnswer::No;
    });
    const MessageBoxRequest request{"Frage", std::nullopt, MsgButtons::YesNo, MsgIcon::Question};
    EXPECT_EQ(qt::ShowMessageBox(nullptr, request), MsgAnswer::No);
    qt::SetMessageBoxHandler({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Frage");
    // style() folds buttons and icon into one number, here 36 for a yes/no box with the question
    // icon.
    EXPECT_EQ(asked[0].style(), 4 + 32);

    // Without the handler the real box comes back.
    bool shown = false;
    WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = true;
        box->buttons().front()->click();
    });
    // The answer is ignored; what counts is that a box appeared. The click in the callback is what
    // ends this blocking call.
    qt::ShowMessageBox(nullptr, request);
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tulvex
