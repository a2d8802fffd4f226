/*
 * Builds the output settings dialog at fixed positions given in dialog units, fills it with
 * built-in defaults and then with the stored settings, and saves the fields on OK. The
 * constructor's order matters: BuildControls creates every widget, ResetFields fills the lists
 * that ShowStoredSettings then selects from, and ShowStoredSettings overwrites the defaults. Step
 * arrows and the Up and Down keys both go through Step, which writes the stepped text with
 * SetFieldText. SetFieldText first tells the field's TypingLimit validator about the text, so a
 * value the program sets is not cut to the typing limit. OK gathers the trimmed texts into a
 * SettingsInput, refuses it if CheckOptionsInput finds a problem, and closes only when
 * SaveSettings succeeds.
 */
#include "ui/COptionsDialog.h"

#include "engine/Settings.h"
#include "engine/SettingsText.h"
#include "ui/OptionsInputCheck.h"
#include "widgets/DialogUnits.h"
#include "widgets/RichMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QValidator>
#include <algorithm>
#include <functional>

namespace {

// Limits what the user types or pastes, not what the program puts into a field:
// a longer text set by the program may be shortened but not lengthened. An
// insertion that would pass the limit is cut to its first characters that fit,
// as an edit control does with a paste.
class TypingLimit : public QValidator
{
public:
    TypingLimit(int limit, QObject* parent)
        : QValidator(parent)
        , m_limit(limit)
    { }

    // Called before the program sets a text.
    void AllowText(const QString& text) const { m_programText = text; }

    // Trims an insertion so the text is at most m_limit long, unless the program's kept text is
    // already longer. Example with limit 5 and old text "abc": pasting "wxyz" at the end gives
    // input "abcwxyz", pos 7, after 0; before counts the 3 shared characters, keep = max(5, 3) =
    // 5, so the input becomes "abcwx" with the cursor at 5. Every text passes in the end, trimmed
    // or not, and it becomes m_text.
    State validate(QString& input, int& pos) const override
    {
        // Undo may bring back the program's own longer text.
        if (input.size() > m_limit && input != m_programText) {
            // The inserted text ends at the cursor; before it stands what was
            // kept of the old text. The kept part may exceed the limit only when
            // the program put it there, and then nothing more fits.
            const qsizetype after = input.size() - pos;
            // The kept prefix is at most pos long and at most what the old text leaves once the
            // tail after the cursor is set aside; it is never negative.
            const qsizetype most
                = std::max<qsizetype>(0, std::min<qsizetype>(pos, m_text.size() - after));
            qsizetype before = 0;
            // Counts how much of the old text's start survives unchanged in front of the
            // insertion.
            while (before < most && input[before] == m_text[before])
                ++before;
            // Keeps the limit, or the unchanged old prefix if that is longer, minus the tail.
            // Example with limit 5: the program set "abcdefg" and the user types "h" at the end;
            // before is 7, keep = 7, and "h" is dropped. Deleting a character instead gives keep
            // equal to pos, so nothing is cut.
            const qsizetype keep = std::max<qsizetype>(m_limit, before + after) - after;
            // Only an insertion that reaches past keep is cut; shorter input is left as it is.
            if (keep < pos) {
                input = input.left(keep) + input.right(after);
                pos = static_cast<int>(keep);
            }
        }
        // Remembered so that the next edit can tell which of its characters were already there.
        m_text = input;
        return Acceptable;
    }

private:
    qsizetype m_limit;
    mutable QString m_text; // the field's text after the last change
    // The one text that may stand over the limit as it is, set by AllowText before each program
    // change.
    mutable QString m_programText;
};

// The template, in dialog units.
constexpr int kDialogWidth = 288;
// Appears only in the static_assert below, which checks that the grown dialog is taller than this
// height.
constexpr int kDialogHeight = 225;
constexpr int kRowTop = 22;
constexpr int kRowPitch = 23;
constexpr int kEditHeight = 14;
constexpr int kLabelX = 16;
constexpr int kLabelWidth = 82;
constexpr int kFieldX = 100;
constexpr int kFieldWidth = 52;
constexpr int kArrowWidth = 10;
constexpr int kRightFieldX = 218;
constexpr int kRightFieldWidth = 44;

// The "GIF" group stands below the "Output Setting" group, its rows numbered on.
constexpr int kGifFirstRow = 7;
constexpr int kGifGap = 25;
constexpr int kGroupWidth = kDialogWidth - 14;

// A row's top in dialog units; rows from the GIF group down are moved lower by the gap between the
// two groups. Examples: RowY(0) = 22, RowY(6) = 160, RowY(7) = 22 + 161 + 25 = 208.
constexpr int RowY(int row)
{
    return kRowTop + row * kRowPitch + (row >= kGifFirstRow ? kGifGap : 0);
}

// The output group starts at 7 and is 181 high, ending at 188; the assert below ties this to the
// last output row: 160 + 14 + 14.
constexpr int kOutputGroupBottom = 7 + 181;
constexpr int kGifGroupTop = kOutputGroupBottom + 5;
// Ten dialog units below the last GIF row's field: 22 + 9 * 23 + 25 + 14 + 7 = 275; the GIF group
// starts at 193 and is 82 high.
constexpr int kGifGroupBottom
    = kRowTop + (kGifFirstRow + 2) * kRowPitch + kGifGap + kEditHeight + 7;
constexpr int kButtonY = kGifGroupBottom + 8;
constexpr int kButtonHeight = 16;
// The buttons stand at 283, so the whole dialog is 283 + 16 + 10 = 309 units high.
constexpr int kGrownDialogHeight = kButtonY + kButtonHeight + 10;
static_assert(RowY(6) + kEditHeight + 14 == kOutputGroupBottom);
static_assert(kGrownDialogHeight > kDialogHeight);

// The index in this list is what FitByFrames stores: entry 1 means true, entry 0 means false.
const char* const kFitByEntries[] = {
    "Fail",
    "Lower frame rate and size",
};

// Entry 0 is the one that ResetFields selects and that SelectFirstLoopEntry shows.
const char* const kReplayCounts[] = {
    "Infinite Loop",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "10",
    "15",
    "20",
    "30",
    "50",
    "100",
    "200",
};

// A label's text as a screen reader says it: no mnemonic mark, no colon.
QString AccessibleNameOf(const QLabel* label)
{
    // Example: "&Quality:(0.01 to 255):" becomes "Quality:(0.01 to 255)"; the regex drops only an
    // ampersand that is followed by a character, and the loop strips only trailing colons.
    QString text = label->text();
    text.remove(QRegularExpression(QStringLiteral("&(?=.)")));
    while (text.endsWith(':'))
        text.chop(1);
    return text.trimmed();
}

// The label is 8 units high and 3 units below the row's top, which centres it on the 14-unit field
// beside it.
QLabel* AddLabel(QWidget* parent, const DialogUnits& du, const char* text, int x, int row, int w,
    Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(du.Map(x, RowY(row) + 3, w, 8));
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// A field with its label as its name, for screen readers and the label's mnemonic.
QLineEdit* AddEdit(QWidget* parent, const DialogUnits& du, const char* name, QLabel* label, int x,
    int row, int w, const SettingField& field)
{
    // The label must already exist, since it becomes the field's buddy and supplies its accessible
    // name.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    label->setBuddy(edit);
    edit->setAccessibleName(AccessibleNameOf(label));
    edit->setGeometry(du.Map(x, RowY(row), w, kEditHeight));
    // The validator is a child of the field, and SetFieldText finds it again through validator().
    edit->setValidator(new TypingLimit(field.TypingLimit, edit));
    return edit;
}

// A pair of step arrows beside a field: the upper one steps by +1, the lower
// one by -1, repeating while held. They never take the focus.
void AddArrows(QWidget* parent, const DialogUnits& du, const QLineEdit* edit, int x, int row,
    const std::function<void(int)>& onStep)
{
    // The arrows fill a field-high column: the upper one gets half of it rounded down, and the
    // lower one the rest. A 21-pixel column, for example, splits into 10 and 11.
    const QRect rect = du.Map(x, RowY(row), kArrowWidth, kEditHeight);
    const int upperHeight = rect.height() / 2;
    const struct
    {
        const char* suffix;
        Qt::ArrowType arrow;
        int step;
        QRect geometry;
    } arrows[] = {
        { "Up", Qt::UpArrow, +1, QRect(rect.x(), rect.y(), rect.width(), upperHeight) },
        { "Down", Qt::DownArrow, -1,
            QRect(rect.x(), rect.y() + upperHeight, rect.width(), rect.height() - upperHeight) },
    };
    for (const auto& a : arrows) {
        auto* button = new QToolButton(parent);
        button->setObjectName(edit->objectName() + QString::fromLatin1(a.suffix));
        // Named after their field, which a screen reader has just said.
        button->setAccessibleName(
            (a.step > 0 ? QStringLiteral("Step up ") : QStringLiteral("Step down "))
            + edit->accessibleName());
        button->setArrowType(a.arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(a.geometry);
        const int step = a.step;
        // The step is copied into the lambda because the arrows array ends with this function;
        // parent as context ends the connection when the parent is destroyed.
        QObject::connect(button, &QToolButton::clicked, parent, [onStep, step] { onStep(step); });
    }
}

QPushButton* AddButton(
    QWidget* parent, const DialogUnits& du, const char* name, const char* text, int x)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(du.Map(x, kButtonY, 54, kButtonHeight));
    return button;
}

} // namespace

// The three calls must run in this order, since ShowStoredSettings selects entries in the lists
// that ResetFields fills.
COptionsDialog::COptionsDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Option"));
    BuildControls();
    ResetFields();
    ShowStoredSettings();
}

COptionsDialog::~COptionsDialog() = default;

void COptionsDialog::BuildControls()
{
    // Every geometry below is given in dialog units and mapped to pixels through du, taken from
    // the dialog's font.
    const DialogUnits du = DialogUnits::FromFont(font());
    // Taller than the template by the "GIF" group; the buttons stay at the bottom.
    // The fields stand in a scroll area, the buttons below it: on a small screen (a
    // laptop at scale 2) the fields scroll and OK stays in sight.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("fieldsArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from field to field
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("fields"));
    // The fields area ends 4 units above the buttons' row. Everything from kButtonY down lies in
    // the dialog itself, outside the scroll area.
    fields->setFixedSize(du.X(kDialogWidth), du.Y(kButtonY - 4));
    scroll->setWidget(fields);

    auto* group = new QGroupBox(QStringLiteral("Output Setting"), fields);
    // Height 181 units from the top at 7, so the group ends at kOutputGroupBottom.
    group->setGeometry(du.Map(7, 7, kGroupWidth, RowY(6) + kEditHeight + 14 - 7));

    // du is captured by reference; this is sound only because the lambda is used during this
    // function alone.
    const auto arrows = [this, fields, &du](QLineEdit* edit, StepField field, int x, int row) {
        AddArrows(fields, du, edit, x, row, [this, field](int step) { Step(field, step); });
    };

    QLabel* label = AddLabel(fields, du, "&Start(Sec):", kLabelX, 0, kLabelWidth);
    m_start = AddEdit(fields, du, "start", label, kFieldX, 0, kFieldWidth, kStartField);
    arrows(m_start, StepField::Start, kFieldX + kFieldWidth, 0);
    label = AddLabel(fields, du, "&End(Sec):", 176, 0, 40);
    m_end = AddEdit(fields, du, "end", label, kRightFieldX, 0, kRightFieldWidth, kEndField);
    arrows(m_end, StepField::End, kRightFieldX + kRightFieldWidth, 0);

    label = AddLabel(fields, du, "Si&ze(1 to 6000):", kLabelX, 1, kLabelWidth);
    m_width = AddEdit(fields, du, "width", label, kFieldX, 1, kFieldWidth, kWidthField);
    // The two sides share the row's label: each is named for its side.
    m_width->setAccessibleName(QStringLiteral("Width"));
    arrows(m_width, StepField::Width, kFieldX + kFieldWidth, 1);
    label = AddLabel(fields, du, "x", kFieldX + kFieldWidth + kArrowWidth, 1,
        kRightFieldX - (kFieldX + kFieldWidth + kArrowWidth), Qt::AlignHCenter);
    m_height = AddEdit(fields, du, "height", label, kRightFieldX, 1, kRightFieldWidth, kHeightField);
    m_height->setAccessibleName(QStringLiteral("Height"));
    arrows(m_height, StepField::Height, kRightFieldX + kRightFieldWidth, 1);
    // The width and height fields share the same tooltip.
    for (QLineEdit* side : { m_width, m_height })
        side->setToolTip(QStringLiteral("1 to 6000 pixels; auto on one side keeps the "
                                        "picture's proportions, Default on both keeps its size"));

    label = AddLabel(fields, du, "&Quality:(0.01 to 255):", kLabelX, 2, kLabelWidth);
    m_quality = AddEdit(fields, du, "quality", label, kFieldX, 2, kFieldWidth, kQualityField);
    arrows(m_quality, StepField::Quality, kFieldX + kFieldWidth, 2);

    label = AddLabel(fields, du, "File &Format:", kLabelX, 3, kLabelWidth);
    m_format = new QComboBox(fields);
    m_format->setObjectName(QStringLiteral("format"));
    label->setBuddy(m_format);
    m_format->setAccessibleName(AccessibleNameOf(label));
    m_format->setGeometry(
        du.Map(kFieldX, RowY(3), kRightFieldX + kRightFieldWidth - kFieldX, kEditHeight));

    label = AddLabel(fields, du, "GIF &Replay Times:", kLabelX, 4, kLabelWidth);
    m_replay = new QComboBox(fields);
    m_replay->setObjectName(QStringLiteral("replay"));
    // Editable, so a count not in the list can be typed in its text part.
    m_replay->setEditable(true);
    label->setBuddy(m_replay);
    m_replay->setAccessibleName(AccessibleNameOf(label));
    // Typed counts are taken as typed: no completion from the list, and
    // nothing added to it on Enter, which presses OK instead.
    m_replay->lineEdit()->setAccessibleName(AccessibleNameOf(label)); // its text part
    // Without a completer a typed count is not finished from the list entries.
    m_replay->setCompleter(nullptr);
    m_replay->setInsertPolicy(QComboBox::NoInsert);
    // Narrower than the other lists, at 72 units.
    m_replay->setGeometry(du.Map(kFieldX, RowY(4), 72, kEditHeight));

    label = AddLabel(fields, du, "&Interval (Sec):", kLabelX, 5, kLabelWidth);
    m_interval = AddEdit(fields, du, "interval", label, kFieldX, 5, kFieldWidth, kIntervalField);
    arrows(m_interval, StepField::Interval, kFieldX + kFieldWidth, 5);
    AddLabel(fields, du, "(0.01 to 100)", kFieldX + kFieldWidth + kArrowWidth + 6, 5, 60);
    m_interval->setAccessibleDescription(QStringLiteral("0.01 to 100"));

    label = AddLabel(fields, du, "GIF Frame Ra&te:", kLabelX, 6, kLabelWidth);
    m_frameRate = AddEdit(fields, du, "frameRate", label, kFieldX, 6, kFieldWidth, kFrameRateField);
    arrows(m_frameRate, StepField::FrameRate, kFieldX + kFieldWidth, 6);
    AddLabel(fields, du, "(0.01 to 100)", kFieldX + kFieldWidth + kArrowWidth + 6, 6, 60);
    m_frameRate->setAccessibleDescription(QStringLiteral("0.01 to 100"));

    auto* gif = new QGroupBox(QStringLiteral("GIF"), fields);
    gif->setObjectName(QStringLiteral("gifGroup"));
    gif->setGeometry(du.Map(7, kGifGroupTop, kGroupWidth, kGifGroupBottom - kGifGroupTop));
    constexpr int gifRow = kGifFirstRow;
    label = AddLabel(fields, du, "GIF q&uality:", kLabelX, gifRow, kLabelWidth);
    m_gifQuality
        = AddEdit(fields, du, "gifQuality", label, kFieldX, gifRow, kFieldWidth, kGifQualityField);
    arrows(m_gifQuality, StepField::GifQuality, kFieldX + kFieldWidth, gifRow);
    AddLabel(fields, du, "(1 to 100)", kFieldX + kFieldWidth + kArrowWidth + 6, gifRow, 60);
    m_gifQuality->setAccessibleDescription(QStringLiteral("1 to 100"));

    label = AddLabel(fields, du, "Size &limit:", kLabelX, gifRow + 1, kLabelWidth);
    m_sizeLimit = new QComboBox(fields);
    m_sizeLimit->setObjectName(QStringLiteral("sizeLimit"));
    m_sizeLimit->setEditable(true);
    label->setBuddy(m_sizeLimit);
    m_sizeLimit->setAccessibleName(AccessibleNameOf(label));
    m_sizeLimit->lineEdit()->setAccessibleName(AccessibleNameOf(label));
    m_sizeLimit->setCompleter(nullptr);
    m_sizeLimit->setInsertPolicy(QComboBox::NoInsert);
    m_sizeLimit->lineEdit()->setPlaceholderText(QStringLiteral("e.g. 750k or 8 MB"));
    // The tooltip names the settings file whose [SizeLimits] lines FillSizeLimits loads.
    m_sizeLimit->setToolTip(QStringLiteral(
        "A preset, or a size typed with k or MB. The presets are the [SizeLimits] lines of %1.")
                                .arg(QString::fromStdString(SettingsFilePath())));
    m_sizeLimit->setGeometry(
        du.Map(kFieldX, RowY(gifRow + 1), kRightFieldX + kRightFieldWidth - kFieldX, kEditHeight));

    label = AddLabel(fields, du, "&When it cannot fit:", kLabelX, gifRow + 2, kLabelWidth);
    m_fitBy = new QComboBox(fields);
    m_fitBy->setObjectName(QStringLiteral("fitBy"));
    label->setBuddy(m_fitBy);
    m_fitBy->setAccessibleName(AccessibleNameOf(label));
    m_fitBy->setToolTip(QStringLiteral("When even the lowest GIF quality is over the size limit"));
    m_fitBy->setGeometry(
        du.Map(kFieldX, RowY(gifRow + 2), kRightFieldX + kRightFieldWidth - kFieldX, kEditHeight));

    m_cancel = AddButton(this, du, "cancel", "Cancel", 105);
    m_reset = AddButton(this, du, "reset", "Reset", 166);
    m_ok = AddButton(this, du, "ok", "OK", 227);
    // As the default button, OK is pressed by Enter in any field, including the editable lists,
    // which add nothing on Enter.
    m_ok->setDefault(true);
    FitToScreen(scroll, fields, du);
    connect(m_ok, &QPushButton::clicked, this, &COptionsDialog::StoreAndClose);
    connect(m_cancel, &QPushButton::clicked, this, &COptionsDialog::reject);
    connect(m_reset, &QPushButton::clicked, this, &COptionsDialog::ResetFields);

    // Chains the focus through this order: the seven output fields, then OK, Cancel and Reset,
    // then the format and replay lists and the GIF fields.
    QWidget* const tabOrder[] = {
        m_start,
        m_end,
        m_width,
        m_height,
        m_quality,
        m_interval,
        m_frameRate,
        m_ok,
        m_cancel,
        m_reset,
        m_format,
        m_replay,
        m_gifQuality,
        m_sizeLimit,
        m_fitBy,
    };
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // Filters only the eight stepped fields, so eventFilter can turn their Up and Down keys into
    // steps.
    for (QLineEdit* edit :
        { m_start, m_end, m_width, m_height, m_quality, m_interval, m_frameRate, m_gifQuality })
        edit->installEventFilter(this);
}

void COptionsDialog::FitToScreen(QScrollArea* scroll, QWidget* fields, const DialogUnits& du)
{
    // The fields area's full height and the buttons' strip below it together make up the dialog at
    // its full 309-unit height.
    const int fieldsHeight = fields->height();
    const int buttonsHeight = du.Y(kGrownDialogHeight) - fieldsHeight;
    // Room for the window manager's title bar and frame, which are not ours to measure
    // before the window is shown.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight)
        + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Without a screen, room is the fields' height alone.
    const QScreen* screen = this->screen();
    const int room = screen ? screen->availableGeometry().height() - frame : fieldsHeight;
    int shownHeight = fieldsHeight;
    int width = fields->width();
    // When the whole dialog would not fit, only the fields area shrinks, to at least three rows'
    // height; the buttons keep their strip.
    if (fieldsHeight + buttonsHeight > room) {
        shownHeight = std::max(du.Y(3 * kRowPitch), room - buttonsHeight);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The dialog widens by the scroll bar's width, since a scroll bar that is always on takes
        // room beside the fields.
        width += scroll->verticalScrollBar()->sizeHint().width();
    } else {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The scroll area stands at the top left, with the buttons' strip below it.
    scroll->setGeometry(0, 0, width, shownHeight);
    setFixedSize(width, shownHeight + buttonsHeight);
    // Each button keeps its place relative to the fields: moved right by half of any added width
    // and up by the part of the fields that is now hidden.
    for (QPushButton* button : { m_cancel, m_reset, m_ok })
        button->move(button->x() + (width - fields->width()) / 2,
            button->y() - (fieldsHeight - shownHeight));
    // A field reached by Tab or its mnemonic scrolls into sight.
    connect(qApp, &QApplication::focusChanged, this, [scroll, fields](QWidget*, QWidget* now) {
        // Only widgets inside the fields area are scrolled to; the buttons are always in sight.
        if (now && fields->isAncestorOf(now))
            scroll->ensureWidgetVisible(now);
    });
}

void COptionsDialog::ResetFields()
{
    // Written through SetFieldText, so a reset text longer than the typing limit stays whole.
    for (StepField field : { StepField::Start, StepField::End, StepField::Width, StepField::Height,
             StepField::Quality, StepField::Interval, StepField::FrameRate, StepField::GifQuality })
        SetFieldText(EditOf(field), QString::fromLatin1(FieldOf(field).ResetText));

    m_format->clear();
    for (const OutputFormatRow& format : kOutputFormats)
        m_format->addItem(QString::fromLatin1(format.DialogEntry));
    m_format->setCurrentIndex(0);

    m_replay->clear();
    for (const char* count : kReplayCounts)
        m_replay->addItem(QString::fromLatin1(count));
    m_replay->setCurrentIndex(0);
    // The text part is set as well, so the first entry shows whatever was typed there before.
    m_replay->setEditText(m_replay->itemText(0));

    // Reads the presets again, so a Reset shows the settings file's current [SizeLimits].
    FillSizeLimits();
    m_fitBy->clear();
    for (const char* entry : kFitByEntries)
        m_fitBy->addItem(QString::fromLatin1(entry));
    m_fitBy->setCurrentIndex(0);
}

void COptionsDialog::FillSizeLimits()
{
    // m_presets and the list must be rebuilt together: entry i + 1 in the list is preset i.
    m_presets = LoadSizeLimits();
    m_sizeLimit->clear();
    m_sizeLimit->addItem(QStringLiteral("None"));
    for (const SizeLimitPreset& preset : m_presets)
        m_sizeLimit->addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(preset.Name),
            QString::fromStdString(ShownByteSize(preset.Bytes))));
    m_sizeLimit->setCurrentIndex(0);
    m_sizeLimit->setEditText(m_sizeLimit->itemText(0));
}

void COptionsDialog::ShowSizeLimit(long long bytes)
{
    // A stored size shows as the first preset of that size, or as it is.
    int index = bytes > 0 ? -1 : 0;
    // A size of zero or below selects "None". A positive size takes the first preset with exactly
    // that size; example: presets of 1000 and 2000 bytes, and 2000 selects entry 2.
    for (std::size_t i = 0; index < 0 && i < m_presets.size(); ++i)
        if (m_presets[i].Bytes == bytes)
            index = static_cast<int>(i) + 1;
    // A found entry is selected and its text is shown; otherwise the list has no selection and
    // shows the size as formatted text.
    if (index >= 0) {
        m_sizeLimit->setCurrentIndex(index);
        m_sizeLimit->setEditText(m_sizeLimit->itemText(index));
    } else {
        m_sizeLimit->setCurrentIndex(-1);
        m_sizeLimit->setEditText(QString::fromStdString(ShownByteSize(bytes)));
    }
}

std::string COptionsDialog::SizeLimitText() const
{
    // A list entry stands for its size; anything else is taken as typed.
    const QString text = m_sizeLimit->currentText().trimmed();
    // Starts at 1, so "None" is never matched here and is passed on as its text, like any typed
    // text.
    for (int i = 1; i < m_sizeLimit->count(); ++i)
        if (text == m_sizeLimit->itemText(i) && i - 1 < static_cast<int>(m_presets.size()))
            return StoredByteSize(m_presets[static_cast<std::size_t>(i - 1)].Bytes);
    // Text that matches no preset entry, such as "750k", is left for the input check to read.
    return text.toStdString();
}

void COptionsDialog::ShowStoredSettings()
{
    // Every field gets its display form of the stored value; the step fields are written through
    // SetFieldText so they are never cut.
    const SettingsDisplay shown = DisplayForms(LoadSettings());
    SetFieldText(m_start, QString::fromStdString(shown.Start));
    SetFieldText(m_end, QString::fromStdString(shown.End));
    SetFieldText(m_width, QString::fromStdString(shown.ResolutionX));
    SetFieldText(m_height, QString::fromStdString(shown.ResolutionY));
    SetFieldText(m_quality, QString::fromStdString(shown.VBRValue));
    SetFieldText(m_interval, QString::fromStdString(shown.ImagesPerSecond));
    SetFieldText(m_frameRate, QString::fromStdString(shown.TimeDelay));

    // An index past the last entry leaves the list without a selection.
    const bool known = shown.FileFormatIndex >= 0 && shown.FileFormatIndex < m_format->count();
    // A negative index is refused here too, and it also leaves no selection.
    m_format->setCurrentIndex(known ? static_cast<int>(shown.FileFormatIndex) : -1);

    // Either entry 0 is selected with its text, or only the text part changes, and the selection
    // ResetFields made stays as it is.
    if (shown.SelectFirstLoopEntry) {
        m_replay->setCurrentIndex(0);
        m_replay->setEditText(m_replay->itemText(0));
    } else {
        m_replay->setEditText(QString::fromStdString(shown.LoopText));
    }

    SetFieldText(m_gifQuality, QString::fromStdString(shown.GifQuality));
    ShowSizeLimit(shown.MaxSizeBytes);
    // Entry 1 is "Lower frame rate and size", matching the check in StoreAndClose.
    m_fitBy->setCurrentIndex(shown.FitByFrames ? 1 : 0);
}

void COptionsDialog::SetFieldText(QLineEdit* edit, const QString& text)
{
    // Fields without a TypingLimit validator simply get the text.
    if (const auto* limit = dynamic_cast<const TypingLimit*>(edit->validator()))
        limit->AllowText(text);
    edit->setText(text);
}

QWidget* COptionsDialog::FieldWidget(OptionsField field) const
{
    // Maps a field named by the input check to the widget that should take the focus.
    switch (field) {
    case OptionsField::Start:
        return m_start;
    case OptionsField::End:
        return m_end;
    case OptionsField::Width:
        return m_width;
    case OptionsField::Height:
        return m_height;
    case OptionsField::Quality:
        return m_quality;
    case OptionsField::Interval:
        return m_interval;
    case OptionsField::FrameRate:
        return m_frameRate;
    case OptionsField::Replay:
        return m_replay;
    case OptionsField::GifQuality:
        return m_gifQuality;
    case OptionsField::SizeLimit:
        return m_sizeLimit;
    }
    // For any value the switch does not name, the start field is used.
    return m_start;
}

QLineEdit* COptionsDialog::EditOf(StepField field) const
{
    switch (field) {
    case StepField::Start:
        return m_start;
    case StepField::End:
        return m_end;
    case StepField::Width:
        return m_width;
    case StepField::Height:
        return m_height;
    case StepField::Quality:
        return m_quality;
    case StepField::Interval:
        return m_interval;
    case StepField::FrameRate:
        return m_frameRate;
    case StepField::GifQuality:
        return m_gifQuality;
    }
    // For any value the switch does not name, there is no field; Step then does nothing.
    return nullptr;
}

void COptionsDialog::Step(StepField field, int step)
{
    QLineEdit* edit = EditOf(field);
    if (!edit)
        return;
    const std::string stepped = SteppedFieldText(field, edit->text().toStdString(), step);
    // The rules in SteppedFieldText decide the new text; writing it this way lets it pass the
    // typing limit.
    SetFieldText(edit, QString::fromStdString(stepped));
}

bool COptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Up steps by +1 and Down by -1, the same as the arrows.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            for (StepField field : { StepField::Start, StepField::End, StepField::Width,
                     StepField::Height, StepField::Quality, StepField::Interval,
                     StepField::FrameRate, StepField::GifQuality }) {
                if (EditOf(field) == watched) {
                    Step(field, key == Qt::Key_Up ? +1 : -1);
                    // Consumed, so the line edit itself never sees the key.
                    return true;
                }
            }
        }
    }
    // Every other event, and Up and Down in unwatched widgets, goes on as usual.
    return QDialog::eventFilter(watched, event);
}

void COptionsDialog::StoreAndClose()
{
    // Blanks around a value are a slip, not part of it.
    const auto text = [](const QLineEdit* edit) { return edit->text().trimmed().toStdString(); };
    // Every line edit is read trimmed, and so is the replay list; the size limit is read through
    // SizeLimitText.
    SettingsInput input;
    input.Start = text(m_start);
    input.End = text(m_end);
    input.ResolutionX = text(m_width);
    input.ResolutionY = text(m_height);
    input.VBRValue = text(m_quality);
    input.ImagesPerSecond = text(m_interval);
    input.TimeDelay = text(m_frameRate);
    // The index is -1 when the format list has no selection.
    input.FileFormatIndex = m_format->currentIndex();
    input.Loop = m_replay->currentText().trimmed().toStdString();
    input.GifQuality = text(m_gifQuality);
    input.MaxSize = SizeLimitText();
    // Only entry 1 of the "When it cannot fit" list sets FitByFrames.
    input.FitByFrames = m_fitBy->currentIndex() == 1;
    // A value the saving rules would replace is refused, so that nothing changes unseen;
    // the person mends it and presses OK again.
    if (const std::optional<OptionsProblem> problem = CheckOptionsInput(input)) {
        // After the message, the focus goes to the field the problem names, and its text is
        // selected so that typing replaces it.
        RichMessageBox(this, QString::fromStdString(problem->Message), QStringLiteral("Sablewick"),
            MessageBoxStyle::IconExclamation);
        QWidget* field = FieldWidget(problem->Field);
        field->setFocus(Qt::OtherFocusReason);
        // An editable list has its text part selected; a list without one only takes the focus.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
        else if (auto* list = qobject_cast<QComboBox*>(field); list && list->lineEdit())
            list->lineEdit()->selectAll();
        // The dialog stays open and nothing is saved.
        return;
    }
    if (!SaveSettings(input)) {
        // Closing would lose what the user typed: say where it failed and stay open.
        const std::string path = SettingsFilePath();
        // An empty path means there is no folder to save to, and the message says so instead of
        // naming a path.
        QMessageBox::warning(this, windowTitle(),
            path.empty() ? QStringLiteral("The settings could not be saved: there is no "
                                          "configuration folder of your own to keep them "
                                          "in.")
                         : QStringLiteral("The settings could not be saved to %1.")
                               .arg(QString::fromStdString(path)));
        return;
    }
    // Reached only after a successful save, so Cancel and the close button store nothing.
    accept();
}
