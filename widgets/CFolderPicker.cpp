/*
 * A modal dialog for choosing a folder, built on a QFileSystemModel tree that lists folders and
 * drives, with an optional prompt, status line and typed-path box. The setters store options only
 * while the dialog is closed. Browse applies them, selects a start folder, runs exec, and on
 * acceptance copies the path that done checked into m_chosenPath. done resolves the typed text
 * against the selected folder, offers to create a missing folder, and keeps the dialog open when
 * nothing usable results. While folders load, a zero-interval timer re-centres the selection until
 * a mouse, key or wheel event in the tree stops it.
 */
#include "widgets/CFolderPicker.h"

#include "widgets/RichMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

// Only the widgets are built here; the root, prompt and flags take effect when Browse calls
// ApplyOptions.
CFolderPicker::CFolderPicker(QWidget* owner, QString root, QString prompt)
    : QDialog(owner)
    , m_root(std::move(root))
    , m_prompt(std::move(prompt))
{
    setWindowTitle(tr("Browse For Folder"));
    BuildControls();
}

CFolderPicker::~CFolderPicker() = default;

void CFolderPicker::BuildControls()
{
    m_promptLabel = new QLabel(this);
    m_promptLabel->setWordWrap(true);
    m_promptLabel->setObjectName("prompt");

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName("status");
    // A minimum width of 1 lets the layout shrink the label below its text, so ShowStatus elides a
    // long path instead of the dialog growing.
    m_statusLabel->setMinimumWidth(1);
    // Plain text keeps a path containing "<" from being read as markup.
    m_statusLabel->setTextFormat(Qt::PlainText);

    m_model = new QFileSystemModel(this);
    // Only folders and drives are listed, without "." and ".."; files never appear.
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);

    m_tree = new QTreeView(this);
    m_tree->setObjectName("tree");
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // Every column after the name column is hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setMinimumSize(360, 300);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this] { SelectionChanged(); });
    // Folders load in the background and push the selected one down as they
    // come: scroll it back into view, until the user moves the tree himself.
    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setSingleShot(true);
    // A zero-interval single-shot timer folds a burst of rowsInserted and layoutChanged signals
    // into one scroll once the event loop runs again.
    m_scrollTimer->setInterval(0);
    connect(m_scrollTimer, &QTimer::timeout, this, [this] {
        // m_open limits this to the time Browse is running.
        if (m_open && m_followSelection && m_tree->currentIndex().isValid())
            m_tree->scrollTo(m_tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, m_scrollTimer, qOverload<>(&QTimer::start));
    connect(
        m_model, &QAbstractItemModel::layoutChanged, m_scrollTimer, qOverload<>(&QTimer::start));
    // The filter is installed on the viewport, the scroll bar and the tree itself, so clicks,
    // wheel turns, scroll-bar drags and keys all stop the following.
    m_tree->viewport()->installEventFilter(this);
    m_tree->verticalScrollBar()->installEventFilter(this);
    m_tree->installEventFilter(this);

    m_editCaption = new QLabel(tr("Folder:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("edit");
    m_editCaption->setBuddy(m_edit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    QPushButton* newFolder = buttons->addButton(tr("New Folder"), QDialogButtonBox::ActionRole);
    newFolder->setObjectName("newFolder");
    // Without autoDefault, Enter in the dialog triggers OK rather than New Folder.
    newFolder->setAutoDefault(false);
    connect(newFolder, &QPushButton::clicked, this, &CFolderPicker::MakeNewFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(m_editCaption);
    editRow->addWidget(m_edit, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_promptLabel);
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_tree, 1);
    layout->addLayout(editRow);
    layout->addWidget(buttons);
}

void CFolderPicker::SetOwner(QWidget* owner)
{
    // Passing the current window flags keeps the widget a dialog when it gets its new owner.
    if (!m_open)
        setParent(owner, windowFlags());
}

void CFolderPicker::SetRoot(const QString& root)
{
    if (!m_open)
        m_root = root;
}

void CFolderPicker::SetFlags(std::uint32_t flags)
{
    if (!m_open)
        m_flags = flags;
}

void CFolderPicker::SetPrompt(const QString& prompt)
{
    if (!m_open)
        m_prompt = prompt;
}

void CFolderPicker::ApplyOptions()
{
    m_promptLabel->setText(m_prompt);
    m_promptLabel->setVisible(!m_prompt.isEmpty());
    // The prompt says what the tree is for: it is the tree's name for screen readers.
    m_promptLabel->setBuddy(m_tree);
    m_tree->setAccessibleName(m_prompt.isEmpty() ? tr("Folders") : m_prompt);
    m_statusLabel->setVisible((m_flags & kStatusText) != 0);
    m_editCaption->setVisible((m_flags & kEditBox) != 0);
    m_edit->setVisible((m_flags & kEditBox) != 0);
    setSizeGripEnabled((m_flags & kNewDialogStyle) != 0);

    // An empty root means the file system root; any other root is cleaned before it is handed to
    // the model.
    const QString root = m_root.isEmpty() ? QDir::rootPath() : QDir::cleanPath(m_root);
    m_model->setRootPath(root);
    // With no root the tree starts at "/" itself; otherwise at the root's folders.
    m_tree->setRootIndex(m_root.isEmpty() ? QModelIndex() : m_model->index(root));
}

bool CFolderPicker::Browse()
{
    // A second call while open does nothing and returns false.
    if (m_open)
        return false;
    ApplyOptions();
    // The new style is resizable and gets a size grip; the old style is fixed at its natural size.
    if (m_flags & kNewDialogStyle) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        adjustSize();
        setFixedSize(sizeHint());
    }
    m_statusText.clear();
    m_statusLabel->clear();
    m_edit->clear();

    // m_open must be set before SetSelection, which does nothing while the dialog is closed.
    m_open = true;
    m_followSelection = true;
    // The default selection: the home folder when it lies under the root.
    const QString root = m_root.isEmpty() ? QDir::rootPath() : QDir::cleanPath(m_root);
    const QString home = QDir::homePath();
    // The comparison is on the path strings: the home folder is chosen when its path begins with
    // the root's, otherwise the root itself.
    SetSelection(home.startsWith(root) ? home : root);
    OnInitialized();

    const bool chosen = exec() == QDialog::Accepted;
    // The pending path is cleared each time, and m_chosenPath keeps its old value when the dialog
    // is cancelled.
    m_open = false;
    if (chosen)
        m_chosenPath = m_pendingPath;
    m_pendingPath.clear();
    return chosen;
}

void CFolderPicker::done(int result)
{
    // Only OK is checked; Cancel and closing pass straight through.
    if (result == QDialog::Accepted) {
        QString folder = FolderFromEdit();
        // Creation is offered only when nothing exists at the path, so a file of that name just
        // beeps.
        if (folder.isEmpty() && !QFileInfo::exists(PathFromEdit()))
            folder = CreateMissingFolder(PathFromEdit());
        if (folder.isEmpty()) {
            // Nothing that OK could choose: stay open.
            QApplication::beep();
            m_edit->selectAll();
            return;
        }
        m_pendingPath = folder;
    }
    QDialog::done(result);
}

QString CFolderPicker::PathFromEdit() const
{
    // A hidden edit box is ignored and the selection alone decides; isVisibleTo works before the
    // dialog is shown.
    QString text = m_edit->isVisibleTo(this) ? m_edit->text().trimmed() : QString();
    if (text.isEmpty())
        return SelectedPath();
    // Only "~" and "~/..." are expanded to the home folder; "~name" stays as typed.
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        text = QDir::homePath() + text.mid(1);
    const QString base = SelectedPath();
    // Relative text is resolved against the selected folder: with "/data" selected, "out/gifs"
    // becomes "/data/out/gifs".
    const QString path = QDir::isAbsolutePath(text) || base.isEmpty()
        ? QDir::cleanPath(text)
        : QDir::cleanPath(QDir(base).filePath(text));
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString CFolderPicker::FolderFromEdit() const
{
    const QString path = PathFromEdit();
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

QString CFolderPicker::CreateMissingFolder(const QString& path)
{
    if (path.isEmpty())
        return {};
    const int answer
        = RichMessageBox(this, tr("The folder %1 does not exist. Create it?").arg(path),
            windowTitle(), MessageBoxStyle::YesNo | MessageBoxStyle::IconQuestion);
    // Only the low 16 bits of the answer are compared with the Yes button.
    if ((answer & 0xFFFF) != MessageBoxButton::Yes)
        return {};
    // mkpath also creates missing parent folders; the isDir check confirms a folder is really
    // there afterwards.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
        RichMessageBox(this, tr("The folder %1 could not be created.").arg(path), windowTitle(),
            MessageBoxStyle::Ok | MessageBoxStyle::IconExclamation);
        return {};
    }
    return path;
}

void CFolderPicker::MakeNewFolder()
{
    const QString parent = SelectedPath();
    if (parent.isEmpty() || !QFileInfo(parent).isDir()) {
        QApplication::beep();
        return;
    }
    QString name = tr("New Folder");
    // The proposed name counts up until it is free: "New Folder", then "New Folder (2)", "New
    // Folder (3)" and so on.
    for (int n = 2; QFileInfo::exists(QDir(parent).filePath(name)); ++n)
        name = tr("New Folder (%1)").arg(n);
    bool ok = false;
    name = QInputDialog::getText(this, tr("New Folder"),
        tr("Name of the new folder in %1:").arg(parent), QLineEdit::Normal, name, &ok)
               .trimmed();
    if (!ok)
        return;
    // One folder, in the selected one: no separators, no "." or "..".
    if (name.isEmpty() || name.contains('/') || name == QStringLiteral(".")
        || name == QStringLiteral("..")) {
        QApplication::beep();
        return;
    }
    const QString path = QDir(parent).filePath(name);
    // A folder that already has this name is selected without an error.
    if (!QFileInfo(path).isDir() && !QDir(parent).mkdir(name)) {
        RichMessageBox(this, tr("The folder %1 could not be created.").arg(path), windowTitle(),
            MessageBoxStyle::Ok | MessageBoxStyle::IconExclamation);
        return;
    }
    // Following is turned back on so the new folder is scrolled into view as the model loads it.
    m_followSelection = true;
    SetSelection(path);
}

void CFolderPicker::SetSelection(const QString& path)
{
    // Nothing changes unless the dialog is open and the path is an existing folder that the model
    // can index.
    if (!m_open || path.isEmpty() || !QFileInfo(path).isDir())
        return;
    const QModelIndex index = m_model->index(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!index.isValid())
        return;
    m_tree->setCurrentIndex(index);
    m_tree->expand(index);
    // Expanding the folder makes the model load its subfolders.
    m_tree->scrollTo(index);
}

void CFolderPicker::SetStatusText(const QString& text)
{
    if (!m_open)
        return;
    m_statusText = text;
    ShowStatus();
}

void CFolderPicker::ShowStatus()
{
    // A long path keeps its beginning and its end.
    const int width = m_statusLabel->width();
    // Before the dialog is shown the label's width means nothing, so the full text is set and
    // showEvent redoes this once the layout is done.
    m_statusLabel->setText(width > 20 && isVisible()
            ? m_statusLabel->fontMetrics().elidedText(m_statusText, Qt::ElideMiddle, width)
            : m_statusText);
    // The tooltip always holds the full text.
    m_statusLabel->setToolTip(m_statusText);
}

void CFolderPicker::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The tree has its size only now: bring the selected folder into view.
    m_scrollTimer->start();
    // Deferred so that it runs after the layout has given the label its width.
    QTimer::singleShot(0, this, [this] { ShowStatus(); });
}

bool CFolderPicker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // The event is only noted, not consumed: it still reaches the tree through the base
        // filter.
        m_followSelection = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CFolderPicker::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ShowStatus();
}

QString CFolderPicker::SelectedPath() const
{
    const QModelIndex index = m_tree->currentIndex();
    // With no current item the result is empty, which the callers treat as no selection.
    return index.isValid() ? m_model->filePath(index) : QString();
}

void CFolderPicker::SelectionChanged()
{
    const QString path = SelectedPath();
    // The edit box mirrors the selection, replacing any typed text whenever the selection changes.
    m_edit->setText(path);
    // The hook receives an empty string when the selection is not an existing folder.
    if (m_open)
        OnSelectionChanged(QFileInfo(path).isDir() ? path : QString());
}
