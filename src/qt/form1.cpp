#include "qt/form1.h"

#include <cstdint>
#include <optional>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "qt/open_dialog.h"
#include "project/project_reader.h"
#include "platform/list_order.h"
#include "platform/paths.h"
#include "qt/message_box_qt.h"
#include "qt/twips.h"
#include "platform/run_error.h"

// The pictures live in a static library, whose resource initializer the
// linker would drop unless something refers to it.
static void InitForm1Pictures() { Q_INIT_RESOURCE(form1_pictures); }

namespace tulvex {

namespace {

QFont FormFont() {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    return font;
}

QFont BannerTitleFont() {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(9.75);
    font.setWeight(QFont::Bold);
    return font;
}

// The hourglass for the whole program while it lasts.
class WaitPointer {
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Neither Enter nor Esc belongs to any button of this window.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// A label's access key only moves the focus to the control after the label.
// QLabel would also click a buddy that is a button, a moment after the key
// (Alt+E would tick or untick chkBackup), so the label's shortcut is taken
// here before the label sees it.
class FocusOnlyAccessKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        auto* label = qobject_cast<QLabel*>(watched);
        QWidget* target = label ? label->buddy() : nullptr;
        if (target == nullptr) return false;
        if (target->isEnabled()) {
            target->setFocus(Qt::ShortcutFocusReason);
            // Shows the focus frame, as a focus moved by the keyboard does.
            target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        return true;
    }
};

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window) {
    InitForm1Pictures();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(Caption));
    setFont(FormFont());

    if (const QScreen* s = screen()) {
        m_dpiX = s->logicalDotsPerInchX();
        m_dpiY = s->logicalDotsPerInchY();
    }

    QIcon icon;
    icon.addFile(QStringLiteral(":/tulvex/tulvex_icon16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/tulvex/tulvex_icon32.xpm"), QSize(32, 32));
    setWindowIcon(icon);

    createControls();

    // Fixed layout: the window can be minimised but not resized or maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twipsRect(0, 0, 9045, 7485).size());
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - rect().center());
    }

    m_txtProject->setFocus();
}

Form1::~Form1() = default;

QRect Form1::twipsRect(int left, int top, int width, int height) const {
    return QRect(qt::TwipsToPixels(left, m_dpiX), qt::TwipsToPixels(top, m_dpiY),
                 qt::TwipsToPixels(width, m_dpiX), qt::TwipsToPixels(height, m_dpiY));
}

void Form1::createControls() {
    // Created in focus order; the banner comes last.
    m_label1[0] = MakeLabel(this, "Label1_0", QStringLiteral("&Projektdatei:"));
    m_label1[0]->setGeometry(twipsRect(210, 1290, 1170, 225));

    m_txtProject = new QLineEdit(this);
    m_txtProject->setObjectName(QStringLiteral("txtProject"));
    m_txtProject->setReadOnly(true);
    m_txtProject->setGeometry(twipsRect(1890, 1260, 6600, 285));

    m_cmdOpen = MakeButton(this, "cmdOpen", QString());
    m_cmdOpen->setIcon(QIcon(QStringLiteral(":/tulvex/open_folder16.xpm")));
    m_cmdOpen->setIconSize(QSize(16, 16));
    m_cmdOpen->setAccessibleName(QStringLiteral("Projektdatei auswählen"));
    m_cmdOpen->setGeometry(twipsRect(8505, 1260, 330, 300));

    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list1->setUniformItemSizes(true);
    m_list1->setGeometry(twipsRect(1890, 1680, 6945, 2985));

    m_cmdAll = MakeButton(this, "cmdAll", QStringLiteral("Alle Dateien"));
    m_cmdAll->setGeometry(twipsRect(210, 4305, 1590, 330));
    m_cmdAll->setEnabled(false);

    m_label1[1] = MakeLabel(this, "Label1_1", QStringLiteral("&Einstellungen:"));
    m_label1[1]->setGeometry(twipsRect(315, 4935, 1170, 225));

    m_chkBackup = new QCheckBox(
        QStringLiteral("Kopie der Originaldateien im Ordner \"_Backup\" erstellen"), this);
    m_chkBackup->setObjectName(QStringLiteral("chkBackup"));
    m_chkBackup->setChecked(true);
    m_chkBackup->setGeometry(twipsRect(2100, 4935, 6840, 225));

    m_cmdStart = MakeButton(this, "cmdStart", QStringLiteral("&Starten"));
    m_cmdStart->setGeometry(twipsRect(5565, 6930, 1590, 330));
    m_cmdStart->setEnabled(false);

    m_cmdExit = MakeButton(this, "cmdExit", QStringLiteral("&Beenden"));
    m_cmdExit->setGeometry(twipsRect(7350, 6930, 1590, 330));

    // A label's access key moves the focus to the control after it, and
    // only that (see FocusOnlyAccessKey). Without a buddy a label would show
    // its "&" instead of underlining the key.
    m_label1[0]->setBuddy(m_txtProject);
    m_label1[1]->setBuddy(m_chkBackup);
    auto* accessKeys = new FocusOnlyAccessKey(this);
    m_label1[0]->installEventFilter(accessKeys);
    m_label1[1]->installEventFilter(accessKeys);

    m_picTop = new QWidget(this);
    m_picTop->setObjectName(QStringLiteral("picTop"));
    m_picTop->setGeometry(twipsRect(0, 0, 9045, 1065));
    m_picTop->setAutoFillBackground(true);
    QPalette banner = m_picTop->palette();
    banner.setColor(QPalette::Window, Qt::white);
    m_picTop->setPalette(banner);
    // The banner only shows; the focus never stops there.
    m_picTop->setFocusPolicy(Qt::NoFocus);

    m_image1 = new QLabel(m_picTop);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image1->setPixmap(QPixmap(QStringLiteral(":/tulvex/banner61x55.xpm")));
    m_image1->setGeometry(twipsRect(105, 105, 915, 825));

    m_label2 = MakeLabel(m_picTop, "Label2", QStringLiteral("Tulvex 2.0 Upgrade-Wizard"));
    m_label2->setFont(BannerTitleFont());
    m_label2->setGeometry(twipsRect(1155, 105, 7785, 330));

    m_label3 = MakeLabel(m_picTop, "Label3",
                         QStringLiteral("Dieser Assistent ersetzt Tulvex 1.0 durch die neue Version "
                                        "2.0 in allen Modulen des ausgewählten VB-Projekts."));
    m_label3->setWordWrap(true);
    m_label3->setGeometry(twipsRect(1365, 420, 7575, 540));

    QWidget::setTabOrder(m_txtProject, m_cmdOpen);
    QWidget::setTabOrder(m_cmdOpen, m_list1);
    QWidget::setTabOrder(m_list1, m_cmdAll);
    QWidget::setTabOrder(m_cmdAll, m_chkBackup);
    QWidget::setTabOrder(m_chkBackup, m_cmdStart);
    QWidget::setTabOrder(m_cmdStart, m_cmdExit);

    connect(m_cmdOpen, &QPushButton::clicked, this, &Form1::cmdOpenClick);
    connect(m_txtProject, &QLineEdit::textChanged, this, &Form1::txtProjectChange);
    connect(m_cmdAll, &QPushButton::clicked, this, &Form1::cmdAllClick);
    connect(m_cmdStart, &QPushButton::clicked, this, &Form1::cmdStartClick);
    connect(m_cmdExit, &QPushButton::clicked, this, &Form1::cmdExitClick);
}

void Form1::cmdOpenClick() {
    m_txtProject->setFocus();
    std::int32_t filterIndex = 0;
    const std::string path =
        ShowOpenDialog(this, "Projektdatei (*.vbp)|*.vbp", "Projektdatei auswählen", "", filterIndex);
    if (path.empty()) return;
    // On POSIX a backslash in a chosen name is that name's own, while the
    // program's paths take it for a separator: reading on would list, and a
    // run would convert, another project. Refused like a cancelled choice.
    if (!AbsoluteInternalPath(path)) {
        MessageBoxRequest request;
        request.text = "Der Pfad der Projektdatei enthält \"\\\" in einem Datei- oder Ordnernamen; das wird nicht "
                       "unterstützt:\r\n" +
                       path;
        qt::ShowMessageBox(this, request);
        return;
    }

    const QString text = QString::fromStdString(path);
    if (text == m_txtProject->text()) {
        // Choosing the shown project again reads it again, as it is on disk
        // now: the text box raises no change for an equal text.
        LoadProjectFiles();
    } else {
        m_txtProject->setText(text);  // the change reads the project
    }
}

void Form1::txtProjectChange() { LoadProjectFiles(); }

void Form1::LoadProjectFiles() {
    const std::string path = projectPath();
    m_projectFolder = ProjectFolderOf(path);

    std::optional<RunError> failure;
    {
        const WaitPointer hourglass;
        clearList();
        try {
            const ProjectMembers members = ReadProjectMembers(path);
            for (const std::string& entry : members.entries) addListEntry(entry);
        } catch (const RunError& error) {
            failure = error;
            clearList();
        }
    }

    const bool any = entryCount() > 0;
    m_cmdAll->setEnabled(any);
    m_cmdStart->setEnabled(any);
    if (!any) {
        addListEntry(Placeholder);
        m_list1->setEnabled(false);
    } else {
        m_list1->setEnabled(true);
    }

    // A project that the dialog found but that cannot be read (another
    // program holds it, it vanished): the window already names it and shows
    // it as a project without members, so the run cannot start on a list
    // that belongs to another project.
    if (failure) {
        MessageBoxRequest request;
        request.text = "Fehler: " + std::to_string(failure->number()) + "\r\n" + failure->description();
        qt::ShowMessageBox(this, request);
    }
}

void Form1::cmdAllClick() {
    const WaitPointer hourglass;
    // One repaint at the end instead of one per entry.
    m_list1->setUpdatesEnabled(false);
    const int count = m_list1->count();
    for (int i = 0; i < count; ++i) m_list1->item(i)->setCheckState(Qt::Checked);
    m_list1->setUpdatesEnabled(true);
}

void Form1::cmdStartClick() {
    if (m_startHandler) m_startHandler();
}

void Form1::cmdExitClick() { close(); }

void Form1::closeEvent(QCloseEvent* event) {
    if (m_runActive) {
        event->ignore();
    } else {
        event->accept();
    }
}

void Form1::setStartHandler(std::function<void()> handler) { m_startHandler = std::move(handler); }

void Form1::setRunActive(bool active) { m_runActive = active; }

void Form1::clearList() {
    m_list1->clear();
    m_entries.clear();
}

void Form1::addListEntry(const std::string& text) {
    const std::size_t position = ListInsertPosition(m_entries, text);
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(position), text);
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    m_list1->insertItem(static_cast<int>(position), item);
}

void Form1::checkIndex(int index) const {
    if (index < 0 || index >= m_list1->count()) RaiseError(err::InvalidArgument);
}

int Form1::entryCount() const { return m_list1->count(); }

int Form1::tickedCount() const {
    int ticked = 0;
    for (int i = 0; i < m_list1->count(); ++i) {
        if (m_list1->item(i)->checkState() == Qt::Checked) ++ticked;
    }
    return ticked;
}

bool Form1::isTicked(int index) const {
    checkIndex(index);
    return m_list1->item(index)->checkState() == Qt::Checked;
}

void Form1::setTicked(int index, bool ticked) {
    checkIndex(index);
    m_list1->item(index)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

std::string Form1::entryText(int index) const {
    checkIndex(index);
    return m_entries[static_cast<std::size_t>(index)];
}

bool Form1::backupChecked() const { return m_chkBackup->isChecked(); }

void Form1::setBackupChecked(bool ticked) { m_chkBackup->setChecked(ticked); }

std::string Form1::projectPath() const { return InternalPath(m_txtProject->text().toStdString()); }

}  // namespace tulvex
