#pragma once

class QApplication;

namespace tulvex {

// What the wizard sets on its application before its first window: its name
// and the toolkit's German texts. It sets no application display name: the
// window system would append that to every other window's title.
void SetUpWizardApplication(QApplication& app);

}  // namespace tulvex
