/*
 * Qt Test suite for COptionsDialog that drives the dialog only through child widgets found by
 * object name. Before each test, init points the program folder at a fresh temporary directory, so
 * the settings file starts out absent. cleanup removes that directory afterwards. A typical test
 * seeds the file with raw INI bytes, opens a shown, non-modal dialog, and types, pastes, steps or
 * clicks as a user would. It then checks the widget texts, the file's exact bytes, or the parsed
 * values from LoadSettings. The message box that OK raises on a bad value is answered ahead of
 * time through CRichMessageBoxDialog.
 */
#include "engine/Settings.h"
#include "engine/ToolCommandLines.h"
#include "platform/ProgramFolder.h"
#include "ui/COptionsDialog.h"
#include "widgets/CRichMessageBoxDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The seven line edits, in the order FieldTexts reports them. stepsChangeOnlyTheirField uses a
// field's position here as its index into FieldTexts, so this order must match every expected
// seven-entry list in the tests.
const char* const kFieldNames[] = {
    "start",
    "end",
    "width",
    "height",
    "quality",
    "interval",
    "frameRate",
};

// Looks up a line edit by object name. A missing name stops the whole run with qFatal instead of
// returning null, so callers dereference the result without checking.
QLineEdit* Edit(const COptionsDialog& dialog, const char* name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!edit)
        qFatal("no field %s", name);
    return edit;
}

// Current text of the named line edit; same fatal stop if the name is absent.
QString Text(const COptionsDialog& dialog, const char* name)
{
    return Edit(dialog, name)->text();
}

// Looks up a combo box by object name, stopping the run with qFatal if none exists.
QComboBox* Combo(const COptionsDialog& dialog, const char* name)
{
    auto* combo = dialog.findChild<QComboBox*>(QString::fromLatin1(name));
    if (!combo)
        qFatal("no list %s", name);
    return combo;
}

// QAbstractButton matches both the dialog's push buttons (ok, cancel, reset) and the tool-button
// step arrows such as "qualityUp".
QAbstractButton* Button(const COptionsDialog& dialog, const char* name)
{
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button)
        qFatal("no button %s", name);
    return button;
}

// Puts `text` into a field or into an editable list's text part, as typing would.
void SetText(const COptionsDialog& dialog, const QString& name, const QString& text)
{
    // Plain fields are tried first; a name that is not a QLineEdit falls through to the combo
    // lookup, which is fatal if that also fails.
    if (auto* edit = dialog.findChild<QLineEdit*>(name)) {
        edit->setText(text);
        return;
    }
    QComboBox* combo = Combo(dialog, qPrintable(name));
    // Clearing the current index first means the edit text set next is not tied to whichever item
    // was selected, for example when "0" is put into the replay list.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// A real mouse click goes through the button's clicked signal, as a user's click would, instead of
// calling the dialog's slots directly.
void Click(const COptionsDialog& dialog, const char* name)
{
    QTest::mouseClick(Button(dialog, name), Qt::LeftButton);
}

// Every entry's text in list order, whatever the current index is.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// One text per entry of kFieldNames, in that order.
QStringList FieldTexts(const COptionsDialog& dialog)
{
    QStringList texts;
    for (const char* name : kFieldNames)
        texts << Text(dialog, name);
    return texts;
}

// A dialog that is shown, as it is while it runs modally.
std::unique_ptr<COptionsDialog> OpenDialog()
{
    auto dialog = std::make_unique<COptionsDialog>();
    // show() rather than exec(), so the test keeps control. exec() would block until the dialog
    // closed.
    dialog->show();
    // Only a warning is logged, and the test carries on. Tests that depend on focus also wait for
    // the window to become active.
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qWarning("dialog not exposed");
    return dialog;
}

} // namespace

// Each private slot is a test function. Qt Test calls init before and cleanup after every test
// function and every data row, so no test sees another's settings file.
class OptionsDialogTest : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary directory; resetting it deletes the directory and any settings file
    // written into it.
    std::unique_ptr<QTemporaryDir> m_folder;

    // Meant for use only between init and cleanup, after the program folder has been set to the
    // temporary directory.
    QString SettingsPath() const { return QString::fromStdString(SettingsFilePath()); }

    void WriteSettings(const QByteArray& bytes) const
    {
        // WriteOnly truncates, so the file holds exactly `bytes` afterwards. A failed open makes
        // QVERIFY return from this helper and mark the test failed.
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray ReadSettings() const
    {
        QFile file(SettingsPath());
        // A missing or unreadable file yields an empty array, so comparisons with expected bytes
        // fail instead of crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // A new directory per test means each test starts without a settings file.
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // From here on, every settings read and write in the test, whether by the dialog or by
        // LoadSettings, goes to this directory.
        SetProgramFolderForTesting(m_folder->path().toStdString());
    }

    void cleanup()
    {
        // The program folder is reassigned before the directory is destroyed on the next line.
        SetProgramFolderForTesting("");
        m_folder.reset();
    }

    // Without a settings file the dialog shows the same texts that Reset produces, and merely
    // opening it must not create the file.
    void opensWithResetTextsWithoutSettingsFile()
    {
        auto dialog = OpenDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Option"));
        QCOMPARE(FieldTexts(*dialog),
            (QStringList { "0", "Default", "Default", "Default", "Default", "1.00", "0" }));

        QComboBox* format = Combo(*dialog, "format");
        // File Format takes only its listed entries, while replay, checked below, is editable so a
        // count can be typed.
        QVERIFY(!format->isEditable());
        QStringList formats;
        for (int i = 0; i < format->count(); ++i)
            formats << format->itemText(i);
        QCOMPARE(formats,
            (QStringList { "GIF Animation (*.gif)", "Static GIF (*.gif)", "JPEG Image (*.jpg)",
                "Portable Network Graphics (*.png)", "Bitmap (*.bmp)", "Targa Bitmap (*.tga)",
                "PaintBrush (*.pcx)" }));
        // With nothing stored, the first entry of each list is current.
        QCOMPARE(format->currentIndex(), 0);

        QComboBox* replay = Combo(*dialog, "replay");
        QVERIFY(replay->isEditable());
        QStringList counts;
        for (int i = 0; i < replay->count(); ++i)
            counts << replay->itemText(i);
        QCOMPARE(counts,
            (QStringList { "Infinite Loop", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "15",
                "20", "30", "50", "100", "200" }));
        QCOMPARE(replay->currentText(), QStringLiteral("Infinite Loop"));

        // OK is the default button, so Enter in a field accepts the dialog.
        QVERIFY(qobject_cast<QPushButton*>(Button(*dialog, "ok"))->isDefault());
        // Opening alone writes nothing.
        QVERIFY(!QFile::exists(SettingsPath()));
    }

    void opensWithStoredValues()
    {
        // Quality, interval and frame rate come back with two decimals ("2.5" shows as "2.50",
        // "10" as "10.00"). Start, end and the two resolution fields are shown exactly as stored.
        WriteSettings("[TellurvaneInfo]\nStart=5\nEnd=20\nResolutionX=320abcdef\nResolutionY=240\n"
                      "VBRValue=2.5\nImagesPerSecond=0.5\nTimeDelay=10\nFileFormat=3\nLoop=7\n");
        auto dialog = OpenDialog();
        // A stored text longer than the typing limit is shown whole.
        QCOMPARE(FieldTexts(*dialog),
            (QStringList { "5", "20", "320abcdef", "240", "2.50", "0.50", "10.00" }));
        // FileFormat=3 selects the fourth entry, "Portable Network Graphics (*.png)".
        QCOMPARE(Combo(*dialog, "format")->currentIndex(), 3);
        QCOMPARE(Combo(*dialog, "replay")->currentText(), QStringLiteral("7"));
    }

    void formatPastTheListIsShownUnselectedAndStoredAsNone()
    {
        // FileFormat=9 is beyond the seven entries, so no entry is current.
        WriteSettings("[TellurvaneInfo]\nFileFormat=9\n");
        auto dialog = OpenDialog();
        QCOMPARE(Combo(*dialog, "format")->currentIndex(), -1);
        Click(*dialog, "ok");
        // OK then stores the index -1 as text.
        QCOMPARE(LoadSettings().FileFormat, std::string("-1"));
    }

    void okAfterResetStoresTheNormalisedResetTexts()
    {
        WriteSettings("[TellurvaneInfo]\nStart=5\nEnd=20\nResolutionX=320\nResolutionY=240\n"
                      "VBRValue=2.50\nImagesPerSecond=0.50\nTimeDelay=10.00\nFileFormat=4\n"
                      "Loop=7\n");
        auto dialog = OpenDialog();
        QCOMPARE(Combo(*dialog, "format")->currentIndex(), 4);
        // Reset is checked against a file that sets every field, so each field really changes.
        Click(*dialog, "reset");
        QCOMPARE(FieldTexts(*dialog),
            (QStringList { "0", "Default", "Default", "Default", "Default", "1.00", "0" }));
        QCOMPARE(Combo(*dialog, "format")->currentIndex(), 0);
        // Both counts stay the same after Reset, so it does not add entries to the lists.
        QCOMPARE(Combo(*dialog, "format")->count(), 7);
        QCOMPARE(Combo(*dialog, "replay")->currentText(), QStringLiteral("Infinite Loop"));
        QCOMPARE(Combo(*dialog, "replay")->count(), 17);

        Click(*dialog, "ok");
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        const ConversionSettings stored = LoadSettings();
        QCOMPARE(stored.Start, std::string("0"));
        QCOMPARE(stored.End, std::string("Default"));
        QCOMPARE(stored.ResolutionX, std::string("Default"));
        QCOMPARE(stored.ResolutionY, std::string("Default"));
        QCOMPARE(stored.VBRValue, std::string("Default"));
        QCOMPARE(stored.ImagesPerSecond, std::string("1.00"));
        // Frame rate shows "0" after Reset but is stored with two decimals, "0.00".
        QCOMPARE(stored.TimeDelay, std::string("0.00"));
        QCOMPARE(stored.FileFormat, std::string("0"));
        // "Infinite Loop" is stored as 0.
        QCOMPARE(stored.Loop, std::string("0"));
    }

    void closingWithoutOkStoresNothing_data()
    {
        // The four ways to close without OK, dispatched by name in the test below.
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape in a field") << "escape";
        QTest::newRow("Escape in the replay list") << "escape replay";
        QTest::newRow("close box") << "close";
    }

    void closingWithoutOkStoresNothing()
    {
        QFETCH(QString, how);
        // The file mixes a comment, CRLF line ends, a spaced key, a bad value, a blank line and
        // another section. Any rewrite on close would change these bytes.
        const QByteArray bytes = "; kept as it is\r\n[TellurvaneInfo]\r\nstart = 5\r\nEnd=oops\r\n"
                                 "VBRValue=300\r\n\r\n[Other]\r\nLoop=3\r\n";
        WriteSettings(bytes);
        auto dialog = OpenDialog();
        // Reset, a typed start value and a step arrow leave the dialog with unsaved changes before
        // it is closed.
        Click(*dialog, "reset");
        QTest::keyClicks(Edit(*dialog, "start"), "42");
        QTest::mouseClick(Button(*dialog, "qualityDown"), Qt::LeftButton);

        if (how == "cancel")
            Click(*dialog, "cancel");
        else if (how == "escape")
            QTest::keyClick(Edit(*dialog, "start"), Qt::Key_Escape);
        else if (how == "escape replay")
            QTest::keyClick(Combo(*dialog, "replay")->lineEdit(), Qt::Key_Escape);
        else
            dialog->close();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // The file must still hold the original bytes exactly.
        QCOMPARE(ReadSettings(), bytes);

        // The second half repeats the check with no file at all: Reset then Cancel must not create
        // one.
        QFile::remove(SettingsPath());
        dialog = OpenDialog();
        Click(*dialog, "reset");
        Click(*dialog, "cancel");
        QVERIFY(!QFile::exists(SettingsPath()));
    }

    void typedReplayCountIsStoredAndShownAgain_data()
    {
        // Accepting either by the OK button or by Enter inside the editable replay list.
        QTest::addColumn<bool>("pressEnter");
        QTest::newRow("OK button") << false;
        QTest::newRow("Enter in the replay list") << true;
    }

    void typedReplayCountIsStoredAndShownAgain()
    {
        QFETCH(bool, pressEnter);
        auto dialog = OpenDialog();
        QLineEdit* replayText = Combo(*dialog, "replay")->lineEdit();
        // Selecting all first makes the typed digits replace "Infinite Loop" instead of being
        // appended to it.
        replayText->selectAll();
        QTest::keyClicks(replayText, "25");
        QCOMPARE(Combo(*dialog, "replay")->currentText(), QStringLiteral("25"));
        if (pressEnter)
            QTest::keyClick(replayText, Qt::Key_Return);
        else
            Click(*dialog, "ok");
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(LoadSettings().Loop, std::string("25"));
        // An editable QComboBox by default inserts the typed text as a new item on Enter; the
        // count staying 17 shows the typed count was not added to the list.
        QCOMPARE(Combo(*dialog, "replay")->count(), 17); // nothing added to the list

        auto again = OpenDialog();
        // A second dialog reads the stored Loop=25 back as the list's text, although 25 is not one
        // of its entries.
        QCOMPARE(Combo(*again, "replay")->currentText(), QStringLiteral("25"));
    }

    void fieldsAreStoredAsTyped()
    {
        auto dialog = OpenDialog();
        const std::pair<const char*, const char*> typed[] = {
            { "start", "3" },
            { "end", "9" },
            { "width", "320" },
            { "height", "240" },
            { "quality", "2.5" },
            { "interval", "0.2" },
            { "frameRate", "12" },
        };
        // Selecting all before typing replaces each field's current text.
        for (const auto& [name, text] : typed) {
            Edit(*dialog, name)->selectAll();
            QTest::keyClicks(Edit(*dialog, name), text);
        }
        Combo(*dialog, "format")->setCurrentIndex(6);
        Click(*dialog, "ok");

        const ConversionSettings stored = LoadSettings();
        QCOMPARE(stored.Start, std::string("3"));
        QCOMPARE(stored.End, std::string("9"));
        QCOMPARE(stored.ResolutionX, std::string("320"));
        QCOMPARE(stored.ResolutionY, std::string("240"));
        // Values typed into the three decimal fields are stored with two decimals: "2.5" becomes
        // "2.50", "0.2" becomes "0.20" and "12" becomes "12.00". The other fields are stored as
        // typed.
        QCOMPARE(stored.VBRValue, std::string("2.50"));
        QCOMPARE(stored.ImagesPerSecond, std::string("0.20"));
        QCOMPARE(stored.TimeDelay, std::string("12.00"));
        QCOMPARE(stored.FileFormat, std::string("6"));
        // The replay list was left at "Infinite Loop", stored as 0.
        QCOMPARE(stored.Loop, std::string("0"));
    }

    void stepsChangeOnlyTheirField_data()
    {
        // `how` is "Up" or "Down" for the arrow buttons, whose names are the field name plus that
        // word (for example "qualityDown"), or "Up key"/"Down key" for the arrow keys in the
        // field.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        // Quality wraps between "Default" and the top of its range: Default steps down to 255.0,
        // 255.0 down to 254.99, and 255.00 up back to Default.
        QTest::newRow("quality Default, lower arrow") << "quality"
                                                      << "Default"
                                                      << "Down"
                                                      << "255.0";
        QTest::newRow("quality 255.0, Down key") << "quality"
                                                 << "255.0"
                                                 << "Down key"
                                                 << "254.99";
        QTest::newRow("quality 255.00, upper arrow") << "quality"
                                                     << "255.00"
                                                     << "Up"
                                                     << "Default";
        // Interval wraps from 0.01 down to 100.00 and from 100.00 up to 0.01.
        QTest::newRow("interval 0.01, lower arrow") << "interval"
                                                    << "0.01"
                                                    << "Down"
                                                    << "100.00";
        QTest::newRow("interval 100.00, Up key") << "interval"
                                                 << "100.00"
                                                 << "Up key"
                                                 << "0.01";
        // Width and height differ at 3000: width steps up to 1, height to 3001. Height Default
        // steps down to 3000.
        QTest::newRow("width 3000, upper arrow") << "width"
                                                 << "3000"
                                                 << "Up"
                                                 << "1";
        QTest::newRow("height 3000, upper arrow") << "height"
                                                  << "3000"
                                                  << "Up"
                                                  << "3001";
        QTest::newRow("height Default, Down key") << "height"
                                                  << "Default"
                                                  << "Down key"
                                                  << "3000";
        // End wraps between 1 and Default. A start that is not a number steps up to 1, and start 0
        // does not go below 0.
        QTest::newRow("end 1, lower arrow") << "end"
                                            << "1"
                                            << "Down"
                                            << "Default";
        QTest::newRow("end Default, Up key") << "end"
                                             << "Default"
                                             << "Up key"
                                             << "1";
        QTest::newRow("start abc, upper arrow") << "start"
                                                << "abc"
                                                << "Up"
                                                << "1";
        QTest::newRow("start 0, Down key") << "start"
                                           << "0"
                                           << "Down key"
                                           << "0";
        // Frame rate 0 steps up to 0.01 and down to 100.00.
        QTest::newRow("frame rate 0, upper arrow") << "frameRate"
                                                   << "0"
                                                   << "Up"
                                                   << "0.01";
        QTest::newRow("frame rate 0, lower arrow") << "frameRate"
                                                   << "0"
                                                   << "Down"
                                                   << "100.00";
    }

    void stepsChangeOnlyTheirField()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, how);
        QFETCH(QString, expected);
        auto dialog = OpenDialog();
        const QByteArray name = field.toLatin1();
        QLineEdit* edit = Edit(*dialog, name.constData());
        // setText bypasses the typing limit, so start texts such as "Default" can be set in any
        // field.
        edit->setText(text);
        // A snapshot of all seven fields, used to show that the step touched only this one.
        QStringList before = FieldTexts(*dialog);

        if (how == "Up key")
            QTest::keyClick(edit, Qt::Key_Up);
        else if (how == "Down key")
            QTest::keyClick(edit, Qt::Key_Down);
        else
            QTest::mouseClick(Button(*dialog, (name + how.toLatin1()).constData()), Qt::LeftButton);

        QCOMPARE(edit->text(), expected);
        // Position of `field` in kFieldNames; for example "frameRate" gives 6. QString compares
        // equal with the C strings in the array.
        const qsizetype index = std::find(std::begin(kFieldNames), std::end(kFieldNames), field)
            - std::begin(kFieldNames);
        // Only the stepped field's entry is changed in the snapshot, so the comparison below fails
        // if any other field moved.
        before[index] = expected;
        QCOMPARE(FieldTexts(*dialog), before);
    }

    void typingLimitsApplyOnlyToTyping_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        // Typing limits: start and end take 6 characters, width and height 5, and the three
        // decimal fields 7.
        QTest::newRow("start") << "start" << 6;
        QTest::newRow("end") << "end" << 6;
        QTest::newRow("width") << "width" << 5;
        QTest::newRow("height") << "height" << 5;
        QTest::newRow("quality") << "quality" << 7;
        QTest::newRow("interval") << "interval" << 7;
        QTest::newRow("frame rate") << "frameRate" << 7;
    }

    void typingLimitsApplyOnlyToTyping()
    {
        QFETCH(QString, field);
        QFETCH(int, limit);
        const QByteArray name = field.toLatin1();
        auto dialog = OpenDialog();
        QLineEdit* edit = Edit(*dialog, name.constData());
        edit->selectAll();
        QTest::keyClicks(edit, "1234567890");
        // Typing ten digits keeps only the first `limit`; for example width ends up as "12345".
        QCOMPARE(edit->text(), QStringLiteral("1234567890").left(limit));

        // The replay list takes any length.
        QLineEdit* replayText = Combo(*dialog, "replay")->lineEdit();
        replayText->selectAll();
        QTest::keyClicks(replayText, "1234567890");
        QCOMPARE(replayText->text(), QStringLiteral("1234567890"));
    }

    // Uses the same fields and limits as typingLimitsApplyOnlyToTyping.
    void pasteTakesWhatFits_data() { typingLimitsApplyOnlyToTyping_data(); }

    void pasteTakesWhatFits()
    {
        QFETCH(QString, field);
        QFETCH(int, limit);
        const QByteArray name = field.toLatin1();
        auto dialog = OpenDialog();
        QLineEdit* edit = Edit(*dialog, name.constData());
        // The field needs focus for Ctrl+V to reach it as a paste.
        edit->setFocus();

        // Over the whole text: the first characters up to the limit.
        QGuiApplication::clipboard()->setText(QStringLiteral("1234567890"));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // Pasting ten digits over the whole text keeps the first `limit`, and the cursor ends
        // after them.
        QCOMPARE(edit->text(), QStringLiteral("1234567890").left(limit));
        QCOMPARE(edit->cursorPosition(), limit);

        // Into the middle, replacing a selection: the text after the cursor stays.
        edit->selectAll();
        // With width (limit 5): the field becomes "ab", and pasting at position 1 fits limit minus
        // 2 = 3 digits, giving "a123b" with the cursor at 4.
        QTest::keyClicks(edit, "ab");
        edit->setCursorPosition(1);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(
            edit->text(), QStringLiteral("a") + QStringLiteral("1234567890").left(limit - 2) + "b");
        QCOMPARE(edit->cursorPosition(), limit - 1);
        // Selects the pasted digits (from position 1, limit minus 2 characters long), so pasting
        // "xyz" over them gives "axyzb" whatever the limit.
        edit->setSelection(1, limit - 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("axyzb"));

        // At the end: what is left of the limit, then nothing more.
        QGuiApplication::clipboard()->setText(QStringLiteral("1234567890"));
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // At the end only limit minus 5 characters still fit: none for width, which stays "axyzb",
        // and two for a limit of 7, giving "axyzb12". A second paste adds nothing.
        const QString full = QStringLiteral("axyzb") + QStringLiteral("1234567890").left(limit - 5);
        QCOMPARE(edit->text(), full);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), full);
    }

    void pasteOverALongerProgramTextIsCutToTheLimit()
    {
        auto dialog = OpenDialog();
        QLineEdit* width = Edit(*dialog, "width");
        width->setFocus();
        // "Default" is 7 characters, already past width's limit of 5.
        QCOMPARE(width->text(), QStringLiteral("Default"));
        QGuiApplication::clipboard()->setText(QStringLiteral("640480"));
        width->end(false);
        // With the text already over the limit, pasting at the end adds nothing.
        QTest::keyClick(width, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(width->text(), QStringLiteral("Default"));
        width->selectAll();
        // Pasting over the whole text keeps only the first 5 of "640480".
        QTest::keyClick(width, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(width->text(), QStringLiteral("64048"));

        // Undo brings the program's text back whole.
        QLineEdit* end = Edit(*dialog, "end");
        end->setFocus();
        end->selectAll();
        // "Default" is also longer than end's limit of 6; typing "9" replaces it.
        QTest::keyClicks(end, "9");
        QCOMPARE(end->text(), QStringLiteral("9"));
        // Ctrl+Z restores the over-long text, even though it could not have been typed.
        QTest::keyClick(end, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(end->text(), QStringLiteral("Default"));
    }

    void longerTextsFromTheProgramMayOnlyShrink()
    {
        // "320abcdef" is 9 characters against width's limit of 5.
        WriteSettings("[TellurvaneInfo]\nResolutionX=320abcdef\nResolutionY=240\n");
        auto dialog = OpenDialog();
        QLineEdit* width = Edit(*dialog, "width");
        width->end(false);
        // Deleting one character still leaves 8, so the "zz" typed next is refused.
        QTest::keyClick(width, Qt::Key_Backspace);
        QCOMPARE(width->text(), QStringLiteral("320abcde"));
        QTest::keyClicks(width, "zz");
        QCOMPARE(width->text(), QStringLiteral("320abcde"));
        QTest::keyClick(width, Qt::Key_Backspace);
        QTest::keyClick(width, Qt::Key_Backspace);
        QTest::keyClick(width, Qt::Key_Backspace);
        // Three more deletions bring the text down to 5 characters, which is the limit, so "zzzz"
        // adds nothing.
        QTest::keyClicks(width, "zzzz");
        QCOMPARE(width->text(), QStringLiteral("320ab"));

        // A step may also lengthen the text past the limit.
        QLineEdit* height = Edit(*dialog, "height");
        height->setText(QStringLiteral("99999"));
        // Stepping 99999 up gives 100000, six characters, which is more than height's typing limit
        // of 5.
        QTest::keyClick(height, Qt::Key_Up);
        QCOMPARE(height->text(), QStringLiteral("100000"));
        // Deleting one character then gives "10000", and the field accepts the shorter text.
        QTest::keyClick(height, Qt::Key_Backspace);
        QCOMPARE(height->text(), QStringLiteral("10000"));
    }

    // --- The "GIF" group ---

    void gifGroupOpensUnsetWithTheShippedPresets()
    {
        // With no file, GIF quality is Default, the size limit is None and the fit choice is its
        // first entry, "Fail".
        auto dialog = OpenDialog();
        QCOMPARE(Text(*dialog, "gifQuality"), QStringLiteral("Default"));
        QComboBox* limit = Combo(*dialog, "sizeLimit");
        // The size limit list is editable so a size can be typed; the fit list only takes its
        // entries.
        QVERIFY(limit->isEditable());
        QCOMPARE(Items(limit),
            (QStringList { "None", "Chat (10 MB)", "Issue tracker (5 MB)", "Forum post (2 MB)",
                "Emote (256 kB)" }));
        QCOMPARE(limit->currentText(), QStringLiteral("None"));
        QComboBox* fit = Combo(*dialog, "fitBy");
        QVERIFY(!fit->isEditable());
        QCOMPARE(Items(fit), (QStringList { "Fail", "Lower frame rate and size" }));
        QCOMPARE(fit->currentIndex(), 0);
        // The group stands below the first, which keeps its place.
        const QWidget* gif = dialog->findChild<QWidget*>(QStringLiteral("gifGroup"));
        QVERIFY(gif);
        // Geometry checks: the group starts below the frame-rate field, and OK starts below the
        // group.
        QVERIFY(gif->geometry().top() > Edit(*dialog, "frameRate")->geometry().bottom());
        QVERIFY(Button(*dialog, "ok")->geometry().top() > gif->geometry().bottom());
    }

    // What the group's controls store, and what the next opening shows of it.
    void gifGroupStoresItsValuesAndShowsThemAgain()
    {
        // Each case gives what is put into the three GIF controls, what the file then holds for
        // GifQuality, MaxSize and FitBy, and what a second opening shows.
        const struct
        {
            const char* quality;
            int preset; // index in the list, or -1 to type `typed`
            const char* typed;
            int fit;
            const char* storedQuality;
            const char* storedSize;
            const char* storedFit;
            const char* shownQuality;
            const char* shownSize;
        } cases[] = {
            // Keys left unset are not added to a file that lacks them ("ERROR": missing).
            { "34", 1, "", 1, "34", "10M", "frames", "34", "Chat (10 MB)" },
            { "Default", 4, "", 0, "ERROR", "256k", "ERROR", "Default", "Emote (256 kB)" },
            { "Default", -1, "2.5 MB", 0, "ERROR", "2500k", "ERROR", "Default", "2.5 MB" },
            { "1", -1, "5m", 1, "1", "5M", "frames", "1", "Issue tracker (5 MB)" },
            { "Default", -1, "none", 0, "ERROR", "None", "ERROR", "Default", "None" },
            { "Default", -1, "2MB", 0, "ERROR", "2M", "ERROR", "Default", "Forum post (2 MB)" },
            { "100", 0, "", 1, "100", "None", "frames", "100", "None" },
        };
        // Typed sizes are stored in a normalised form: "2.5 MB" becomes 2500k, "5m" becomes 5M and
        // "2MB" becomes 2M. A stored size that equals a preset reopens as that preset, so 5M shows
        // as "Issue tracker (5 MB)".
        for (const auto& c : cases) {
            // The cases run inside a single test function, so this log line identifies which case
            // failed.
            qInfo("case: quality %s, preset %d, typed %s", c.quality, c.preset, c.typed);
            // Rewritten for each case, so no case sees what an earlier one stored.
            WriteSettings("[TellurvaneInfo]\nStart=0\nMaxSize=1M\n");
            {
                auto dialog = OpenDialog();
                // 1M matches no preset, so it is shown as the size text "1 MB".
                QCOMPARE(Combo(*dialog, "sizeLimit")->currentText(), QStringLiteral("1 MB"));
                Edit(*dialog, "gifQuality")->setText(QString::fromLatin1(c.quality));
                QComboBox* limit = Combo(*dialog, "sizeLimit");
                if (c.preset >= 0) {
                    limit->setCurrentIndex(c.preset);
                } else {
                    limit->lineEdit()->selectAll();
                    QTest::keyClicks(limit->lineEdit(), QString::fromLatin1(c.typed));
                }
                Combo(*dialog, "fitBy")->setCurrentIndex(c.fit);
                Click(*dialog, "ok");
                QCOMPARE(dialog->result(), int(QDialog::Accepted));
            }
            const ConversionSettings stored = LoadSettings();
            QCOMPARE(stored.GifQuality, std::string(c.storedQuality));
            QCOMPARE(stored.MaxSize, std::string(c.storedSize));
            QCOMPARE(stored.FitBy, std::string(c.storedFit));
            // Start=0 surviving shows that OK keeps the file's other keys.
            QCOMPARE(stored.Start, std::string("0"));
            auto again = OpenDialog();
            QCOMPARE(Text(*again, "gifQuality"), QString::fromLatin1(c.shownQuality));
            QCOMPARE(Combo(*again, "sizeLimit")->currentText(), QString::fromLatin1(c.shownSize));
            // The fit index survives the round trip whether it was stored as "frames" or left
            // absent.
            QCOMPARE(Combo(*again, "fitBy")->currentIndex(), c.fit);
        }
    }

    void gifGroupResetsAndCancelStoresNothing()
    {
        // 2M matches a shipped preset, and FitBy=frames selects the second fit entry.
        const QByteArray before = "[TellurvaneInfo]\nGifQuality=20\nMaxSize=2M\nFitBy=frames\n";
        WriteSettings(before);
        auto dialog = OpenDialog();
        QCOMPARE(Text(*dialog, "gifQuality"), QStringLiteral("20"));
        QCOMPARE(Combo(*dialog, "sizeLimit")->currentText(), QStringLiteral("Forum post (2 MB)"));
        QCOMPARE(Combo(*dialog, "fitBy")->currentIndex(), 1);
        // Its arrows step as the other fields' do.
        Click(*dialog, "gifQualityUp");
        QCOMPARE(Text(*dialog, "gifQuality"), QStringLiteral("21"));
        Click(*dialog, "reset");
        QCOMPARE(Text(*dialog, "gifQuality"), QStringLiteral("Default"));
        QCOMPARE(Combo(*dialog, "sizeLimit")->currentText(), QStringLiteral("None"));
        // Reset keeps the list at its five entries, so no duplicates are added.
        QCOMPARE(Combo(*dialog, "sizeLimit")->count(), 5);
        QCOMPARE(Combo(*dialog, "fitBy")->currentIndex(), 0);
        Click(*dialog, "cancel");
        // Cancel after changes and Reset leaves the file byte for byte as it was.
        QCOMPARE(ReadSettings(), before);
    }

    // The presets are the file's own: edited by hand, damaged lines left out.
    void gifGroupListsTheFilesPresets()
    {
        // The [SizeLimits] section replaces the shipped presets. The unparsable line, the zero
        // size and the second Messenger line are dropped; the first Messenger entry is kept.
        WriteSettings("[TellurvaneInfo]\nMaxSize=25M\n[SizeLimits]\nMessenger=25M\nbroken line\n"
                      "Emoji=64k\nNothing=0\nMessenger=8M\n");
        auto dialog = OpenDialog();
        QCOMPARE(Items(Combo(*dialog, "sizeLimit")),
            (QStringList { "None", "Messenger (25 MB)", "Emoji (64 kB)" }));
        // The stored MaxSize=25M equals the kept Messenger preset, so that entry is current.
        QCOMPARE(Combo(*dialog, "sizeLimit")->currentText(), QStringLiteral("Messenger (25 MB)"));

        // An empty [SizeLimits] section leaves only None in the list, without the shipped presets.
        WriteSettings("[TellurvaneInfo]\nMaxSize=3.3M\n[SizeLimits]\n");
        auto bare = OpenDialog();
        QCOMPARE(Items(Combo(*bare, "sizeLimit")), QStringList { "None" });
        // With no matching preset, 3.3M is shown as text, and OK stores it as 3300k.
        QCOMPARE(Combo(*bare, "sizeLimit")->currentText(), QStringLiteral("3.3 MB"));
        Click(*bare, "ok");
        QCOMPARE(LoadSettings().MaxSize, std::string("3300k"));
    }

    // --- OK refuses what it would not keep as meant ---

    void okRefusesABadValueAndStoresNothing_data()
    {
        // `focused` names the control that should hold the focus after the refusal; it is not
        // always the field that was set.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("message");
        const QString interval = "Interval must be 0.01 to 100 seconds.";
        const QString start = "Start must be a whole number of seconds, 0 or more.";
        const QString end = "End must be Default (the end of the video) or a whole number of "
                            "seconds, 3 or more.";
        const QString width = "Width must be 1 to 6000 pixels, auto or Default.";
        const QString height = "Height must be 1 to 6000 pixels, auto or Default.";
        const QString quality = "Quality must be 0.01 to 255, or Default.";
        const QString rate = "GIF Frame Rate must be 0.01 to 100, or 0 for the image tool's own.";
        const QString replay = "GIF Replay Times must be Infinite Loop or 1 to 1000.";
        const QString gif = "GIF quality must be 1 to 100, or Default.";
        const QString limit = "Size limit must be None, a preset, or a size from 1 kB to 999999 "
                              "MB, such as 750k or 2 MB.";
        const struct
        {
            const char* field;
            const char* text;
            const char* focused;
            QString message;
        } cases[] = {
            { "interval", "0", "interval", interval },
            { "interval", "abc", "interval", interval },
            { "interval", "100.01", "interval", interval },
            { "interval", "1,5", "interval", interval },
            { "interval", "", "interval", interval },
            { "start", "-1", "start", start },
            { "start", "5s", "start", start },
            { "start", "1.5", "start", start },
            { "end", "2", "end", end }, // not after the stored start, 2
            { "end", "soon", "end", end },
            { "width", "7000", "width", width },
            { "width", "320x", "width", width },
            { "height", "0", "height", height },
            // One side with "Default" on the other would be dropped.
            { "width", "320", "height",
                "With a Width set, Height must be 1 to 6000 pixels, or auto to keep the "
                "proportions." },
            { "height", "180", "width",
                "With a Height set, Width must be 1 to 6000 pixels, or auto to keep the "
                "proportions." },
            { "quality", "0", "quality", quality },
            { "quality", "255.5", "quality", quality },
            { "quality", "best", "quality", quality },
            { "frameRate", "0.001", "frameRate", rate },
            { "frameRate", "101", "frameRate", rate },
            { "replay", "abc", "replay", replay },
            { "replay", "1001", "replay", replay },
            { "replay", "-1", "replay", replay },
            { "gifQuality", "150", "gifQuality", gif },
            { "gifQuality", "0", "gifQuality", gif },
            { "sizeLimit", "two megs", "sizeLimit", limit },
            { "sizeLimit", "500", "sizeLimit", limit },
            { "sizeLimit", "2 MB 3", "sizeLimit", limit },
        };
        // Row names look like `interval "0"`, so a failure shows the field and the text.
        for (const auto& c : cases)
            QTest::addRow("%s \"%s\"", c.field, c.text)
                << c.field << c.text << c.focused << c.message;
    }

    void okRefusesABadValueAndStoresNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, focused);
        QFETCH(QString, message);
        // The file sets Start=2, which the "end 2" case relies on, plus values that must stay
        // unchanged.
        const QByteArray before = "[TellurvaneInfo]\nStart=2\nImagesPerSecond=0.50\nMaxSize=2M\n";
        WriteSettings(before);
        auto dialog = OpenDialog();
        // The focus check at the end needs an active window.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // SetText reaches line edits and editable lists alike, so sizeLimit and replay take typed
        // text here too.
        SetText(*dialog, field, text);
        // Queues answer 1 for the next message box, so the refusal's box does not wait for a user.
        CRichMessageBoxDialog::SetNextAnswer(1);
        Click(*dialog, "ok");
        QVERIFY(!CRichMessageBoxDialog::TakeNextAnswer().has_value()); // the box was asked
        // The caption and text of the box that took the queued answer.
        const MessageBoxRequest shown = CRichMessageBoxDialog::LastAnsweredRequest();
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.caption, QStringLiteral("Sablewick"));
        // Still visible means OK did not accept the dialog.
        QVERIFY(dialog->isVisible());
        QCOMPARE(ReadSettings(), before);
        // The field to mend has the focus.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // An editable list's focus is on its unnamed inner line edit, so the check moves up to the
        // named combo.
        if (focus->objectName().isEmpty() && focus->parentWidget())
            focus = focus->parentWidget();
        QCOMPARE(focus->objectName(), focused);
    }

    void okStoresOnceTheValueIsMended()
    {
        auto dialog = OpenDialog();
        // "0" is below interval's range, so the first OK is refused.
        SetText(*dialog, "interval", "0");
        CRichMessageBoxDialog::SetNextAnswer(1);
        Click(*dialog, "ok");
        QVERIFY(dialog->isVisible());
        QVERIFY(!QFile::exists(SettingsPath()));
        // The spaces around 0.5 are accepted, and the value is stored as "0.50".
        SetText(*dialog, "interval", " 0.5 ");
        Click(*dialog, "ok");
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(LoadSettings().ImagesPerSecond, std::string("0.50"));
    }

    // The ends of each range, and the words each field takes, are kept.
    void okKeepsValuesAtTheEndsOfTheirRanges_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        // Range ends and accepted words: ".5" becomes "0.50", "100" becomes "100.00", and
        // "default" in lower case is stored as "Default".
        QTest::newRow("interval 0.01") << "interval"
                                       << "0.01"
                                       << "ImagesPerSecond"
                                       << "0.01";
        QTest::newRow("interval 100") << "interval"
                                      << "100"
                                      << "ImagesPerSecond"
                                      << "100.00";
        QTest::newRow("interval .5") << "interval"
                                     << ".5"
                                     << "ImagesPerSecond"
                                     << "0.50";
        QTest::newRow("frame rate 0") << "frameRate"
                                      << "0"
                                      << "TimeDelay"
                                      << "0.00";
        QTest::newRow("frame rate 100") << "frameRate"
                                        << "100"
                                        << "TimeDelay"
                                        << "100.00";
        QTest::newRow("quality 255") << "quality"
                                     << "255"
                                     << "VBRValue"
                                     << "255.00";
        QTest::newRow("quality default") << "quality"
                                         << "default"
                                         << "VBRValue"
                                         << "Default";
        QTest::newRow("start 0") << "start"
                                 << "0"
                                 << "Start"
                                 << "0";
        // A typed replay count of 0 is stored as 0, which is how "Infinite Loop" is stored.
        QTest::newRow("replay 0") << "replay"
                                  << "0"
                                  << "Loop"
                                  << "0";
        QTest::newRow("replay 1000") << "replay"
                                     << "1000"
                                     << "Loop"
                                     << "1000";
        QTest::newRow("GIF quality 100") << "gifQuality"
                                         << "100"
                                         << "GifQuality"
                                         << "100";
        // Size texts normalise as in the GIF group ("2MB" becomes 2M); an empty size limit is
        // stored as None.
        QTest::newRow("size limit 1k") << "sizeLimit"
                                       << "1k"
                                       << "MaxSize"
                                       << "1k";
        QTest::newRow("size limit 2MB") << "sizeLimit"
                                        << "2MB"
                                        << "MaxSize"
                                        << "2M";
        QTest::newRow("size limit empty") << "sizeLimit"
                                          << ""
                                          << "MaxSize"
                                          << "None";
    }

    void okKeepsValuesAtTheEndsOfTheirRanges()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        // MaxSize=5M makes the size-limit rows change an existing value.
        WriteSettings("[TellurvaneInfo]\nMaxSize=5M\n");
        auto dialog = OpenDialog();
        SetText(*dialog, field, text);
        // An answer is queued in case OK refuses the value, so a refusal shows as a failure
        // instead of a box waiting for input.
        CRichMessageBoxDialog::SetNextAnswer(1);
        Click(*dialog, "ok");
        // The queued answer still being there means no box was asked. If one was, the failure
        // message prints the box's text.
        QVERIFY2(CRichMessageBoxDialog::TakeNextAnswer().has_value(),
            qPrintable(CRichMessageBoxDialog::LastAnsweredRequest().text));
        // Drops the unused answer so it cannot answer a box in a later test.
        CRichMessageBoxDialog::ClearNextAnswer();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const ConversionSettings settings = LoadSettings();
        // Finds the settings entry whose INI key matches `key` and reads the stored string through
        // its member pointer, for example "MaxSize" gives settings.MaxSize.
        for (const SettingField* f : kSettingFields)
            if (key == QLatin1String(f->Key))
                QCOMPARE(QString::fromStdString(settings.*(f->Stored)), stored);
    }

    // One side and "auto" keep the picture's proportions, as the console program's
    // --size 320xauto does; the next opening shows them as typed.
    void oneSideAndAutoKeepTheProportions_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("storedWidth");
        QTest::addColumn<QString>("storedHeight");
        // The option is checked as a quoted pair, "-s" followed by the size; an empty value means
        // no -s at all.
        QTest::addColumn<QString>("sizeOption"); // in the video tool's line, or empty
        QTest::newRow("width and auto") << "320"
                                        << "auto"
                                        << "320"
                                        << "auto"
                                        << "320xauto";
        // "AUTO" is taken in any case and stored as "auto".
        QTest::newRow("auto and height") << "AUTO"
                                         << "180"
                                         << "auto"
                                         << "180"
                                         << "autox180";
        QTest::newRow("both sides") << "320"
                                    << "240"
                                    << "320"
                                    << "240"
                                    << "320x240";
        // auto on both sides, or auto with Default, is stored as Default on both sides and gives
        // no -s option.
        QTest::newRow("auto twice") << "auto"
                                    << "auto"
                                    << "Default"
                                    << "Default"
                                    << "";
        QTest::newRow("auto and Default") << "auto"
                                          << "Default"
                                          << "Default"
                                          << "Default"
                                          << "";
    }

    void oneSideAndAutoKeepTheProportions()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, storedWidth);
        QFETCH(QString, storedHeight);
        QFETCH(QString, sizeOption);
        {
            auto dialog = OpenDialog();
            SetText(*dialog, "width", width);
            SetText(*dialog, "height", height);
            Click(*dialog, "ok");
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        const ConversionSettings stored = LoadSettings();
        QCOMPARE(QString::fromStdString(stored.ResolutionX), storedWidth);
        QCOMPARE(QString::fromStdString(stored.ResolutionY), storedHeight);
        // VideoArguments builds the video tool's argument line from the stored settings; the -s
        // option is searched for in its text.
        const QString line = QString::fromStdString(VideoArguments(stored));
        if (sizeOption.isEmpty())
            QVERIFY2(!line.contains("\"-s\""), qPrintable(line));
        else
            QVERIFY2(line.contains("\"-s\" \"" + sizeOption + "\""), qPrintable(line));
        auto again = OpenDialog();
        QCOMPARE(Text(*again, "width"), storedWidth);
        QCOMPARE(Text(*again, "height"), storedHeight);
    }

    // A file from before "auto" reads as it did: one side alone is no size.
    void oneSideWithDefaultInAnOlderFileReadsAsBefore()
    {
        // A width with a Default height is loaded but ignored for the size.
        WriteSettings("[TellurvaneInfo]\nResolutionX=320\nResolutionY=Default\n");
        const ConversionSettings stored = LoadSettings();
        QVERIFY(!QString::fromStdString(VideoArguments(stored)).contains("\"-s\""));
        auto dialog = OpenDialog();
        // The dialog shows both sides as Default, not the lone stored width.
        QCOMPARE(Text(*dialog, "width"), QStringLiteral("Default"));
        QCOMPARE(Text(*dialog, "height"), QStringLiteral("Default"));
    }

    // Every field has its label as its name, a screen reader's and the mnemonic's; the
    // step arrows are named for their field.
    void everyFieldIsNamedByItsLabel()
    {
        auto dialog = OpenDialog();
        const std::pair<const char*, const char*> named[] = {
            { "start", "Start(Sec)" },
            { "end", "End(Sec)" },
            { "width", "Width" },
            { "height", "Height" },
            { "quality", "Quality:(0.01 to 255)" },
            { "format", "File Format" },
            { "replay", "GIF Replay Times" },
            { "interval", "Interval (Sec)" },
            { "frameRate", "GIF Frame Rate" },
            { "gifQuality", "GIF quality" },
            { "sizeLimit", "Size limit" },
            { "fitBy", "When it cannot fit" },
        };
        for (const auto& [name, expected] : named) {
            QWidget* field = dialog->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(field);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
            QVERIFY(a);
            // A list's name is its current entry; its label comes as the relation that
            // screen readers read with it ("labelled by").
            if (qobject_cast<QComboBox*>(field)) {
                QStringList labels;
                for (const auto& [other, relation] : a->relations(QAccessible::Label))
                    labels << other->text(QAccessible::Name);
                QVERIFY2(labels.contains(QString::fromLatin1(expected) + ":"),
                    qPrintable(name + (": " + labels.join(", "))));
            } else {
                // Other fields must carry the label text itself as their accessible name.
                QCOMPARE(a->text(QAccessible::Name), QString::fromLatin1(expected));
            }
        }
        // Every tool button in the dialog is a step arrow and needs a name starting "Step ".
        for (QToolButton* arrow : dialog->findChildren<QToolButton*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(arrow);
            QVERIFY2(a && a->text(QAccessible::Name).startsWith("Step "),
                qPrintable(arrow->objectName()));
        }
        // For example, start's up arrow is named from its direction and its field's label.
        QCOMPARE(QAccessible::queryAccessibleInterface(Button(*dialog, "startUp"))
                     ->text(QAccessible::Name),
            QStringLiteral("Step up Start(Sec)"));
        // Each label's letter is its own and takes the focus to its field.
        QMap<QChar, QString> letters;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // Labels with no buddy, and the "x" label, have no mnemonic and are skipped.
            if (!label->buddy() || label->text() == "x")
                continue;
            const int amp = label->text().indexOf('&');
            QVERIFY2(amp >= 0, qPrintable(label->text()));
            // The character after '&' is the mnemonic. It is lower-cased so letters differing only
            // in case count as the same.
            const QChar letter = label->text().at(amp + 1).toLower();
            // A letter seen before means two labels share a mnemonic.
            QVERIFY2(!letters.contains(letter), qPrintable(label->text()));
            letters[letter] = label->text();
        }
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTest::keyClick(dialog.get(), Qt::Key_I, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), Edit(*dialog, "interval"));
    }

    // However large the scale, the dialog and its buttons fit the screen it opens on;
    // fields that do not fit scroll into sight when they take the focus.
    void fitsTheScreen()
    {
        auto dialog = OpenDialog();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // availableGeometry leaves out the parts of the screen taken by the desktop's own panels.
        const QRect room = dialog->screen()->availableGeometry();
        QVERIFY2(dialog->height() <= room.height() && dialog->width() <= room.width(),
            qPrintable(QString("%1x%2 in %3x%4")
                           .arg(dialog->width())
                           .arg(dialog->height())
                           .arg(room.width())
                           .arg(room.height())));
        for (const char* name : { "ok", "cancel", "reset" }) {
            QWidget* button = Button(*dialog, name);
            // Each button's rectangle, mapped to global coordinates, must lie inside the usable
            // screen area.
            const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(room.contains(global), name);
        }
        // The last field, reached by the keyboard, is in sight.
        auto* area = dialog->findChild<QScrollArea*>("fieldsArea");
        QVERIFY(area);
        QWidget* last = Combo(*dialog, "fitBy");
        // Focus given as by Tab, which makes the scroll area bring fitBy into view.
        last->setFocus(Qt::TabFocusReason);
        // QTRY_VERIFY keeps processing events and retries until the scroll has happened or time
        // runs out.
        QTRY_VERIFY(area->viewport()->rect().contains(
            QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size())));
        // Back-tab focus on the first field must scroll the area back to the top.
        Edit(*dialog, "start")->setFocus(Qt::BacktabFocusReason);
        QTRY_COMPARE(area->verticalScrollBar()->value(), 0);
    }

    void tabOrder()
    {
        auto dialog = OpenDialog();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // The walk starts at start, and the loop records 15 stops, one per control.
        Edit(*dialog, "start")->setFocus();
        QStringList order;
        for (int i = 0; i < 15; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            // An editable list has its text part focused.
            if (!focus->objectName().size() && focus->parentWidget())
                focus = focus->parentWidget();
            order << focus->objectName();
            // The key goes to the actual focus widget, which can be the inner line edit, not the
            // parent named above.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Fields first, then OK, Cancel and Reset, then the lists and the GIF group.
        QCOMPARE(order,
            (QStringList { "start", "end", "width", "height", "quality", "interval", "frameRate",
                "ok", "cancel", "reset", "format", "replay", "gifQuality", "sizeLimit", "fitBy" }));
        // After 15 Tabs the focus has wrapped round to start.
        QCOMPARE(QApplication::focusWidget(), Edit(*dialog, "start"));

        // Shift+Tab walks the same controls backwards, leaving none out.
        QStringList back;
        for (int i = 0; i < 15; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (!focus->objectName().size() && focus->parentWidget())
                focus = focus->parentWidget();
            // Prepending while stepping backwards puts the visits in forward order, so equality
            // with `order` means Shift+Tab follows the exact reverse.
            back.prepend(focus->objectName());
        }
        QCOMPARE(back, order);
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
