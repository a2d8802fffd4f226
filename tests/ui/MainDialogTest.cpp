/*
 * Drives the main dialog through its fixture the way a user or another program would: clicks,
 * keys, drops, context-menu commands and incoming messages. It then checks the enabled buttons,
 * list rows, tooltips, layout and stored input folder that result. init() gives each test slot a
 * fresh fixture and shows the dialog, and cleanup() destroys it, so no test sees another's rows or
 * recorded calls. The fixture stands between the dialog and the desktop. It records what the
 * dialog asks or opens (file and folder questions, opened paths, files shown in their folder, rows
 * sent for media information) and hands back answers that a test sets before it acts. The helpers
 * in the anonymous namespace read the four selection-dependent button states and the selected
 * paths, and click a row.
 */
#include "MainDialogFixture.h"
#include "platform/ProfileFile.h"
#include "platform/UserProfiles.h"
#include "tests/support/FindChild.h"
#include "ui/CFileListView.h"
#include "ui/FileListRules.h"
#include "widgets/CRichMessageBoxDialog.h"
#include "widgets/DialogUnits.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtTest>
#include <algorithm>

using test_widgets::Find;

namespace {

// The enabled flags of the four buttons whose state depends on the list's contents or selection;
// the defaulted equality lets QCOMPARE compare all four at once.
struct States
{
    bool remove, preview, removeAll, convert;
    bool operator==(const States&) const = default;
};

// Builds the flags in the same order as the fields, so each looked-up button lands in the field of
// its name.
States StatesOf(const CMainDialog& d)
{
    return { Find<QPushButton>(d, "remove")->isEnabled(),
        Find<QPushButton>(d, "preview")->isEnabled(),
        Find<QPushButton>(d, "removeAll")->isEnabled(),
        Find<QPushButton>(d, "convert")->isEnabled() };
}

// QTest finds this overload to print States when a QCOMPARE fails; the string is made with qstrdup
// because QTest frees the returned buffer with delete[].
char* toString(const States& s)
{
    return qstrdup(QString("remove %1 preview %2 removeAll %3 convert %4")
                       .arg(s.remove)
                       .arg(s.preview)
                       .arg(s.removeAll)
                       .arg(s.convert)
                       .toLatin1()
                       .constData());
}

// Walks every row in order, so the result comes back in row order whatever order the rows were
// selected in.
QStringList SelectedPaths(const CMainDialog& d)
{
    QStringList paths;
    for (int row = 0; row < d.FileList()->rowCount(); ++row)
        if (d.FileList()->IsRowSelected(row))
            paths << d.FileList()->RowPath(row);
    return paths;
}

// Clicks the centre of the row's first cell, so the click lands on the row and not on a gap or a
// header.
void ClickRow(CMainDialog& d, int row)
{
    CFileListView* list = d.FileList();
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCoreApplication::processEvents(); // the queued state update
}

} // namespace

class MainDialogTest : public QObject
{
    Q_OBJECT

private:
    // Recreated by init() for every test, so rows, recorded questions and canned answers never
    // carry over.
    std::unique_ptr<MainDialogFixture> f;
    CMainDialog& d() { return *f->dialog; }

    // Adds `n` files named 0.mp4, 1.mp4, ...
    QStringList AddFiles(int n)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            paths << f->MakeFile(QString("%1.mp4").arg(i));
            // Each file is added right after it is made, so on an empty list paths[i] ends up as
            // row i.
            d().AddPathIfExists(paths.back());
        }
        return paths;
    }

private slots:
    // Runs before every test slot.
    void init()
    {
        f = std::make_unique<MainDialogFixture>();
        d().show();
        // Waits until the window is on screen, so geometry, grabs and synthetic mouse clicks act
        // on a laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(&d()));
    }
    void cleanup() { f.reset(); }

    void startsIdleWithOnlyTheAlwaysEnabledButtons()
    {
        // With no rows nothing can be removed, previewed or converted; only Add, Options and About
        // start enabled.
        QCOMPARE(StatesOf(d()), (States { false, false, false, false }));
        QVERIFY(Find<QPushButton>(d(), "add")->isEnabled());
        QVERIFY(Find<QPushButton>(d(), "options")->isEnabled());
        QVERIFY(Find<QPushButton>(d(), "about")->isEnabled());
        QCOMPARE(Find<QPushButton>(d(), "convert")->text(), QString("&Convert"));
        QCOMPARE(Find<QProgressBar>(d(), "progress")->value(), 0);
        QCOMPARE(Find<QProgressBar>(d(), "progress")->maximum(), 100);
        QVERIFY(Find<QLabel>(d(), "status")->text().isEmpty());
    }

    // A long path keeps its file name in sight; the cell keeps the whole path.
    void longPathsAreCutInTheMiddle()
    {
        // A deep folder chain makes the path far wider than the File column, so it has to be
        // elided when painted.
        const QString path = f->MakeFile(
            "clips/batch/of/many/holiday/trips/to/the/sea/and/back/holiday clip 17.mp4");
        d().AddPathIfExists(path);
        CFileListView* list = d().FileList();
        // The cell's text holds the whole path; only the painting shortens it.
        QCOMPARE(list->RowText(0, CFileListView::kFileColumn), path);
        const QModelIndex index = list->model()->index(0, CFileListView::kFileColumn);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table && table->tableInterface());
        QAccessibleInterface* cell = table->tableInterface()->cellAt(0, CFileListView::kFileColumn);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), path);

        // Painted as the view asks (cut on the right), the cell shows what a cut in the
        // middle shows.
        QStyleOptionViewItem option;
        // The option copies what the view would hand its delegate: viewport palette and font, the
        // cell's size and the icon size.
        option.initFrom(list->viewport());
        option.rect = QRect(QPoint(0, 0), list->visualRect(index).size());
        option.textElideMode = Qt::ElideRight;
        option.decorationSize = list->iconSize();
        // Paints one cell onto a white image with the given elide mode, so two delegates can be
        // compared pixel for pixel from the same background.
        const auto paint = [&](QAbstractItemDelegate* delegate, Qt::TextElideMode mode) {
            QImage image(option.rect.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem o = option;
            o.textElideMode = mode;
            delegate->paint(&painter, o, index);
            return image;
        };
        QStyledItemDelegate plain;
        const QImage shown = paint(list->itemDelegateForIndex(index), Qt::ElideRight);
        // The list's delegate is asked to cut on the right yet paints something different from a
        // plain delegate doing so, and the same as a plain delegate cutting in the middle.
        QVERIFY(shown != paint(&plain, Qt::ElideRight));
        QCOMPARE(shown, paint(&plain, Qt::ElideMiddle));
    }

    // An empty list says how to fill it, to the eye and to a screen reader.
    void emptyListSaysHowToFillIt()
    {
        CFileListView* list = d().FileList();
        // Counts pixels in the middle third of the viewport that differ from the Base colour; the
        // hint text is painted there only while the list is empty.
        const auto inkInTheMiddle = [&] {
            const QImage image = list->viewport()->grab().toImage();
            const QColor base = list->palette().color(QPalette::Base);
            int ink = 0;
            // For a viewport 300 pixels high, this scans rows 100 to 199 across the full width.
            for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += QColor(image.pixel(x, y)) != base;
            return ink;
        };
        QCOMPARE(CFileListView::EmptyListText(), QString("Add videos or drop them here"));
        QCOMPARE(list->accessibleDescription(), CFileListView::EmptyListText());
        QVERIFY(inkInTheMiddle() > 0);
        AddFiles(1);
        // One row sits at the top of the view, so the middle band goes back to plain Base and the
        // description is cleared.
        QVERIFY(list->accessibleDescription().isEmpty());
        QCOMPARE(inkInTheMiddle(), 0);
        d().RemoveAll();
        QCOMPARE(list->accessibleDescription(), CFileListView::EmptyListText());
        QVERIFY(inkInTheMiddle() > 0);
    }

    void theControlsSitAtTheirDialogUnits()
    {
        // Expected sizes come from dialog units of the dialog's own font, so the checks hold under
        // any font the test runs with.
        const DialogUnits du = DialogUnits::FromFont(d().font());
        QCOMPARE(d().size(), QSize(du.X(434), du.Y(281)));
        QCOMPARE(d().FileList()->geometry(), du.Map(93, 44, 334, 180));
        QCOMPARE(Find<QPushButton>(d(), "convert")->geometry(), du.Map(222, 231, 77, 24));
        QCOMPARE(Find<QLabel>(d(), "status")->geometry(), du.Map(13, 244, 90, 8));
        QCOMPARE(Find<QProgressBar>(d(), "progress")->geometry(), du.Map(7, 261, 420, 14));
        // The widths the rules give for the list's current width.
        const ColumnWidths w = ColumnWidthsFor(d().FileList()->width());
        const QTableWidget* list = d().FileList();
        QCOMPARE(list->columnWidth(2), w.Information);
        // The estimate column shares the name's and the size's room, and every heading is
        // read whole.
        QCOMPARE(
            list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(3), w.File + w.Size);
        // The name column keeps more than nine tenths of its share: for w.File of 200 it must be
        // wider than 180.
        QVERIFY(list->columnWidth(0) > w.File * 9 / 10);
        for (int column = 0; column < list->columnCount(); ++column) {
            const QString heading = list->horizontalHeaderItem(column)->text();
            // Strictly narrower than the column, so no heading is cut.
            QVERIFY2(list->horizontalHeader()->fontMetrics().horizontalAdvance(heading)
                    < list->columnWidth(column),
                qPrintable(heading));
        }
        QCOMPARE(d().FileList()->horizontalHeaderItem(1)->text(), QString("File Size"));
    }

    void theBackgroundIsStretchedWithoutBlending()
    {
        QCOMPARE(d().Background().size(), d().size());
        // A two-pixel black and white image stretched to 7 by 3: any grey pixel would show that
        // neighbouring pixels were blended.
        QImage twoColours(2, 1, QImage::Format_RGB32);
        twoColours.setPixel(0, 0, qRgb(0, 0, 0));
        twoColours.setPixel(1, 0, qRgb(255, 255, 255));
        const QImage wide = CMainDialog::StretchBackground(twoColours, QSize(7, 3));
        QCOMPARE(wide.size(), QSize(7, 3));
        for (int x = 0; x < 7; ++x) {
            const QRgb p = wide.pixel(x, 1);
            QVERIFY2(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255), "a blended pixel");
        }
    }

    void enabledStatesFollowAddsRemovalsAndClicks()
    {
        // Two rows but no selection: Remove All and Convert enable, Remove and Preview stay off.
        AddFiles(2);
        QCOMPARE(StatesOf(d()), (States { false, false, true, true }));
        ClickRow(d(), 1);
        QCOMPARE(SelectedPaths(d()), QStringList({ f->Folder("1.mp4") }));
        QCOMPARE(StatesOf(d()), (States { true, true, true, true }));
        // With row 1 removed, the selection moves to the remaining row 0, as the next check shows.
        Find<QPushButton>(d(), "remove")->click();
        QCOMPARE(d().FileList()->rowCount(), 1);
        // Row 0 is selected now, and the buttons say so.
        QCOMPARE(StatesOf(d()), (States { true, true, true, true }));
        Find<QPushButton>(d(), "removeAll")->click();
        QCOMPARE(StatesOf(d()), (States { false, false, false, false }));
        // A click on the empty list also brings the states up to date.
        AddFiles(1);
        ClickRow(d(), 0);
        d().FileList()->clearSelection();
        // Clicks 5 pixels above the viewport's bottom edge, below the only row, so no row is hit
        // and the states come from the click itself.
        QTest::mouseClick(d().FileList()->viewport(), Qt::LeftButton, {},
            QPoint(5, d().FileList()->viewport()->height() - 5));
        QCoreApplication::processEvents();
        QCOMPARE(StatesOf(d()), (States { false, false, true, true }));
    }

    // The buttons follow the selection whatever changed it, at once (no queued
    // update to wait for).
    void buttonsFollowTheSelectionHoweverItChanges()
    {
        AddFiles(3);
        CFileListView* list = d().FileList();
        // The states expected with rows but no selection, and with at least one row selected.
        const States none { false, false, true, true };
        const States some { true, true, true, true };
        QCOMPARE(StatesOf(d()), none);

        // Arrow keys.
        list->setFocus();
        // Two presses from no current row leave exactly one row selected.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(SelectedPaths(d()).size(), 1);
        QCOMPARE(StatesOf(d()), some);

        // A right-click on a row selects it; the menu it opens is closed unanswered.
        list->clearSelection();
        QCOMPARE(StatesOf(d()), none);
        // A zero timer runs the next time events are processed, after the click has opened the
        // menu, and closes the menu without choosing any action.
        QTimer::singleShot(0, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        const QRect rect = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rect.center());
        // Waits, up to QTRY's default timeout, until no popup is open.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(SelectedPaths(d()), QStringList({ f->Folder("2.mp4") }));
        QCOMPARE(StatesOf(d()), some);

        // The conversion's selecting of the row it works on.
        list->clearSelection();
        // Selecting the row a conversion is working on must update the buttons at once, with no
        // processEvents in between.
        d().FileStarted(1);
        QCOMPARE(StatesOf(d()), some);
    }

    // Each row gives a key, the row count afterwards, the current row afterwards and how many file
    // questions were asked, all starting from row 5 current in a 40-row list.
    void keysAimedAtTheList_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<int>("currentAfter"); // -2: further than row 5
        QTest::addColumn<int>("fileDialogs");
        // Only Down, Up, Page Down, Insert and Delete change anything: Insert asks for files once,
        // and Delete removes one row while row 5 stays current.
        QTest::newRow("Down") << int(Qt::Key_Down) << 40 << 6 << 0;
        QTest::newRow("Up") << int(Qt::Key_Up) << 40 << 4 << 0;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 40 << -2 << 0;
        QTest::newRow("Home") << int(Qt::Key_Home) << 40 << 5 << 0;
        QTest::newRow("End") << int(Qt::Key_End) << 40 << 5 << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 40 << 5 << 0;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 40 << 5 << 0;
        QTest::newRow("letter") << int(Qt::Key_A) << 40 << 5 << 0;
        QTest::newRow("Insert") << int(Qt::Key_Insert) << 40 << 5 << 1;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 39 << 5 << 0;
    }
    void keysAimedAtTheList()
    {
        QFETCH(int, key);
        QFETCH(int, rowsAfter);
        QFETCH(int, currentAfter);
        QFETCH(int, fileDialogs);
        AddFiles(40);
        CFileListView* list = d().FileList();
        list->setFocus();
        // selectRow also makes row 5 the current row, the starting point each data row measures
        // from.
        list->selectRow(5);
        QTest::keyClick(list, Qt::Key(key));
        QCOMPARE(list->rowCount(), rowsAfter);
        // -2 stands for any row past 6; a page down moves by however many rows fit the view, so no
        // exact row is expected.
        if (currentAfter == -2)
            QVERIFY(list->currentIndex().row() > 6);
        else
            QCOMPARE(list->currentIndex().row(), currentAfter);
        QCOMPARE(f->fileQuestions.size(), fileDialogs);
        // The dialog stays open and the list keeps focus, even after Escape and Enter.
        QVERIFY(d().isVisible());
        QVERIFY(list->hasFocus());
    }

    // Tab and Shift+Tab leave the list and walk every enabled control in the
    // template's order, round the window and back; the list's rows stay as they were.
    void tabWalksEveryControlInTheTemplatesOrder()
    {
        AddFiles(3);
        // Selects row 1, so the walk can show that passing through the list leaves the selection
        // alone.
        ClickRow(d(), 1);
        d().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d()));
        Find<QPushButton>(d(), "convert")->setFocus();
        // Records the focus owner before each of up to 10 presses; if focus is lost, it returns
        // early with "(none)" so the comparison fails and shows where.
        const auto walk = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QStringList order;
            for (int i = 0; i < 10; ++i) {
                QWidget* focus = QApplication::focusWidget();
                if (!focus)
                    return order << "(none)";
                order << focus->objectName();
                QTest::keyClick(focus, key, modifiers);
            }
            return order;
        };
        // Nine controls and convert again: the tenth entry shows that the cycle closes where it
        // began.
        const QStringList forward = { "convert", "about", "options", "preview", "edit", "fileList",
            "add", "remove", "removeAll", "convert" };
        QCOMPARE(walk(Qt::Key_Tab, Qt::NoModifier), forward);
        // Shift+Tab must visit the same controls in exactly the reverse order.
        QStringList backward = forward;
        std::reverse(backward.begin(), backward.end());
        Find<QPushButton>(d(), "convert")->setFocus();
        QCOMPARE(walk(Qt::Key_Backtab, Qt::ShiftModifier), backward);
        QCOMPARE(SelectedPaths(d()), QStringList({ f->Folder("1.mp4") }));
        QCOMPARE(d().FileList()->currentIndex().row(), 1);

        // Tab with Shift held goes back from the list to Edit..., beside Preview Video.
        d().FileList()->setFocus();
        QTest::keyClick(d().FileList(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("edit"));
        // Ctrl+Tab is no focus key: it stays with the list, like other keys.
        d().FileList()->setFocus();
        QTest::keyClick(d().FileList(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(d().FileList()->hasFocus());
    }

    // Every button has a letter of its own; Alt and the letter presses it.
    void everyButtonHasAMnemonicOfItsOwn()
    {
        // Maps the lower-cased letter after each button's first '&' to that button's text; a
        // second button with the same letter fails and names both buttons.
        QMap<QChar, QString> letters;
        for (const QPushButton* button : d().findChildren<QPushButton*>()) {
            const QString text = button->text();
            const int amp = text.indexOf('&');
            // The text must contain '&' with a character after it; "&Convert" gives 'c'.
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!letters.contains(letter),
                qPrintable(text + " and " + letters.value(letter) + " share a letter"));
            letters[letter] = text;
        }
        QCOMPARE(letters.size(), 8); // Add, Remove, Remove All, Options, Convert, About,
                                     // Preview Video, Edit...
        // Alt+A adds files, Alt+O opens Options, Alt+L empties the list.
        AddFiles(2);
        bool optionsOpened = false;
        // Replaces what Options does, so no real options window opens during the test.
        d().SetOptionsAction([&] { optionsOpened = true; });
        d().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d()));
        // A mnemonic presses its button as a click would show it: a moment later.
        QTest::keyClick(&d(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(f->fileQuestions.size(), 1);
        QTest::keyClick(&d(), Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(optionsOpened);
        QTest::keyClick(&d(), Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(d().FileList()->rowCount(), 0);
    }

    // Ctrl+O adds videos; Delete removes the selected rows wherever the focus is.
    void ctrlOAddsAndDeleteRemovesFromAnywhere()
    {
        AddFiles(3);
        d().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d()));
        auto* about = Find<QPushButton>(d(), "about");
        about->setFocus();
        // Ctrl+O is handled while the About button has focus, and the file question is recorded at
        // once.
        QTest::keyClick(about, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f->fileQuestions.size(), 1);
        d().SelectRow(1);
        QTest::keyClick(about, Qt::Key_Delete);
        // Rows 0 and 2 remain, so row 1 now holds 2.mp4.
        QCOMPARE(d().FileList()->rowCount(), 2);
        QCOMPARE(d().FileList()->RowPath(1), f->Folder("2.mp4"));
        // In the list too, once.
        d().FileList()->setFocus();
        d().ClearSelection();
        d().SelectRow(0);
        // With two rows left, one press in the list must remove exactly one row, not one for the
        // list and another for the dialog.
        QTest::keyClick(d().FileList(), Qt::Key_Delete);
        QCOMPARE(d().FileList()->rowCount(), 1);
    }

    void enterAndEscapeDoNothingElsewhere()
    {
        AddFiles(1);
        // A folder answer is ready, so a press of Convert would go on and leave a folder question
        // on record; the empty list below shows that none came.
        f->folderAnswer = f->Folder();
        // Tries the Convert button, the Add button and the dialog itself, each with Return, keypad
        // Enter and Escape.
        for (QWidget* target : { static_cast<QWidget*>(Find<QPushButton>(d(), "convert")),
                 static_cast<QWidget*>(Find<QPushButton>(d(), "add")),
                 static_cast<QWidget*>(&d()) }) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QVERIFY(d().isVisible());
        QVERIFY(f->folderQuestions.isEmpty()); // Convert was not pressed
        QVERIFY(f->fileQuestions.isEmpty()); // nor Add
    }

    void deleteWithNothingSelectedFocusesTheFirstRow()
    {
        AddFiles(3);
        d().FileList()->setFocus();
        d().FileList()->clearSelection();
        // With nothing selected, Delete removes nothing; it selects row 0 and makes it current.
        QTest::keyClick(d().FileList(), Qt::Key_Delete);
        QCOMPARE(d().FileList()->rowCount(), 3);
        QCOMPARE(SelectedPaths(d()), QStringList({ f->Folder("0.mp4") }));
        QCOMPARE(d().FileList()->currentIndex().row(), 0);
    }

    void removalSelectsTheRowThatTookThePlace()
    {
        const QStringList paths = AddFiles(5);
        CFileListView* list = d().FileList();
        // SelectAndFocusRow adds to the selection here, so rows 2 and 3 are both selected.
        list->SelectAndFocusRow(2);
        list->SelectAndFocusRow(3);
        // Rows now hold paths 0, 1 and 4; paths[4] moved up into row 2 and is selected.
        d().RemoveSelected();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(SelectedPaths(d()), QStringList({ paths[4] }));
        QCOMPARE(list->currentIndex().row(), 2);

        list->clearSelection();
        list->SelectAndFocusRow(2);
        // Removing the last row (paths[4]) leaves rows 0 and 1, and the new last row, paths[1], is
        // selected.
        d().RemoveSelected();
        QCOMPARE(SelectedPaths(d()), QStringList({ paths[1] })); // the new last row
    }

    void convertWithAnEmptyListAsksNothing()
    {
        // With no rows, Convert asks for no output folder and its text does not change.
        d().OnConvertClicked();
        QVERIFY(f->folderQuestions.isEmpty());
        QCOMPARE(Find<QPushButton>(d(), "convert")->text(), QString("&Convert"));
    }

    void rowsShowTheirSizes()
    {
        // The expected texts match sizes divided by 1000 and rounded down: 999 bytes gives 0 KB,
        // 1999 gives 1 KB and, further below, 5000 gives 5 KB.
        d().AddPathIfExists(f->MakeFile("small.mp4", 999));
        d().AddPathIfExists(f->MakeFile("large.mp4", 1999));
        QDir().mkpath(f->Folder("folder"));
        // A folder is accepted as a row and shows 0 KB; a missing path and an empty string add
        // nothing, leaving three rows.
        d().AddPathIfExists(f->Folder("folder"));
        d().AddPathIfExists(f->Folder("missing.mp4"));
        d().AddPathIfExists(QString());
        CFileListView* list = d().FileList();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->RowText(0, 1), QString("    0 KB"));
        QCOMPARE(list->RowText(1, 1), QString("    1 KB"));
        QCOMPARE(list->RowText(2, 1), QString("    0 KB"));
        QVERIFY(list->RowText(0, 2).isEmpty());
        // Rows added through AddPathIfExists are not sent for media information, unlike those from
        // the file dialog, a drop or a message.
        QVERIFY(f->rowsAdded.isEmpty()); // no media information for these
    }

    void theFileDialogAddsInItsOrderAndRemembersTheFolder()
    {
        const QStringList chosen
            = { f->MakeFile("in/c.mp4"), f->MakeFile("in/a.mkv"), f->MakeFile("in/b.avi") };
        // Seeds the stored input folder in the shared profile, where the file dialog should open.
        WriteProfileString(SharedUserProfilePath(), "Parameter", "InputDir", "/start/here/");
        f->fileAnswer = chosen;
        Find<QPushButton>(d(), "add")->click();
        QCOMPARE(f->fileQuestions, QStringList({ "/start/here/" }));
        // The dialog is offered the same filters that VideoFileDialogFilters() returns.
        QCOMPARE(f->fileFilters, VideoFileDialogFilters());
        QCOMPARE(d().FileList()->rowCount(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(d().FileList()->RowPath(row), chosen[row]);
        // Each chosen file is sent for media information as "row path", in the order the dialog
        // returned them.
        QCOMPARE(
            f->rowsAdded, QStringList({ "0 " + chosen[0], "1 " + chosen[1], "2 " + chosen[2] }));
        // Several files: the folder without a trailing separator.
        QCOMPARE(ReadProfileString(SharedUserProfilePath(), "Parameter", "InputDir", "", 4096),
            f->Folder("in").toStdString());
        QCOMPARE(Find<QProgressBar>(d(), "progress")->value(), 0);
        QVERIFY(Find<QPushButton>(d(), "removeAll")->isEnabled());

        // One file: its folder with the separator, and the next dialog starts there.
        const QString single = f->MakeFile("one/d.mp4");
        f->fileAnswer = { single };
        d().AddCommand();
        // The second question opens where the first choice left the stored folder.
        QCOMPARE(f->fileQuestions.last(), f->Folder("in"));
        QCOMPARE(d().FileList()->rowCount(), 4);
        QCOMPARE(ReadProfileString(SharedUserProfilePath(), "Parameter", "InputDir", "", 4096),
            (f->Folder("one") + "/").toStdString());

        // Cancelled: nothing added, the folder kept.
        f->fileAnswer.clear();
        d().AddCommand();
        QCOMPARE(f->fileQuestions.last(), f->Folder("one") + "/");
        QCOMPARE(d().FileList()->rowCount(), 4);
        QCOMPARE(ReadProfileString(SharedUserProfilePath(), "Parameter", "InputDir", "", 4096),
            (f->Folder("one") + "/").toStdString());
    }

    void droppedFilesPassTheFilter()
    {
        // The upper-case .AVI name, the file with no extension, the .txt file and a remote URL
        // test the filter's case handling, the missing-extension case and the non-local case.
        const QString video = f->MakeFile("drop/CLIP.AVI");
        const QString text = f->MakeFile("drop/notes.txt");
        const QString bare = f->MakeFile("drop/noext");
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(video), QUrl::fromLocalFile(text),
            QUrl::fromLocalFile(bare), QUrl("http://example.org/a.avi") });
        // The drag-enter is sent on its own and must be accepted; without that, a real drag would
        // never deliver the drop.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&d(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&d(), &drop);
        // Only the video and the file with no extension are added, in drop order; the text file
        // and the remote URL are left out.
        QCOMPARE(d().FileList()->rowCount(), 2);
        QCOMPARE(d().FileList()->RowPath(0), video);
        QCOMPARE(d().FileList()->RowPath(1), bare);
        QCOMPARE(f->rowsAdded, QStringList({ "0 " + video, "1 " + bare }));
    }

    void theContextMenuFollowsTheList()
    {
        // Builds a fresh menu on each call and returns the texts of its enabled actions in menu
        // order.
        auto enabled = [this] {
            QStringList on;
            const std::unique_ptr<QMenu> menu = d().BuildContextMenu();
            for (QAction* a : menu->actions())
                if (a->isEnabled())
                    on << a->text();
            return on;
        };
        QCOMPARE(enabled(), QStringList({ "&Add files" }));
        const QStringList paths = AddFiles(3);
        QCOMPARE(enabled(), QStringList({ "&Add files", "Remove &All" }));
        d().FileList()->SelectAndFocusRow(2);
        d().FileList()->SelectAndFocusRow(0);
        // Remove and View file are enabled only once a row is selected.
        QCOMPARE(enabled(), QStringList({ "&Add files", "&Remove", "Remove &All", "&View file" }));

        // The numbers follow the menu: 1 adds, 2 removes, 3 removes all and 4 views, as the checks
        // below show; rows 2 and 0 were selected but open in row order.
        d().RunContextCommand(4); // View file: ascending order
        QCOMPARE(f->opened, QStringList({ paths[0], paths[2] }));
        d().RunContextCommand(2);
        QCOMPARE(d().FileList()->rowCount(), 1);
        d().RunContextCommand(1);
        // Add file is run with no file answer set, so nothing is added, but the question is still
        // recorded once.
        QCOMPARE(f->fileQuestions.size(), 1);
        d().RunContextCommand(3);
        QCOMPARE(d().FileList()->rowCount(), 0);
    }

    void doubleClickOpensTheRow()
    {
        const QStringList paths = AddFiles(2);
        CFileListView* list = d().FileList();
        const QRect rect = list->visualRect(list->model()->index(1, 1));
        // The single click first selects row 1, then the double-click on its size cell opens that
        // row's file.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(f->opened, QStringList({ paths[1] }));
        // Below the last row: nothing.
        const QPoint below(5, list->viewport()->height() - 3);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(f->opened.size(), 1);
    }

    // Where the desktop would open a row's file with this very program (no other
    // player claims the type), the file is shown in its folder instead, from the
    // double-click and from "&View file"; other files open as before.
    void aFileThatWouldOpenWithUsIsShownInItsFolder()
    {
        const QStringList paths = AddFiles(2);
        CFileListView* list = d().FileList();
        const QRect rect = list->visualRect(list->model()->index(1, 0));
        // The handler answer stands for what the desktop reports as the default application for
        // the file's type.
        f->handlerAnswer = "net.tellurvane.Sablewick.desktop";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        // Neither the double-click nor View file opens the file; each shows it in its folder, and
        // no row is removed.
        QVERIFY(f->opened.isEmpty());
        QCOMPARE(f->shownInFolder, QStringList({ paths[1] }));
        d().RunContextCommand(4);
        QVERIFY(f->opened.isEmpty());
        QCOMPARE(f->shownInFolder, QStringList({ paths[1], paths[1] }));
        QCOMPARE(list->rowCount(), 2);

        // Another handler means the file opens as usual.
        f->handlerAnswer = "vlc.desktop";
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(f->opened, QStringList({ paths[1] }));
        f->handlerAnswer.clear(); // unknown: the desktop decides
        d().RunContextCommand(4);
        // With no known handler, View file opens the file too, and nothing more is shown in its
        // folder.
        QCOMPARE(f->opened, QStringList({ paths[1], paths[1] }));
        QCOMPARE(f->shownInFolder.size(), 2);
    }

    // A file already in the list, however it comes again (dialog, drop, command
    // line, another program, under another name of the same file), selects its
    // row instead of adding a copy.
    void aFileComesIntoTheListOnce()
    {
        const QStringList paths = AddFiles(3);
        CFileListView* list = d().FileList();
        const QString link = f->Folder("link.mp4");
        // A symbolic link gives the same file as paths[2] a second name.
        QVERIFY(QFile::link(paths[2], link));
        const QString fresh = f->MakeFile("fresh.mp4");

        // The dialog returns one file already in the list and one new one; only the new one gets a
        // row and is sent for media information, and the known one's row 1 is selected.
        f->fileAnswer = { paths[1], fresh };
        d().AddCommand();
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(list->RowPath(3), fresh);
        QCOMPARE(f->rowsAdded, QStringList({ "3 " + fresh }));
        QVERIFY(list->IsRowSelected(1));

        list->clearSelection();
        // A drop of row 0's file and of the link, a direct add, and a message naming the file
        // already at row 3 add nothing; each selects its existing row.
        d().DropNames({ paths[0], link });
        d().AddPathIfExists(paths[0]);
        d().OnAddFileMessage(fresh);
        QCOMPARE(list->rowCount(), 4);
        // The selections add up rather than replace each other: rows 0, 2 and 3 are selected at
        // the end.
        QCOMPARE(SelectedPaths(d()), QStringList({ paths[0], paths[2], fresh }));
        QCOMPARE(f->rowsAdded.size(), 1);
        QVERIFY(Find<QPushButton>(d(), "remove")->isEnabled());
    }

    void f1OpensTheHomePage()
    {
        // F1 opens the home page both with the dialog focused and with the list focused.
        d().SetHomepage("https://example.org/home");
        d().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d()));
        QTest::keyClick(&d(), Qt::Key_F1);
        QCOMPARE(f->opened, QStringList({ "https://example.org/home" }));
        AddFiles(1);
        d().FileList()->setFocus();
        QTest::keyClick(d().FileList(), Qt::Key_F1);
        QCOMPARE(f->opened.size(), 2);
    }

    void statusAndAddMessagesKeepTheirContract()
    {
        d().OnStatusTextMessage(40, "Working on it");
        QCOMPARE(Find<QLabel>(d(), "status")->text(), QString("Working on it"));
        QCOMPARE(Find<QProgressBar>(d(), "progress")->value(), 40);
        // An empty text changes neither the label nor the progress bar.
        d().OnStatusTextMessage(70, QString()); // no text: nothing
        QCOMPARE(Find<QLabel>(d(), "status")->text(), QString("Working on it"));
        QCOMPARE(Find<QProgressBar>(d(), "progress")->value(), 40);
        // A value past the bar's maximum of 100 shows as 100, and a 400-character text is
        // shortened to 299 characters.
        d().OnStatusTextMessage(250, QString(400, 'x'));
        QCOMPARE(Find<QLabel>(d(), "status")->text().size(), 299);
        QCOMPARE(Find<QProgressBar>(d(), "progress")->value(), 100);

        const QString file = f->MakeFile("message.mp4", 5000);
        d().OnAddFileMessage(file);
        // A missing file and an empty path add no row; only the existing file is added.
        d().OnAddFileMessage(f->Folder("nothing-here.mp4"));
        d().OnAddFileMessage(QString());
        QCOMPARE(d().FileList()->rowCount(), 1);
        QCOMPARE(d().FileList()->RowText(0, 1), QString("    5 KB"));
        // Files from other programs (Open With) get their media information.
        QCOMPARE(f->rowsAdded, QStringList({ "0 " + file }));
        QVERIFY(Find<QPushButton>(d(), "removeAll")->isEnabled());
    }

    void fileStartedSelectsOnlyThatRow()
    {
        const QStringList paths = AddFiles(4);
        d().FileList()->SelectAndFocusRow(0);
        d().FileList()->SelectAndFocusRow(3);
        // Rows 0 and 3 were selected; starting row 2 leaves only row 2 selected and makes it
        // current.
        d().FileStarted(2);
        QCOMPARE(SelectedPaths(d()), QStringList({ paths[2] }));
        QCOMPARE(d().FileList()->currentIndex().row(), 2);
        // Rows run 0 to 3, so 4 and -1 change nothing.
        d().FileStarted(4); // beyond the rows: ignored
        d().FileStarted(-1);
        QCOMPARE(SelectedPaths(d()), QStringList({ paths[2] }));
    }

    // The Information column is narrow: every cell of a row has a tooltip with the
    // whole path, the whole media information and, after a conversion, the
    // result with its reason, which the column (holding only the result) leaves out.
    void theRowsTooltipTellsTheWholeStory()
    {
        // A folder of 120 characters makes the path too long for the column, and the "<b>" in the
        // name must come back in the tooltip as text, not as markup.
        const QString path = f->MakeFile(QString("%1/<b>clip.mp4").arg(QString(120, 'n')));
        d().AddPathIfExists(path);
        CFileListView* list = d().FileList();
        // Converts the cell's HTML tooltip to plain text and splits it into lines; U+2028 and
        // U+2029 are included because the conversion can turn HTML line breaks into them.
        const auto tip = [list](int column) {
            const QString html = list->item(0, column)->toolTip();
            return QTextDocumentFragment::fromHtml(html).toPlainText().split(
                QRegularExpression(QStringLiteral("[\\n\\x{2028}\\x{2029}]")));
        };
        QCOMPARE(tip(0), QStringList({ path }));
        const QString info = "1920x1080, 29.97 fps, 00:12:34.56, h264, aac, " + QString(90, 'i');
        list->SetRowMediaInfo(0, info);
        QCOMPARE(list->RowText(0, 2), info);
        for (int column = 0; column < 3; ++column)
            QCOMPARE(tip(column), QStringList({ path, info }));

        // A new run clears the Information column, but the tooltip keeps the media information.
        d().JobStarted();
        QVERIFY(list->RowText(0, 2).isEmpty());
        QCOMPARE(tip(2), QStringList({ path, info }));
        // The reason comes before the result; the tooltip joins them as "Failed: reason" without
        // the reason's trailing newline.
        d().FileFailedBecause(0, "not a video file\n");
        d().FileFinished(0, FileResult::Failed);
        QCOMPARE(list->RowText(0, 2), QString("Failed"));
        QCOMPARE(tip(2), QStringList({ path, info, "Failed: not a video file" }));
        // Information that comes after the result keeps out of the column.
        list->SetRowMediaInfo(0, info + " (late)");
        QCOMPARE(list->RowText(0, 2), QString("Failed"));
        QCOMPARE(tip(1), QStringList({ path, info + " (late)", "Failed: not a video file" }));

        // The next run forgets the result and its reason; a reason for one row
        // is no other row's.
        d().AddPathIfExists(f->MakeFile("second.mp4"));
        // The next run drops row 0's earlier result and reason; the reason given for row 1 does
        // not show on row 0, whose tooltip reads plain "Failed".
        d().JobStarted();
        QCOMPARE(tip(2), QStringList({ path, info + " (late)" }));
        d().FileFailedBecause(1, "has no video stream");
        d().FileFinished(0, FileResult::Failed);
        d().FileFinished(1, FileResult::Failed);
        QCOMPARE(tip(2), QStringList({ path, info + " (late)", "Failed" }));
        d().JobStarted();
        d().FileFinished(0, FileResult::Succeeded);
        QCOMPARE(list->RowText(0, 2), QString("Success"));
        QCOMPARE(tip(0), QStringList({ path, info + " (late)", "Success" }));

        // The mouse over the Information cell shows it.
        const QRect cell = list->visualRect(list->model()->index(0, 2));
        // Sends the viewport the same help event a hover would, at the centre of the Information
        // cell; the tooltip appears asynchronously, hence the QTRY.
        QHelpEvent help(
            QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains(info.toHtmlEscaped()));
        QToolTip::hideText();
    }

    void closingWhileIdleAsksNothing()
    {
        // An answer is set ahead of time; if closing had asked a question it would have taken that
        // answer, so still finding it afterwards shows that no question was asked.
        CRichMessageBoxDialog::SetNextAnswer(7);
        d().close();
        QVERIFY(!d().isVisible());
        QVERIFY(CRichMessageBoxDialog::TakeNextAnswer().has_value()); // not asked
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainDialogTest)
#include "MainDialogTest.moc"
