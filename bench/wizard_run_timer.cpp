// Times one conversion run through the wizard's own windows: the project is
// loaded into Form1, every entry ticked, backups switched off and "Starten"
// pressed, on whatever Qt platform is set (offscreen for benchmarks). The
// message boxes are answered by a script: "Nein" to the backup prompt, "Ja"
// to the question about existing backups, "OK" otherwise.
//
// Usage: wizard_run_timer PROJECT.vbp   -> prints the run's seconds
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <string>

#include "qt/form1.h"
#include "qt/wizard_windows.h"
#include "qt/message_box_qt.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_run_timer PROJECT.vbp\n");
        return 2;
    }
    tulvex::Form1 form;
    tulvex::ConnectConversionRun(form);
    bool completed = false;
    tulvex::qt::SetMessageBoxHandler([&](const tulvex::MessageBoxRequest& request) {
        switch (request.buttons) {
        case tulvex::MsgButtons::YesNoCancel: return tulvex::MsgAnswer::No;
        case tulvex::MsgButtons::YesNo: return tulvex::MsgAnswer::Yes;
        case tulvex::MsgButtons::Ok: break;
        }
        completed = completed || request.icon == tulvex::MsgIcon::Information;
        if (request.icon != tulvex::MsgIcon::Information) std::fprintf(stderr, "%s\n", request.text.c_str());
        return tulvex::MsgAnswer::Ok;
    });
    form.show();
    form.findChild<QLineEdit*>("txtProject")->setText(QString::fromLocal8Bit(argv[1]));
    form.findChild<QPushButton*>("cmdAll")->click();
    form.findChild<QCheckBox*>("chkBackup")->setChecked(false);

    const auto start = std::chrono::steady_clock::now();
    form.findChild<QPushButton*>("cmdStart")->click();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!completed) {
        std::fprintf(stderr, "the run did not complete\n");
        return 1;
    }
    std::printf("%.4f\n", elapsed.count());
    return 0;
}
