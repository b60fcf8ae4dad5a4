#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/windows_api.h"
#include "support/temp_folder.h"
#include "win32/form1.h"

namespace tulvex::test {

// Handles every message waiting for this thread, as the program's loop does.
void PumpWaiting();

// The Windows wizard's main window, shown and active, with a temporary folder
// for projects.
class WizardFace : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND control(win32::Form1Control id) const { return m_form->control(id); }
    // Reads the project as the open-file dialog's answer would.
    void openProject(const std::filesystem::path& project);
    // A click on a button, as the mouse gives it.
    void click(win32::Form1Control id);
    // A key as the keyboard gives it to the control with the focus.
    void pressKey(UINT virtualKey);
    void pressAltKey(char letter);
    std::string entryShown(int index) const;

    TempFolder m_folder;
    std::unique_ptr<win32::Form1> m_form;
};

}  // namespace tulvex::test
