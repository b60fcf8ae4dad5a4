// Takes the README's picture of the wizard from a real window on a real X
// server, with a project loaded and some members ticked:
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/wizard_screenshot
//       "/tmp/mapeditor/Map Editor.vbp" docs/wizard.png   (one line)
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "qt/form1.h"
#include "qt/wizard_application.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wizard_screenshot <project.vbp> <picture.png>\n");
        return 2;
    }
    QApplication app(argc, argv);
    tulvex::SetUpWizardApplication(app);

    tulvex::Form1 form;
    form.show();
    form.findChild<QLineEdit*>(QStringLiteral("txtProject"))->setText(QString::fromLocal8Bit(argv[1]));
    for (int i = 0; i < form.entryCount(); i += 2) form.setTicked(i, true);

    int result = 1;
    QTimer::singleShot(1500, &app, [&] {
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        result = shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
