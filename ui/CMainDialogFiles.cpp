// The file-list commands of the main window.
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserProfiles.h"
#include "ui/CFileListView.h"
#include "ui/CMainDialog.h"
#include "ui/FileListRules.h"
#include "ui/FileNameText.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>
#include <sys/stat.h>

namespace {

// Our own menu entry, as the desktop names it.
const char* const kOwnDesktopEntry = "net.tellurvane.Sablewick.desktop";
// The context menu's Edit... entry.
constexpr int kEditCommand = 8;

} // namespace

// Adds one path without the progress bar, the row-added hook or a scroll; a path that is already
// listed only gets its row selected and focused.
void CMainDialog::AddPathIfExists(const QString& path)
{
    // An empty path, or one whose bytes name nothing on disk, is ignored without a message.
    if (path.isEmpty() || !PathExists(FileNameBytes(path)))
        return;
    if (const int existing = RowOfFile(path); existing >= 0)
        SelectRow(existing); // a file is listed once
    else
        m_list->AppendRow(path); // no media information for these
    UpdateControlStates();
}

// The text is compared first, then device and inode, so a second spelling or a hard link of a
// listed file finds its row. Each call stats every listed path, so its cost grows with the list.
int CMainDialog::RowOfFile(const QString& path) const
{
    const std::string bytes = FileNameBytes(path);
    struct stat wanted;
    // When the wanted path cannot be stat'ed, only an exact text match can find a row.
    const bool known = ::stat(bytes.c_str(), &wanted) == 0;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QString listed = m_list->RowPath(row);
        if (listed == path)
            return row;
        struct stat st;
        if (known && ::stat(FileNameBytes(listed).c_str(), &st) == 0 && st.st_dev == wanted.st_dev
            && st.st_ino == wanted.st_ino)
            return row;
    }
    return -1;
}

// Opens the file dialog seam in the folder saved as InputDir in the shared profile. It returns
// nothing when no dialog is set or nothing was chosen, and then the profile is left as it was.
QStringList CMainDialog::AddFilesFromDialog(QWidget* owner)
{
    const std::string profile = SharedUserProfilePath();
    const QString inputDir
        = FileNameText(ReadProfileString(profile, "Parameter", "InputDir", "", 4096));
    QStringList paths
        = m_fileDialog ? m_fileDialog(owner, inputDir, VideoFileDialogFilters()) : QStringList();
    if (paths.isEmpty())
        return {};
    // The dialog shows bytes that are not UTF-8 as U+FFFD: find the real names.
    for (QString& path : paths)
        path = FindFileOnDisk(path);
    // The next start folder is saved only after a non-empty choice, in the byte form of the name.
    WriteProfileString(profile, "Parameter", "InputDir", FileNameBytes(NextInputFolder(paths)));
    return paths;
}

void CMainDialog::AddPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const int n = static_cast<int>(paths.size());
    for (int i = 0; i < n; ++i) {
        // The bar shows each file as already done. With n = 4 it reads 24, 49, 74 and 99, and with
        // n = 1 it reads 99; it never reaches 100 before being reset to 0 below.
        SetProgress((i * 100 + 99) / n);
        // Keeps the window answering between files; any command may run here.
        QCoreApplication::processEvents();
        // The duplicate check runs after processEvents, so it sees the list as any command run
        // there left it, including files added earlier in this loop.
        if (const int existing = RowOfFile(paths[i]); existing >= 0) {
            SelectRow(existing); // a file is listed once
            continue;
        }
        const int row = m_list->AppendRow(paths[i]);
        if (m_rowAdded)
            m_rowAdded(paths[i], row);
        // The hook runs outside code and may shrink the list, so the row is scrolled to only while
        // it still exists.
        if (row < m_list->rowCount())
            m_list->scrollToItem(m_list->item(row, CFileListView::kFileColumn));
        // Paints each row as soon as it is added instead of once the loop ends.
        m_list->viewport()->repaint();
    }
    SetProgress(0);
    UpdateControlStates();
}

void CMainDialog::AddCommand()
{
    AddPaths(AddFilesFromDialog(this));
}

// Names that AcceptDroppedName refuses are dropped without a message; the rest go through AddPaths
// like dialog choices.
void CMainDialog::DropNames(const QStringList& names)
{
    QStringList accepted;
    for (const QString& name : names)
        if (AcceptDroppedName(FileNameBytes(name)))
            accepted << name;
    AddPaths(accepted);
}

void CMainDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainDialog::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainDialog::dropEvent(QDropEvent* event)
{
    const QStringList names = DroppedFileNames(*event->mimeData());
    // The drop is accepted before the files are added, because adding can take long and runs
    // events.
    event->acceptProposedAction();
    DropNames(names);
}

void CMainDialog::RemoveSelected()
{
    // PlanRemoval decides both the rows to delete and the row to select next, given the selection
    // flags and whether a job runs. Each removal shifts the later rows up, so the plan's order
    // decides which rows actually go.
    const RemovalPlan plan
        = PlanRemoval(m_list->rowCount(), m_list->SelectionFlags(), IsConverting());
    for (int row : plan.RowsToDelete)
        m_list->removeRow(row);
    if (plan.RowToSelect >= 0)
        m_list->SelectAndFocusRow(plan.RowToSelect);
    UpdateControlStates();
}

void CMainDialog::RemoveAll()
{
    if (!IsConverting()) // the job's rows stay until it ends
        m_list->setRowCount(0);
    UpdateControlStates();
}

void CMainDialog::ClearSelection()
{
    m_list->ClearRowSelection();
}

void CMainDialog::SelectRow(int row)
{
    if (row < 0 || row >= m_list->rowCount())
        return;
    m_list->scrollToItem(m_list->item(row, CFileListView::kFileColumn));
    m_list->SelectAndFocusRow(row);
}

// The data numbers here must match the cases of RunContextCommand: 1 to 7, and 8 for Edit.
std::unique_ptr<QMenu> CMainDialog::BuildContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const bool anySelected = m_list->SelectedRowCount() > 0;
    const struct
    {
        const char* text;
        int command;
        bool enabled;
    } items[] = {
        { "&Add files", 1, true },
        { "&Remove", 2, anySelected && !IsConverting() },
        { "Remove &All", 3, m_list->rowCount() > 0 && !IsConverting() },
        { "&View file", 4, anySelected },
    };
    for (const auto& item : items) {
        QAction* action = menu->addAction(tr(item.text));
        action->setData(item.command);
        action->setEnabled(item.enabled);
    }
    QAction* edit = menu->addAction(tr("&Edit..."));
    edit->setData(kEditCommand);
    edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    edit->setEnabled(EditableRow() >= 0);
    // The Preview GIF entry exists only when an action has been plugged in.
    if (m_previewGifAction) {
        QAction* preview = menu->addAction(tr("Preview GIF"));
        preview->setData(7);
        preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        preview->setEnabled(m_list->rowCount() > 0);
    }
    // A converted row: its result, opened or shown where it lies.
    const QStringList outputs = SelectedOutputs();
    if (!outputs.isEmpty()) {
        menu->addSeparator();
        // The label depends only on the first output's extension, even when several rows are
        // selected.
        const bool gif = outputs.first().endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive);
        menu->addAction(gif ? tr("Open GIF") : tr("Open Image"))->setData(5);
        menu->addAction(tr("Show in Folder"))->setData(6);
    }
    return menu;
}

QStringList CMainDialog::SelectedOutputs() const
{
    QStringList files;
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (m_list->IsRowSelected(row))
            files << m_list->RowOutputs(row);
    return files;
}

void CMainDialog::ShowContextMenu()
{
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    const QAction* chosen = menu->exec(QCursor::pos() + QPoint(1, 1));
    const int command = chosen ? chosen->data().toInt() : 0;
    // The menu is destroyed before the command runs. A dismissed menu gives 0, which the switch
    // ignores.
    menu.reset();
    RunContextCommand(command);
}

void CMainDialog::RunContextCommand(int command)
{
    // This can be called without the menu, so case 7 checks again for an action and for rows.
    switch (command) {
    case 1:
        AddCommand();
        break;
    case 2:
        RemoveSelected();
        break;
    case 3:
        RemoveAll();
        break;
    case 4:
        ViewSelectedFiles();
        break;
    case 5:
        // Only the first selected output is opened, while Show in Folder gets all of them.
        if (const QStringList outputs = SelectedOutputs(); !outputs.isEmpty())
            Open(outputs.first());
        break;
    case kEditCommand:
        EditSelected();
        break;
    case 6:
        if (const QStringList outputs = SelectedOutputs(); !outputs.isEmpty())
            ShowInFolder(outputs);
        break;
    case 7:
        if (m_previewGifAction && m_list->rowCount() > 0)
            m_previewGifAction();
        break;
    default:
        break;
    }
}

// Each selected row is opened on its own, in row order.
void CMainDialog::ViewSelectedFiles()
{
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (m_list->IsRowSelected(row))
            OpenRow(row);
}

void CMainDialog::OpenRow(int row)
{
    const QString path = m_list->RowPath(row);
    if (path.isEmpty())
        return;
    // We claim video types in the menu: where no other player does, the desktop
    // would hand the file back to us and add it once more. Show it in its folder
    // instead.
    if (m_handlerQuery && m_handlerQuery(FileNameBytes(path)) == kOwnDesktopEntry) {
        ShowInFolder({ path });
        return;
    }
    Open(path);
}
