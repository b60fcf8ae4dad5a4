// Takes the README's pictures of the wizard from real windows on a real X
// server, with a project loaded and some members ticked, and optionally the
// preview of the entry at INDEX:
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/wizard_screenshot
//       "/tmp/mapeditor/Map Editor.vbp" docs/wizard.png [docs/preview.png INDEX]   (one line)
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "qt/form1.h"
#include "qt/frm_preview.h"
#include "wizard/entry_preview.h"
#include "qt/wizard_application.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: wizard_screenshot <project.vbp> <picture.png> [<preview.png> <index>]\n");
        return 2;
    }
    QApplication app(argc, argv);
    tulvex::SetUpWizardApplication(app);

    tulvex::Form1 form;
    form.show();
    form.findChild<QLineEdit*>(QStringLiteral("txtProject"))->setText(QString::fromLocal8Bit(argv[1]));
    for (int i = 0; i < form.entryCount(); i += 2) form.setTicked(i, true);
    std::unique_ptr<tulvex::frmPreview> preview;
    if (argc == 5) {
        const int index = std::atoi(argv[4]);
        form.findChild<QListWidget*>(QStringLiteral("List1"))->setCurrentRow(index);
        // Shown without waiting, so that this program can take its picture.
        preview = std::make_unique<tulvex::frmPreview>(tulvex::PreviewEntry(form.state(), index), &form);
        preview->setModal(false);
    }

    int result = 1;
    QTimer::singleShot(1500, &app, [&] {
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        result = shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        if (preview) {
            preview->show();
            QTimer::singleShot(1500, &app, [&] {
                const QPixmap picture = preview->screen()->grabWindow(preview->winId());
                if (!picture.save(QString::fromLocal8Bit(argv[3]))) result = 1;
                app.quit();
            });
            return;
        }
        app.quit();
    });
    app.exec();
    return result;
}
