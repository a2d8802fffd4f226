// The window's per-file edits: the edit dialog opened from the list, the edit
// kept with its row, and a conversion that makes the GIF the edit asks for,
// with the real tools on a generated clip.
#include "MainDialogFixture.h"
#include "engine/MediaInfo.h"
#include "platform/ProgramFolder.h"
#include "platform/TempFolder.h"
#include "tests/support/FindChild.h"
#include "tests/support/Processes.h"
#include "ui/CEditDialog.h"
#include "ui/CFileListView.h"
#include "ui/CFrameCropView.h"
#include "widgets/CRichMessageBoxDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using test_widgets::Find;

namespace {

// Our children that run the video tool (its frames for the dialog).
int VideoToolsRunning()
{
    // The count covers only what test_processes::ChildrenOf returns for this process's own pid,
    // matched by executable name, so tool processes of other programs never add to it; the trim
    // test waits for it to fall to 0 once the dialog has closed.
    int count = 0;
    for (pid_t pid : test_processes::ChildrenOf(::getpid()))
        if (test_processes::ExecutableName(pid) == "video.dll")
            ++count;
    return count;
}

// Folders of frames for the edit dialog in the private temporary folder.
QStringList FrameFolders()
{
    // Only directories whose names match frames-* in the folder TempFolder returns are listed; an
    // empty list after the dialog closes is what the trim test takes as proof that the dialog's
    // frame folders were removed.
    return QDir(QString::fromStdString(TempFolder())).entryList({ "frames-*" }, QDir::Dirs);
}

} // namespace

// Each test gets a new MainDialogFixture from init, with links to the tools in its own bin folder
// and an output folder of its own; the generated clip in s_clip is made once for all tests and
// removed in cleanupTestCase.
class EditDialogTest : public QObject
{
    Q_OBJECT

private:
    // Made again by init and reset by cleanup, so each test starts with a new window; d() and
    // list() dereference it and are valid only between those two calls.
    std::unique_ptr<MainDialogFixture> f;
    CMainDialog& d() { return *f->dialog; }
    CFileListView& list() { return *d().FileList(); }
    // The fixture's bin and out folders, set in init; m_out is also the fixture's answer when the
    // window asks for a folder, so the converted GIF lands there.
    QString m_bin, m_out;
    // Static so it outlives the per-test fixture: the clip is made once in initTestCase and read
    // by every test that needs real frames.
    static inline QString s_clip;

    // Opens the edit dialog with `open` and runs `steps` on it while it is
    // open; a dialog that `steps` leaves open is cancelled. False when no
    // dialog came.
    bool WithEditDialog(
        const std::function<void()>& open, const std::function<void(CEditDialog&)>& steps)
    {
        // came is captured by reference and read as soon as open() returns, so the result depends
        // on the zero-delay callback running before open() returns, as it does when open() waits
        // in the dialog's own event loop.
        bool came = false;
        QTimer::singleShot(0, &d(), [&] {
            CEditDialog* dialog = d().findChild<CEditDialog*>();
            // If no CEditDialog is a child of the window when the timer fires, steps never run and
            // came stays false, which every caller checks with QVERIFY.
            if (!dialog)
                return;
            came = true;
            steps(*dialog);
            // Cancelling a dialog that steps left open ends its event loop so open() can return;
            // steps that press OK or Escape have already hidden it.
            if (dialog->isVisible())
                dialog->reject();
        });
        open();
        return came;
    }

    void AddClip(const QString& path, bool withMediaInfo)
    {
        d().AddPathIfExists(path);
        // The new row is taken as the last one: the added path is expected at the end of the list.
        const int row = list().rowCount() - 1;
        // With media info the row gets the clip's description up front; without it,
        // everyControlIsReachedByTabAndNamed checks that opening the dialog fills it in.
        if (withMediaInfo) {
            const auto info = QueryMediaInfo(path.toStdString());
            QVERIFY(info);
            list().SetRowMediaInfo(row, QString::fromStdString(*info));
        }
        // Clearing first makes row the only selected row, which the Edit command needs: with two
        // rows selected it is disabled.
        d().ClearSelection();
        d().SelectRow(row);
    }

    static void Drag(CFrameCropView& view, QPoint from, QPoint to)
    {
        // WidgetPoint turns picture points into widget points, so the crop is given in picture
        // pixels whatever the view's scale; the move halfway gives the view a move event between
        // press and release.
        const QPoint a = view.WidgetPoint(from).toPoint();
        const QPoint b = view.WidgetPoint(to).toPoint();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(&view, (a + b) / 2);
        QTest::mouseMove(&view, b);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, b);
    }

private slots:
    void initTestCase()
    {
        // 3 s at 10 fps, 160 x 120: 30 frames, one a tenth of a second.
        s_clip = QDir::temp().filePath(QString("edit-clip-%1.mp4").arg(::getpid()));
        // The pid in the name keeps test runs side by side from sharing one clip; the path is in
        // single quotes so a temporary folder with spaces stays one argument to the shell.
        const QString make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                             "testsrc2=s=160x120:r=10:d=3 -pix_fmt yuv420p '"
            + s_clip + "'";
        // ffmpeg must be on the path; a failure here ends the run, since no test can do without
        // the clip.
        QCOMPARE(std::system(make.toLocal8Bit().constData()), 0);
    }

    // Runs once after all tests; each test's own files go with the fixture in cleanup.
    void cleanupTestCase() { QFile::remove(s_clip); }

    void init()
    {
        f = std::make_unique<MainDialogFixture>();
        m_bin = f->Folder("bin");
        m_out = f->Folder("out");
        QVERIFY(QDir().mkpath(m_bin));
        QVERIFY(QDir().mkpath(m_out));
        // Each tool is a symbolic link from the build's SABLEWICK_BIN_DIR into the per-test bin,
        // and SetProgramFolderForTesting then points the program at that bin, next to the settings
        // file written below.
        for (const char* tool : { "video.dll", "imgconv.dll", "swfinfo.dll" })
            QVERIFY(QFile::link(QString(SABLEWICK_BIN_DIR) + tool, m_bin + "/" + tool));
        SetProgramFolderForTesting(m_bin.toStdString());
        // A frame taken every 0.1 s: the clip's own rate.
        QFile settings(m_bin + "/TellurvaneInfo.ini");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // ImagesPerSecond at 0.10 matches the clip's 10 fps, which is why a trim from 0.5 s to 1.3
        // s gives 8 frames in the GIF of the trim test.
        settings.write("[TellurvaneInfo]\nStart=0\nEnd=Default\nResolutionX=Default\n"
                       "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=0.10\n"
                       "TimeDelay=10.00\nFileFormat=0\nLoop=0\n");
        settings.close();
        // The fixture's answer to the folder question; the trim test looks for the GIF in m_out.
        f->folderAnswer = m_out;
        // The window is shown and exposed before each test because tests activate it and send it
        // keys and clicks.
        d().show();
        QVERIFY(QTest::qWaitForWindowExposed(&d()));
    }

    void cleanup()
    {
        // The fixture goes first, taking the window and its dialogs with it; then the program
        // folder and any unused message box answer are cleared so the next test starts without
        // them.
        f.reset();
        SetProgramFolderForTesting("");
        CRichMessageBoxDialog::ClearNextAnswer();
    }

    // The whole road: frame steps set the trim, a drag sets the crop, and the
    // conversion makes a GIF of exactly those frames at the crop's size.
    void trimByFrameStepsAndCropByDraggingMakeTheGif()
    {
        AddClip(s_clip, true);
        QRect crop;
        // came is false only if the Ctrl+E below opened no dialog.
        const bool came = WithEditDialog(
            [&] {
                d().activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&d()));
                // Ctrl+E on the list is the shortcut menuEntryAndEscape checks on the Edit entry;
                // the window must be active for the key to reach it.
                QTest::keyClick(&list(), Qt::Key_E, Qt::ControlModifier);
            },
            [&](CEditDialog& dialog) {
                auto* view = Find<CFrameCropView>(dialog, "frameView");
                // The first frame comes from the video tool, so it may take long to show; 30 s is
                // the wait allowed.
                QTRY_VERIFY_WITH_TIMEOUT(!view->Image().isNull(), 30000);
                QCOMPARE(view->Image().size(), QSize(160, 120));
                dialog.activateWindow();
                QTRY_VERIFY(QApplication::activeWindow() == &dialog);
                auto* slider = Find<QSlider>(dialog, "position");
                // The slider takes the keys, so it needs the focus, and the dialog must be the
                // active window.
                slider->setFocus();
                // Right five times: frame 5 (0.5 s).
                for (int i = 0; i < 5; ++i)
                    QTest::keyClick(slider, Qt::Key_Right);
                // Each Right moves one frame, so five from 0 give frame 5, 0.5 s at 10 fps.
                QCOMPARE(dialog.Position(), 5);
                Find<QPushButton>(dialog, "setStart")->click();
                // Shift+Right: a second on; Left three times: frame 12.
                QTest::keyClick(slider, Qt::Key_Right, Qt::ShiftModifier);
                // Shift+Right moves ten frames, one second at 10 fps: 5 + 10 = 15.
                QCOMPARE(dialog.Position(), 15);
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(slider, Qt::Key_Left);
                // Three frames back: 15 - 3 = 12.
                QCOMPARE(dialog.Position(), 12);
                // The buttons step the same way.
                Find<QPushButton>(dialog, "forwardSecond")->click();
                Find<QPushButton>(dialog, "backFrame")->click();
                Find<QPushButton>(dialog, "backSecond")->click();
                Find<QPushButton>(dialog, "forwardFrame")->click();
                // A second on, a frame back, a second back, a frame on: 12 + 10 - 1 - 10 + 1 = 12,
                // so the position is where it was.
                QCOMPARE(dialog.Position(), 12);
                Find<QPushButton>(dialog, "setEnd")->click(); // the GIF ends with frame 12
                // Start shows 0.5 for frame 5; the end shows 1.3 and not 1.2 because the GIF ends
                // after frame 12, whose tenth of a second lasts until 1.3 s.
                QCOMPARE(Find<QLineEdit>(dialog, "trimStart")->text(), QString("0.5"));
                QCOMPARE(Find<QLineEdit>(dialog, "trimEnd")->text(), QString("1.3"));
                // The frame shown is the one at the position.
                QTRY_VERIFY_WITH_TIMEOUT(!view->Image().isNull(), 30000);

                // Picture points 20,10 to 100,70 span 80 by 60 pixels; the check below allows 2
                // pixels either way for rounding between picture and widget points.
                Drag(*view, QPoint(20, 10), QPoint(100, 70));
                crop = view->Crop();
                // The drag alone turns the crop on and writes its size and place into the spin
                // boxes.
                QVERIFY(Find<QCheckBox>(dialog, "crop")->isChecked());
                QCOMPARE(Find<QSpinBox>(dialog, "cropWidth")->value(), crop.width());
                QCOMPARE(Find<QSpinBox>(dialog, "cropX")->value(), crop.x());
                QVERIFY2(std::abs(crop.width() - 80) <= 2 && std::abs(crop.height() - 60) <= 2,
                    qPrintable(QString("%1x%2").arg(crop.width()).arg(crop.height())));
                // OK must hide the dialog here, before WithEditDialog would cancel it, or the edit
                // would not be kept.
                QTest::mouseClick(Find<QPushButton>(dialog, "ok"), Qt::LeftButton);
                QVERIFY(!dialog.isVisible());
            });
        QVERIFY(came);
        // A failed QVERIFY inside the callback only returns from the lambda, so failures there are
        // caught here through currentTestFailed.
        QVERIFY(!QTest::currentTestFailed());
        // The dialog's frames went with it, and so did its tool.
        QTRY_COMPARE_WITH_TIMEOUT(VideoToolsRunning(), 0, 20000);
        QCOMPARE(FrameFolders(), QStringList());

        // RowEdit is what the conversion job takes, so it must hold exactly what the dialog
        // showed.
        const FileEdit edit = d().RowEdit(0);
        QCOMPARE(edit.TrimStart, std::optional<double>(0.5));
        QCOMPARE(edit.TrimEnd, std::optional<double>(1.3));
        QVERIFY(edit.Crop);
        QCOMPARE(QRect(edit.Crop->X, edit.Crop->Y, edit.Crop->Width, edit.Crop->Height), crop);

        // The button's text goes back to &Convert when the job ends; up to 60 s is allowed for the
        // real tools.
        Find<QPushButton>(d(), "convert")->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            Find<QPushButton>(d(), "convert")->text(), QString("&Convert"), 60000);
        QCOMPARE(list().RowText(0, CFileListView::kInformationColumn), QString("Success"));
        // The GIF is named after the clip's complete base name and written to m_out, the folder
        // the fixture answered.
        const QString gif = m_out + "/" + QFileInfo(s_clip).completeBaseName() + ".gif";
        QImageReader reader(gif);
        QVERIFY2(reader.canRead(), qPrintable(gif));
        // The GIF is exactly the crop's size, whatever the 2 pixels of rounding made it.
        QCOMPARE(reader.size(), crop.size());
        QCOMPARE(reader.imageCount(), 8); // frames 5 to 12
    }

    void aRowShowsItsEditAndRemovingTheRowDropsIt()
    {
        const QString a = f->MakeFile("a.mp4");
        const QString b = f->MakeFile("b.mp4");
        d().AddPathIfExists(a);
        d().AddPathIfExists(b);
        // An icon's cacheKey identifies its picture, so a different key means the row got the edit
        // mark and the same key means the mark went away.
        const qint64 plainIcon = list().item(0, 0)->icon().cacheKey();
        FileEdit edit;
        // The tooltip reads this as crop 10x20 at 1,2, so the first two values are the size and
        // the last two the place.
        edit.Crop = CropRect { 10, 20, 1, 2 };
        edit.Order = FrameOrder::Reverse;
        list().SetRowEdit(0, edit);

        const auto accessibleText
            = [&](int row) { return list().item(row, 0)->data(Qt::AccessibleTextRole).toString(); };
        QVERIFY(list().RowHasEdit(0));
        QVERIFY(list().item(0, 0)->icon().cacheKey() != plainIcon);
        // The accessible text adds ", edited" to the row's text, so a screen reader says what the
        // icon shows.
        QCOMPARE(accessibleText(0), list().RowText(0, 0) + ", edited");
        // Every column's tooltip carries the edit, not only the first column's.
        for (int column = 0; column < list().columnCount(); ++column)
            QVERIFY2(list().item(0, column)->toolTip().contains("Edit: crop 10x20 at 1,2, reverse"),
                qPrintable(list().item(0, column)->toolTip()));
        QVERIFY(!list().RowHasEdit(1));
        QVERIFY(!list().item(1, 0)->toolTip().contains("Edit:"));
        QCOMPARE(d().RowEdit(0), edit); // what the job takes

        // A result does not hide the edit.
        list().SetRowResult(0, "Failed", "has no video stream");
        // The tooltip keeps the edit beside the result set just before.
        QVERIFY(list().item(0, 0)->toolTip().contains("Edit: crop"));

        // An edit set back to nothing takes its mark away.
        list().SetRowEdit(0, FileEdit {});
        // An empty FileEdit counts as no edit: icon, accessible text and tooltip all go back to a
        // plain row's.
        QCOMPARE(list().item(0, 0)->icon().cacheKey(), plainIcon);
        QVERIFY(accessibleText(0).isEmpty());
        QVERIFY(!list().item(0, 0)->toolTip().contains("Edit:"));

        // Removing the row drops its edit: the row below moves up without it,
        // and the file added again comes without it.
        list().SetRowEdit(0, edit);
        d().ClearSelection();
        d().SelectRow(0);
        // Removing row 0 makes b's row the new row 0; the edit goes with the removed row, not with
        // the index.
        d().RemoveSelected();
        QCOMPARE(list().rowCount(), 1);
        QCOMPARE(list().RowPath(0), b);
        QVERIFY(!list().RowHasEdit(0));
        QVERIFY(d().RowEdit(0).IsEmpty());
        // a comes back at row 1, without the edit it had before.
        d().AddPathIfExists(a);
        QVERIFY(!list().RowHasEdit(1));

        list().SetRowEdit(1, edit);
        // RemoveAll drops edits as well: a added again at row 0 has none.
        d().RemoveAll();
        d().AddPathIfExists(a);
        QVERIFY(!list().RowHasEdit(0));
    }

    // The Edit... button beside Preview Video is there for one selected row, as the
    // menu entry is, and opens the same dialog.
    void editButtonForOneSelectedRow()
    {
        d().AddPathIfExists(f->MakeFile("a.mp4"));
        d().AddPathIfExists(f->MakeFile("b.mp4"));
        auto* button = Find<QPushButton>(d(), "edit");
        const auto* preview = Find<QPushButton>(d(), "preview");
        QCOMPARE(button->text(), QString("&Edit..."));
        // Same top edge and no overlap: the button sits beside Preview on one line.
        QCOMPARE(button->geometry().top(), preview->geometry().top());
        QVERIFY(!button->geometry().intersects(preview->geometry()));
        QVERIFY(!button->isEnabled()); // nothing selected
        d().SelectRow(0);
        // SelectRow adds to the selection, so rows 0 and 1 are both selected here; ClearSelection
        // is what starts over.
        d().SelectRow(1);
        QVERIFY(!button->isEnabled()); // which one?
        d().ClearSelection();
        QVERIFY(!button->isEnabled());
        d().SelectRow(1);
        // Exactly one selected row enables the button.
        QVERIFY(button->isEnabled());

        QString title;
        QVERIFY(WithEditDialog([&] { QTest::mouseClick(button, Qt::LeftButton); },
            [&](CEditDialog& dialog) { title = dialog.windowTitle(); }));
        // The title names the selected row's file, showing that the dialog opened for row 1.
        QVERIFY2(title.contains("b.mp4"), qPrintable(title));
    }

    // Edit... is on the menu for a single selected row; Escape closes the
    // dialog and keeps nothing.
    void menuEntryAndEscape()
    {
        d().AddPathIfExists(f->MakeFile("a.mp4"));
        d().AddPathIfExists(f->MakeFile("b.mp4"));
        std::unique_ptr<QMenu> menu;
        const auto editEntry = [&]() -> QAction* {
            // Each call builds a new menu and replaces the one before it, so an action returned
            // earlier goes with the old menu; each check calls editEntry again.
            menu = d().BuildContextMenu();
            for (QAction* action : menu->actions())
                if (action->text() == "&Edit...")
                    return action;
            return nullptr;
        };
        QVERIFY(editEntry());
        QVERIFY(!editEntry()->isEnabled()); // nothing selected
        QCOMPARE(editEntry()->shortcut(), QKeySequence("Ctrl+E"));
        d().SelectRow(0);
        d().SelectRow(1);
        QVERIFY(!editEntry()->isEnabled()); // which one?
        d().ClearSelection();
        d().SelectRow(1);
        QVERIFY(editEntry()->isEnabled());

        QString title;
        // The entry's data holds the command number RunContextCommand takes, so this runs what
        // choosing the entry would.
        const bool came
            = WithEditDialog([&] { d().RunContextCommand(editEntry()->data().toInt()); },
                [&](CEditDialog& dialog) {
                    title = dialog.windowTitle();
                    // The caption is filled in so that a kept edit would show; Escape must throw
                    // it away.
                    Find<QPlainTextEdit>(dialog, "caption")->setPlainText("kept?");
                    dialog.activateWindow();
                    QTRY_VERIFY(QApplication::activeWindow() == &dialog);
                    QTest::keyClick(Find<QSlider>(dialog, "position"), Qt::Key_Escape);
                    QVERIFY(!dialog.isVisible());
                });
        // The menu is freed only after the dialog has come and gone, since the action used in
        // open() belonged to it.
        menu.reset();
        QVERIFY(came);
        QCOMPARE(title, QString("Edit - b.mp4"));
        QVERIFY(!list().RowHasEdit(1));
    }

    // Values the check refuses get the message box and are not stored; the
    // dialog stays open for the person to mend them.
    void badValuesAreRefusedAndNothingIsStored_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each row names the field to fill, the text to put in it and a part of the message the
        // box must show.
        QTest::newRow("end before start") << "trimEnd"
                                          << "0.5"
                                          << "The trim end 0.5 s is not after";
        // A decimal comma reads as a point; two of them are no time.
        QTest::newRow("not a time") << "trimStart"
                                    << "1,5,2"
                                    << "The trim start \"1,5,2\" is not a time";
        // The clip's description says 0:00:03, which may be up to 3.5 s, so 9 s is past that
        // bound.
        QTest::newRow("past the clip") << "trimEnd"
                                       << "9"
                                       << "past the clip's end (3.5 s)";
        // The clip described as 3 s has no frame at 3.2 s: it ends there at the latest.
        QTest::newRow("past the last frame seen") << "trimEnd"
                                                  << "3.4"
                                                  << "past the clip's end (3.2 s)";
        QTest::newRow("three lines") << "caption"
                                     << "a\nb\nc"
                                     << "at most 2";
        QTest::newRow("control character") << "caption"
                                           << "a\tb"
                                           << "control character";
        QTest::newRow("a thousand characters") << "caption" << QString(1000, 'x') << "characters";
        QTest::newRow("caption time") << "captionTo"
                                      << "abc"
                                      << "caption's end \"abc\"";
        // With crop checked and a width of 0, the crop is empty.
        QTest::newRow("crop of nothing") << "crop"
                                         << ""
                                         << "is empty";
        // A 20x20 crop at x 150 would reach 170, beyond the 160-pixel width of the picture.
        QTest::newRow("crop outside") << "cropX"
                                      << "150"
                                      << "outside the 160x120 picture";
    }
    void badValuesAreRefusedAndNothingIsStored()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        AddClip(s_clip, true);
        bool stillOpen = false;
        const bool came = WithEditDialog([&] { d().EditSelected(); },
            [&](CEditDialog& dialog) {
                // Only this row first moves the dialog past the last frame and waits until the
                // view says no frame is there.
                if (QTest::currentDataTag() == QByteArray("past the last frame seen")) {
                    dialog.SetPosition(32);
                    QTRY_COMPARE_WITH_TIMEOUT(Find<CFrameCropView>(dialog, "frameView")->Message(),
                        QString("No frame at this position."), 30000);
                }
                // Start is 1 for every row, so the 0.5 of "end before start" comes before it.
                Find<QLineEdit>(dialog, "trimStart")->setText("1");
                if (field == "crop") {
                    Find<QCheckBox>(dialog, "crop")->setChecked(true);
                    Find<QSpinBox>(dialog, "cropWidth")->setValue(0);
                } else if (field == "cropX") {
                    Find<QSpinBox>(dialog, "cropWidth")->setValue(20);
                    Find<QSpinBox>(dialog, "cropHeight")->setValue(20);
                    Find<QSpinBox>(dialog, "cropX")->setValue(text.toInt());
                } else if (field == "caption") {
                    Find<QPlainTextEdit>(dialog, "caption")->setPlainText(text);
                } else {
                    Find<QLineEdit>(dialog, qPrintable(field))->setText(text);
                }
                // The answer given in advance keeps the box from waiting; it is used up when the
                // box shows, which the check after the dialog relies on.
                CRichMessageBoxDialog::SetNextAnswer(1);
                Find<QPushButton>(dialog, "ok")->click();
                // Read inside the callback: OK with a bad value must leave the dialog open, and
                // WithEditDialog then cancels it.
                stillOpen = dialog.isVisible();
            });
        QVERIFY(came);
        QVERIFY(!CRichMessageBoxDialog::TakeNextAnswer().has_value()); // the box was shown
        const MessageBoxRequest shown = CRichMessageBoxDialog::LastAnsweredRequest();
        QVERIFY2(shown.text.contains(message), qPrintable(shown.text));
        QCOMPARE(shown.caption, QString("Sablewick"));
        QVERIFY(stillOpen);
        // The refused edit never reaches the row.
        QVERIFY(!list().RowHasEdit(0));
    }

    // Keys: each letter once, Alt+S to the start; a decimal comma reads as a point; Ctrl+Enter
    // in the caption is OK. Set End says that the GIF ends after the frame shown.
    void keysAndDecimalCommas()
    {
        AddClip(s_clip, true);
        QStringList doubled;
        bool startFocused = false;
        QString setEndTip;
        const bool came = WithEditDialog([&] { d().EditSelected(); },
            [&](CEditDialog& dialog) {
                // Each mnemonic letter, lowercased, maps to the last text that used it; a second
                // use puts both texts into doubled.
                QMap<QChar, QString> letters;
                QStringList texts;
                // Only labels with a buddy count, since a label's mnemonic acts by moving the
                // focus to its buddy; every button counts.
                for (const QLabel* label : dialog.findChildren<QLabel*>())
                    if (label->buddy())
                        texts << label->text();
                for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                    texts << button->text();
                for (const QString& text : texts) {
                    // A text with no &, or with & as its last character, has no mnemonic and is
                    // skipped.
                    const int amp = text.indexOf('&');
                    if (amp < 0 || amp + 1 >= text.size())
                        continue;
                    const QChar letter = text.at(amp + 1).toLower();
                    if (letters.contains(letter))
                        doubled << letters[letter] + " / " + text;
                    letters[letter] = text;
                }
                // These four must be there with exactly these mnemonics; a missing one is reported
                // through doubled as well.
                for (const char* text : { "&Start:", "&End:", "&Width:", "&Height:" })
                    if (!texts.contains(text))
                        doubled << QString(text) + " missing";
                setEndTip = Find<QPushButton>(dialog, "setEnd")->toolTip();
                dialog.activateWindow();
                QTRY_VERIFY(QApplication::activeWindow() == &dialog);
                // Alt+S must put the focus on the trim start, the buddy of &Start:.
                QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
                startFocused = QApplication::focusWidget() == Find<QLineEdit>(dialog, "trimStart");
                // Commas must read as points: 0,5 gives 0.5, and the spaces around 1,25 are
                // dropped to give 1.25.
                Find<QLineEdit>(dialog, "trimStart")->setText("0,5");
                Find<QLineEdit>(dialog, "trimEnd")->setText("1,5");
                Find<QLineEdit>(dialog, "captionFrom")->setText(" 1,25 ");
                auto* caption = Find<QPlainTextEdit>(dialog, "caption");
                caption->setFocus();
                QTest::keyClicks(caption, "Hi");
                // Ctrl+Return in the caption acts as OK, so the edit is stored without a click.
                QTest::keyClick(caption, Qt::Key_Return, Qt::ControlModifier);
            });
        QVERIFY(came);
        QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(", ")));
        QVERIFY(startFocused);
        QVERIFY2(setEndTip.contains("ends after the frame shown"), qPrintable(setEndTip));
        QVERIFY(list().RowHasEdit(0)); // Ctrl+Enter pressed OK
        const FileEdit edit = list().RowEdit(0);
        // value_or(-1) makes an unset field fail the comparison instead of throwing.
        QCOMPARE(edit.TrimStart.value_or(-1), 0.5);
        QCOMPARE(edit.TrimEnd.value_or(-1), 1.5);
        QCOMPARE(edit.CaptionFrom.value_or(-1), 1.25);
        QCOMPARE(QString::fromStdString(edit.Caption), QString("Hi"));
    }

    // Every control is reached by Tab and has a name a screen reader says.
    void everyControlIsReachedByTabAndNamed()
    {
        // A row whose description has not come yet gets it when the dialog opens.
        AddClip(s_clip, false);
        int lastPosition = -1;
        QStringList reached;
        QStringList unnamed;
        const bool came = WithEditDialog([&] { d().EditSelected(); },
            [&](CEditDialog& dialog) {
                // The slider's maximum is the last frame position the dialog offers, read before
                // any tabbing.
                lastPosition = Find<QSlider>(dialog, "position")->maximum();
                dialog.activateWindow();
                QTRY_VERIFY(QApplication::activeWindow() == &dialog);
                // The walk starts at the frame view, the first control in the Tab order.
                Find<QWidget>(dialog, "frameView")->setFocus();
                QTRY_VERIFY(QApplication::focusWidget() == Find<QWidget>(dialog, "frameView"));
                // At most 60 Tab presses; the loop stops when a control comes round a second time,
                // so reached holds one full cycle.
                for (int i = 0; i < 60; ++i) {
                    QWidget* focus = QApplication::focusWidget();
                    QVERIFY(focus);
                    // A spin box's focus is on its line edit: name the box.
                    QWidget* control = focus;
                    if (qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
                        control = control->parentWidget();
                    if (reached.contains(control->objectName()))
                        break;
                    reached << control->objectName();
                    // A control counts as named only if its accessible interface gives a name that
                    // is not blank.
                    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
                    if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                        unnamed << control->objectName();
                    QTest::keyClick(focus, Qt::Key_Tab);
                }
            });
        QVERIFY(came);
        for (const char* name : { "frameView", "position", "backSecond", "backFrame",
                 "forwardFrame", "forwardSecond", "trimStart", "setStart", "trimEnd", "setEnd",
                 "crop", "aspect", "cropWidth", "cropHeight", "cropX", "cropY", "speed", "order",
                 "caption", "captionAt", "captionFrom", "captionTo", "reset", "ok", "cancel" })
            QVERIFY2(reached.contains(name), qPrintable(reached.join(", ") + " lacks " + name));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        // The description, absent when the row was added, was filled in when the dialog opened.
        QVERIFY(list().RowMediaInfo(0).startsWith("0:00:03, 160x120, 10 fps"));
        QCOMPARE(lastPosition, 34); // "0:00:03" may be up to 3.5 s: 35 frames
    }

    // Reset brings every field back to no edit; the aspect presets shape the crop.
    void resetAndAspectPresets()
    {
        AddClip(s_clip, true);
        FileEdit kept;
        const bool came = WithEditDialog([&] { d().EditSelected(); },
            [&](CEditDialog& dialog) {
                auto* view = Find<CFrameCropView>(dialog, "frameView");
                QTRY_VERIFY_WITH_TIMEOUT(!view->Image().isNull(), 30000);
                Find<QCheckBox>(dialog, "crop")->setChecked(true);
                // Checking crop with no drag sets the crop to the whole 160x120 picture.
                QCOMPARE(view->Crop(), QRect(0, 0, 160, 120));
                Find<QComboBox>(dialog, "aspect")->setCurrentText("16:9");
                // 16:9 keeps the full width of 160; 160 * 9 / 16 = 90 high, centred at (120 - 90)
                // / 2 = 15.
                QCOMPARE(view->Crop(), QRect(0, 15, 160, 90));
                Find<QComboBox>(dialog, "aspect")->setCurrentText("9:16");
                // 9:16 keeps the height of 90; 90 * 9 / 16 = 50.6 rounds to 51 wide, at (160 - 51)
                // / 2 = 54 in whole pixels.
                QCOMPARE(view->Crop(), QRect(54, 15, 51, 90));
                Find<QComboBox>(dialog, "aspect")->setCurrentText("1:1");
                // 1:1 keeps the width of 51.
                QCOMPARE(view->Crop().size(), QSize(51, 51));
                Find<QPlainTextEdit>(dialog, "caption")->setPlainText("Hello\nworld");
                // Index 2 of the order box is Bounce, as the check of kept shows.
                Find<QComboBox>(dialog, "order")->setCurrentIndex(2);
                Find<QPushButton>(dialog, "reset")->click();
                // Reset empties the whole edit, and with it the crop drawn in the view.
                QVERIFY(dialog.Edit().IsEmpty());
                QCOMPARE(view->Crop(), QRect());
                Find<QComboBox>(dialog, "order")->setCurrentIndex(2);
                // The caption time also takes hours, minutes and seconds: 0:00:01.250 is 1.25 s.
                Find<QLineEdit>(dialog, "captionFrom")->setText("0:00:01.250");
                Find<QPlainTextEdit>(dialog, "caption")->setPlainText("Hi");
                // Index 1 of the placement box is Top, as the check of kept shows.
                Find<QComboBox>(dialog, "captionAt")->setCurrentIndex(1);
                Find<QPushButton>(dialog, "ok")->click();
                // Read after OK, to compare with what the row stored.
                kept = dialog.Edit();
            });
        QVERIFY(came);
        QCOMPARE(d().RowEdit(0), kept);
        QCOMPARE(kept.Order, FrameOrder::Bounce);
        QCOMPARE(kept.CaptionFrom, std::optional<double>(1.25));
        QCOMPARE(kept.CaptionAt, CaptionPlace::Top);
        // Tooltip text is HTML, so the caption's quotes show as &quot;.
        QVERIFY2(list().item(0, 0)->toolTip().contains(
                     "bounce, caption &quot;Hi&quot; (top, from 1.25 s)"),
            qPrintable(list().item(0, 0)->toolTip()));
    }
};

// QTEST_MAIN gives the tests an application object and runs the private slots in order, with init
// and cleanup around each test.
QTEST_MAIN(EditDialogTest)
#include "EditDialogTest.moc"
