#pragma once

// The main window of the Qt face, made afresh for each test, with the
// open-file dialog and the message boxes answered by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QString>

#include "conversion/run_record.h"
#include "platform/fault_injection.h"
#include "platform/sha256.h"
#include "qt/form1.h"
#include "qt/message_box_qt.h"
#include "qt/open_dialog.h"
#include "support/temp_folder.h"

namespace tulvex::test {

using Entries = std::vector<std::string>;

// The pointer Qt shows for the whole program: the override cursor, if any.
inline std::optional<Qt::CursorShape> Pointer() {
    if (const QCursor* cursor = QApplication::overrideCursor()) return cursor->shape();
    return std::nullopt;
}

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        m_form = std::make_unique<Form1>();
        qt::SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request);
            m_pointerAtBox.push_back(Pointer());
            return MsgAnswer::Ok;
        });
    }
    void TearDown() override {
        m_form.reset();
        SetOpenDialogHandler({});
        qt::SetMessageBoxHandler({});
        fault::Disarm();
    }

    template <class T>
    T* control(const char* name) {
        T* widget = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Picks the file in the open-file dialog, as the user would, through cmdOpen.
    void choose(const std::filesystem::path& file) {
        SetOpenDialogHandler([this, file](QWidget*, const OpenDialogRequest& request) {
            m_dialogs.push_back(request);
            return OpenDialogAnswer{true, QString::fromStdString(file.string()), 0};
        });
        control<QPushButton>("cmdOpen")->click();
    }
    void cancelDialog() {
        SetOpenDialogHandler([this](QWidget*, const OpenDialogRequest& request) {
            m_dialogs.push_back(request);
            return OpenDialogAnswer{};
        });
        control<QPushButton>("cmdOpen")->click();
    }
    std::filesystem::path project(const std::string& name, const std::string& content) {
        return m_folder.write(name, content);
    }

    // What a run over Demo.vbp leaves of Main.frm: the converted member, its
    // copy and the record of it, so that a restore has something to do.
    void leaveARunOfMain(const std::string& original, const std::string& converted) {
        m_folder.write("_Backup/Main.frm", original);
        m_folder.write("Main.frm", converted);
        RunRecord record;
        record.files().push_back({1, RecordedFile::State::Converted, RecordedFile::Kind::Member, "Main.frm",
                                  m_folder.internal("Main.frm"), m_folder.internal("_Backup\\Main.frm"),
                                  Sha256Hex(original), Sha256Hex(converted)});
        record.save(m_folder.internal("_Backup\\.~tvx-protokoll-Demo.vbp.txt"));
    }

    Entries entries() const {
        Entries result;
        for (int i = 0; i < m_form->entryCount(); ++i) result.push_back(m_form->entryText(i));
        return result;
    }
    Entries shownTexts() {
        Entries result;
        auto* list = control<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i) result.push_back(list->item(i)->text().toStdString());
        return result;
    }
    std::vector<bool> ticks() const {
        std::vector<bool> result;
        for (int i = 0; i < m_form->entryCount(); ++i) result.push_back(m_form->isTicked(i));
        return result;
    }

    // The enabled states of List1, cmdAll and cmdStart.
    struct Enabled {
        bool list, all, start;
        bool operator==(const Enabled&) const = default;
    };
    Enabled enabled() {
        return {control<QListWidget>("List1")->isEnabled(), control<QPushButton>("cmdAll")->isEnabled(),
                control<QPushButton>("cmdStart")->isEnabled()};
    }

    TempFolder m_folder;
    std::unique_ptr<Form1> m_form;
    std::vector<OpenDialogRequest> m_dialogs;
    std::vector<MessageBoxRequest> m_boxes;
    std::vector<std::optional<Qt::CursorShape>> m_pointerAtBox;
};

}  // namespace tulvex::test
