#include "qt/form1.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "qt/entry_list.h"
#include "qt/frm_preview.h"
#include "qt/group_choice_dialog.h"
#include "qt/message_box_qt.h"
#include "qt/open_dialog.h"
#include "qt/pump_events.h"
#include "platform/numbers.h"
#include "platform/run_error.h"
#include "wizard/entry_preview.h"
#include "wizard/open_dialog_filter.h"

// The pictures live in a static library, whose resource initializer the
// linker would drop unless something refers to it.
static void InitForm1Pictures() { Q_INIT_RESOURCE(form1_pictures); }

namespace tulvex {

namespace {

namespace f1 = design::form1;

QFont FormFont() {
    QFont font(QString::fromUtf8(design::kFontFace));
    font.setPointSizeF(design::kFontPoints);
    font.setWeight(QFont::Normal);
    return font;
}

QFont BannerTitleFont() {
    QFont font(QString::fromUtf8(design::kFontFace));
    font.setPointSizeF(design::kBannerTitlePoints);
    font.setWeight(QFont::Bold);
    return font;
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

// The local files a drag carries, as native paths, in the order given.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    }
    return paths;
}

// The designed labels draw their text from the top.
constexpr Qt::Alignment kLabelAlignment = Qt::AlignLeft | Qt::AlignTop;

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window) {
    InitForm1Pictures();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(Caption));
    setFont(FormFont());

    if (const QScreen* s = screen()) m_twips = qt::TwipsScale(s->logicalDotsPerInchX(), s->logicalDotsPerInchY());

    QIcon icon;
    icon.addFile(QStringLiteral(":/tulvex/tulvex_icon16.xpm"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/tulvex/tulvex_icon32.xpm"), QSize(32, 32));
    setWindowIcon(icon);

    createControls();

    // Fixed layout: the window can be minimised but not resized or maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(m_twips.rect(f1::kClient).size());
    // Files dropped anywhere on the window come to Form1 (no control of it
    // takes drops itself).
    setAcceptDrops(true);
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - rect().center());
    }

    m_txtProject->setFocus();
}

Form1::~Form1() = default;

void Form1::createControls() {
    // Created in focus order; the banner comes last.
    createProjectRow();
    createList();
    createBottomRow();
    giveLabelsTheirKeys();
    createBanner();
    setFocusOrder();
    connectEvents();
}

void Form1::createProjectRow() {
    m_label1[0] = qt::MakeLabel(this, "Label1_0", QString::fromUtf8(f1::kLabel1_0Caption), kLabelAlignment);
    m_label1[0]->setGeometry(m_twips.rect(f1::kLabel1_0));

    m_txtProject = new QLineEdit(this);
    m_txtProject->setObjectName(QStringLiteral("txtProject"));
    m_txtProject->setReadOnly(true);
    m_txtProject->setGeometry(m_twips.rect(f1::kTxtProject));

    m_cmdOpen = qt::MakeButton(this, "cmdOpen", QString());
    m_cmdOpen->setIcon(QIcon(QStringLiteral(":/tulvex/open_folder16.xpm")));
    m_cmdOpen->setIconSize(QSize(16, 16));
    m_cmdOpen->setAccessibleName(QString::fromUtf8(f1::kCmdOpenName));
    m_cmdOpen->setGeometry(m_twips.rect(f1::kCmdOpen));
}

void Form1::createList() {
    m_list1 = new qt::EntryList(kMarkRole, kMarkAlertRole, this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list1->setUniformItemSizes(true);
    m_list1->setGeometry(m_twips.rect(f1::kList1));
}

void Form1::createBottomRow() {
    // Until a project is read, cmdExit is the only push button of this row enabled.
    const auto button = [this](QPushButton*& made, const char* name, const char* caption,
                               const design::TwipsRect& where, bool enabled) {
        made = qt::MakeButton(this, name, QString::fromUtf8(caption));
        made->setGeometry(m_twips.rect(where));
        if (!enabled) made->setEnabled(false);
    };
    button(m_cmdAll, "cmdAll", f1::kCmdAllCaption, f1::kCmdAll, false);
    button(m_cmdPreview, "cmdPreview", f1::kCmdPreviewCaption, f1::kCmdPreview, false);

    m_label1[1] = qt::MakeLabel(this, "Label1_1", QString::fromUtf8(f1::kLabel1_1Caption), kLabelAlignment);
    m_label1[1]->setGeometry(m_twips.rect(f1::kLabel1_1));

    m_chkBackup = new QCheckBox(QString::fromUtf8(f1::kChkBackupCaption), this);
    m_chkBackup->setObjectName(QStringLiteral("chkBackup"));
    m_chkBackup->setChecked(true);
    m_chkBackup->setGeometry(m_twips.rect(f1::kChkBackup));

    button(m_cmdRestore, "cmdRestore", f1::kCmdRestoreCaption, f1::kCmdRestore, false);
    button(m_cmdStart, "cmdStart", f1::kCmdStartCaption, f1::kCmdStart, false);
    button(m_cmdExit, "cmdExit", f1::kCmdExitCaption, f1::kCmdExit, true);
}

void Form1::giveLabelsTheirKeys() {
    // A label's access key moves the focus to the control after it, and
    // only that (see FocusOnlyAccessKey). Without a buddy a label would show
    // its "&" instead of underlining the key.
    m_label1[0]->setBuddy(m_txtProject);
    m_label1[1]->setBuddy(m_chkBackup);
    auto* accessKeys = new FocusOnlyAccessKey(this);
    m_label1[0]->installEventFilter(accessKeys);
    m_label1[1]->installEventFilter(accessKeys);
}

void Form1::createBanner() {
    m_picTop = new QWidget(this);
    m_picTop->setObjectName(QStringLiteral("picTop"));
    m_picTop->setGeometry(m_twips.rect(f1::kPicTop));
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
    m_image1->setGeometry(m_twips.rect(f1::kImage1));

    m_label2 = qt::MakeLabel(m_picTop, "Label2", QString::fromUtf8(f1::kLabel2Caption), kLabelAlignment);
    m_label2->setFont(BannerTitleFont());
    m_label2->setGeometry(m_twips.rect(f1::kLabel2));

    m_label3 = qt::MakeLabel(m_picTop, "Label3", QString::fromUtf8(f1::kLabel3Caption), kLabelAlignment);
    m_label3->setWordWrap(true);
    m_label3->setGeometry(m_twips.rect(f1::kLabel3));
}

void Form1::setFocusOrder() {
    QWidget::setTabOrder(m_txtProject, m_cmdOpen);
    QWidget::setTabOrder(m_cmdOpen, m_list1);
    QWidget::setTabOrder(m_list1, m_cmdAll);
    // The two added buttons sit in the bottom row, left of cmdStart: the
    // focus walks that row from left to right after the check box.
    QWidget::setTabOrder(m_cmdAll, m_chkBackup);
    QWidget::setTabOrder(m_chkBackup, m_cmdPreview);
    QWidget::setTabOrder(m_cmdPreview, m_cmdRestore);
    QWidget::setTabOrder(m_cmdRestore, m_cmdStart);
    QWidget::setTabOrder(m_cmdStart, m_cmdExit);
}

void Form1::connectEvents() {
    connect(m_cmdOpen, &QPushButton::clicked, this, &Form1::cmdOpen_Click);
    connect(m_txtProject, &QLineEdit::textChanged, this, &Form1::txtProject_Change);
    connect(m_list1, &QListWidget::itemChanged, this, &Form1::List1_ItemCheck);
    connect(m_cmdAll, &QPushButton::clicked, this, &Form1::cmdAll_Click);
    connect(m_cmdRestore, &QPushButton::clicked, this, &Form1::cmdRestore_Click);
    connect(m_cmdPreview, &QPushButton::clicked, this, [this] { showPreview(m_state.selectedIndex()); });
    connect(m_list1, &QListWidget::itemSelectionChanged, this, &Form1::List1_SelectionChanged);
    connect(m_list1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { showPreview(m_list1->row(item)); });
    connect(m_cmdStart, &QPushButton::clicked, this, &Form1::cmdStart_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &Form1::cmdExit_Click);
}

void Form1::cmdOpen_Click() {
    m_txtProject->setFocus();
    std::int32_t filterIndex = 0;
    std::string shownFolder;
    const std::string path = ShowOpenDialog(this, kProjectDialogFilter, kProjectDialogTitle, m_state.openDialogFolder(),
                                            filterIndex, &shownFolder);
    if (m_state.openDialogClosed(path, shownFolder) == MainWindowState::Choice::WriteText) {
        m_txtProject->setText(QString::fromStdString(m_state.chosenText()));  // the change reads the project
    }
}

void Form1::projectsGiven(const std::vector<std::string>& arguments) { takeChoice(m_state.projectsGiven(arguments)); }

void Form1::takeChoice(MainWindowState::Choice choice) {
    if (choice == MainWindowState::Choice::WriteText) {
        m_txtProject->setText(QString::fromStdString(m_state.chosenText()));  // the change reads the project
    }
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    // Any local file is taken: one that is no project is refused with a
    // message on the drop, which a refused drag could not give.
    // While a modal window is open the main window takes nothing.
    if (QApplication::activeModalWidget() != nullptr) return;
    if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = DroppedFiles(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    // The file manager waits until the drop returns: the project is read,
    // and any message shown, once it has.
    QTimer::singleShot(0, this, [this, paths] {
        if (QApplication::activeModalWidget() == nullptr) takeChoice(m_state.filesDropped(paths));
    });
}

void Form1::txtProject_Change(const QString& text) { m_state.projectTextChanged(text.toStdString()); }

void Form1::List1_ItemCheck(QListWidgetItem* item) {
    if (m_showingState) return;
    m_state.setTicked(m_list1->row(item), item->checkState() == Qt::Checked);
}

void Form1::cmdAll_Click() { m_state.tickAll(); }

void Form1::List1_SelectionChanged() {
    if (m_showingState) return;
    const QList<QListWidgetItem*> selected = m_list1->selectedItems();
    m_state.setSelectedIndex(selected.isEmpty() ? -1 : m_list1->row(selected.first()));
}

void Form1::showPreview(int index) {
    if (const auto preview = PreviewForWindow(m_state, *this, index)) {
        frmPreview window(*preview, this);
        window.exec();
    }
}

void Form1::cmdStart_Click() {
    if (m_startHandler) m_startHandler();
}

void Form1::cmdRestore_Click() {
    if (m_restoreHandler) m_restoreHandler();
}

void Form1::cmdExit_Click() { close(); }

void Form1::closeEvent(QCloseEvent* event) {
    if (m_state.canClose()) {
        // Counts still being taken are not wanted any more.
        m_state.stopCounting();
        event->accept();
    } else {
        event->ignore();
    }
}

void Form1::setStartHandler(std::function<void()> handler) { m_startHandler = std::move(handler); }

void Form1::setRestoreHandler(std::function<void()> handler) { m_restoreHandler = std::move(handler); }

bool Form1::backupChecked() const { return m_chkBackup->isChecked(); }

void Form1::setBackupChecked(bool ticked) { m_chkBackup->setChecked(ticked); }

void Form1::setBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void Form1::entriesReplaced() {
    const bool showing = std::exchange(m_showingState, true);
    m_list1->clear();
    const int count = m_state.entryCount();
    for (int i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(m_state.entryText(i)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(m_state.isTicked(i) ? Qt::Checked : Qt::Unchecked);
        m_list1->addItem(item);
    }
    m_showingState = showing;
    m_cmdAll->setEnabled(m_state.cmdAllEnabled());
    m_cmdStart->setEnabled(m_state.cmdStartEnabled());
    m_list1->setEnabled(m_state.listEnabled());
}

void Form1::tickChanged(int index) {
    const bool showing = std::exchange(m_showingState, true);
    m_list1->item(index)->setCheckState(m_state.isTicked(index) ? Qt::Checked : Qt::Unchecked);
    m_showingState = showing;
}

void Form1::allTicked() {
    const bool showing = std::exchange(m_showingState, true);
    // One repaint at the end instead of one per entry.
    m_list1->setUpdatesEnabled(false);
    const int count = m_list1->count();
    for (int i = 0; i < count; ++i) m_list1->item(i)->setCheckState(Qt::Checked);
    m_list1->setUpdatesEnabled(true);
    m_showingState = showing;
}

void Form1::showMessage(const MessageBoxRequest& request) { qt::ShowMessageBox(this, request); }

int Form1::chooseGroupProject(const GroupChoice& choice) { return qt::ShowGroupChoice(this, choice); }
void Form1::restoreEnabledChanged() { m_cmdRestore->setEnabled(m_state.cmdRestoreEnabled()); }
void Form1::countsChanged() {
    const int count = std::min(m_state.entryCount(), m_list1->count());
    const QFontMetrics metrics = m_list1->fontMetrics();
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        const QString mark = QString::fromStdString(m_state.entryMark(i));
        widest = std::max(widest, metrics.horizontalAdvance(mark));
        m_list1->item(i)->setData(kMarkRole, mark);
        m_list1->item(i)->setData(kMarkAlertRole, m_state.entryMarkAlerts(i));
    }
    // The marks' column: as wide as the widest mark, with room either side.
    m_list1->marks()->setMarkColumnWidth(widest > 0 ? widest + 12 : 0);
    m_list1->viewport()->update();
}

void Form1::previewEnabledChanged() { m_cmdPreview->setEnabled(m_state.cmdPreviewEnabled()); }

void Form1::pumpCounting(bool atStart) {
    if (atStart) qt::MakeNextPumpReal();
    qt::PumpEvents(PumpPoint::Other);
}

}  // namespace tulvex
