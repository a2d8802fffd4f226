/*
 * Shows a few seconds of one file as a playing GIF, with its size and an estimate for the whole
 * file underneath. The constructor builds the widgets and starts a worker thread that first makes
 * the preview GIF, then the estimate. Each result is queued back to the GUI thread, to ShowGif and
 * ShowEstimate. ShowGif loads the bytes into a QBuffer and QMovie and then calls ApplyScale, which
 * sizes the movie and sets the scale line. Every caption change goes through UpdateCaption, which
 * calls FitToScreen to resize the scroll view and the window and keep the window on its screen.
 */
#include "ui/CGifPreviewWindow.h"

#include "engine/EstimateFile.h"
#include "engine/EstimateText.h"
#include "engine/PreviewGif.h"
#include "engine/Settings.h"
#include "engine/ToolProcesses.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The stop flag and tool set are shared pointers, so the worker thread holds its own copies of
// both.
CGifPreviewWindow::CGifPreviewWindow(
    QWidget* parent, const std::string& path, const QString& shownName, const FileEdit& edit)
    : QDialog(parent)
    , m_stopped(std::make_shared<std::atomic<bool>>(false))
    , m_tools(std::make_shared<ToolProcesses>())
{
    setObjectName("gifPreview");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Preview GIF - %1").arg(shownName));
    auto* layout = new QVBoxLayout(this);
    // With a fixed size constraint the dialog takes its layout's size hint, so every FitToScreen
    // also resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_picture = new QLabel(tr("Making the GIF of %1 s...").arg(kSeconds, 0, 'f', 0), this);
    m_picture->setObjectName("gifPicture");
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(240, 60);
    m_picture->adjustSize();
    m_caption = new QLabel(this);
    m_caption->setObjectName("gifCaption");
    m_caption->setWordWrap(true);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A GIF larger than the screen is shown smaller, whole; "Real Size" shows it at its
    // own size, in a view that scrolls.
    m_view = new QScrollArea(this);
    m_view->setObjectName("gifView");
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setWidget(m_picture);
    layout->addWidget(m_view, 0, Qt::AlignCenter);
    auto* under = new QHBoxLayout;
    under->addWidget(m_caption, 1);
    m_realSize = new QPushButton(tr("&Real Size"), this);
    m_realSize->setObjectName("gifRealSize");
    m_realSize->setCheckable(true);
    m_realSize->setAutoDefault(false);
    m_realSize->hide(); // only for a GIF that does not fit
    connect(m_realSize, &QPushButton::toggled, this, &CGifPreviewWindow::ApplyScale);
    under->addWidget(m_realSize, 0, Qt::AlignTop);
    layout->addLayout(under);
    // Sizes the view for the waiting text before any GIF exists.
    FitToScreen();

    // The settings as a conversion would read them now, with the file's edit.
    const SampleJob job = SampleJobFor(path, LoadSettings(), edit);
    // Widgets are touched only on the GUI thread, so the worker posts its results with queued
    // calls. The stop check after each step keeps a closing window from being sent anything more.
    m_worker = std::thread([this, job, stopped = m_stopped, tools = m_tools] {
        std::string gif;
        std::string reason;
        MakePreviewGif(job, kSeconds, &gif, *stopped, tools.get(), &reason);
        if (*stopped)
            return;
        QMetaObject::invokeMethod(
            this, [this, gif, reason] { ShowGif(gif, reason); }, Qt::QueuedConnection);
        // The same reason string is handed on to the estimate step after the preview's reason was
        // posted by value.
        const GifEstimate estimate = EstimateFile(job, *stopped, tools.get(), &reason);
        if (*stopped)
            return;
        QMetaObject::invokeMethod(
            this, [this, estimate, reason] { ShowEstimate(estimate, reason); },
            Qt::QueuedConnection);
    });
}

// The order matters: set the flag, end the running tools so the worker's waits return, then join
// before any member the thread uses is destroyed.
CGifPreviewWindow::~CGifPreviewWindow()
{
    *m_stopped = true;
    m_tools->EndAll();
    m_worker.join();
    if (m_movie)
        m_movie->stop();
}

QString CGifPreviewWindow::CaptionText() const
{
    return m_caption->text();
}

bool CGifPreviewWindow::IsPlaying() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

void CGifPreviewWindow::ShowGif(const std::string& gif, const std::string& reason)
{
    if (gif.empty()) {
        m_picture->setText(tr("No preview: %1").arg(Q(reason)));
        m_picture->adjustSize();
        FitToScreen();
        emit PreviewReady(false);
        return;
    }
    // The buffer reads from m_gif, so m_gif must live as long as the buffer and the movie; Gif()
    // returns it too.
    m_gif = QByteArray(gif.data(), static_cast<qsizetype>(gif.size()));
    m_buffer = new QBuffer(&m_gif, this);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = new QMovie(m_buffer, QByteArray("gif"), this);
    m_movie->setCacheMode(QMovie::CacheAll);
    m_picture->setText(QString());
    m_picture->setMovie(m_movie);
    m_movie->start();
    // Its real size: the first frame's, as the file says.
    m_realPictureSize = m_movie->frameRect().size().expandedTo(QSize(1, 1));
    const QSize most = MostPictureSize();
    m_realSize->setVisible(
        m_realPictureSize.width() > most.width() || m_realPictureSize.height() > most.height());
    ApplyScale();
    m_sizeLine = tr("This GIF: %1 for %2 s.")
                     .arg(Q(SizeText(static_cast<long long>(gif.size()))))
                     .arg(kSeconds, 0, 'f', 0);
    UpdateCaption();
    emit PreviewReady(true);
}

void CGifPreviewWindow::ShowEstimate(const GifEstimate& estimate, const std::string& reason)
{
    m_estimateLine = estimate.Valid ? tr("The whole file: %1.").arg(Q(EstimateLine(estimate)))
                                    : tr("No estimate for the whole file: %1.").arg(Q(reason));
    UpdateCaption();
    emit EstimateReady();
}

void CGifPreviewWindow::ApplyScale()
{
    if (!m_movie || m_realPictureSize.isEmpty())
        return;
    const QSize most = MostPictureSize();
    // Example: a 1920x1080 GIF with room for 1200x700 is shown at 1200x675, and the line reads
    // 63%. A GIF that fits is bounded by its own size, so it stays at its real size.
    const QSize shown = m_realSize->isChecked()
        ? m_realPictureSize
        : m_realPictureSize.scaled(most.boundedTo(m_realPictureSize), Qt::KeepAspectRatio)
              .expandedTo(QSize(1, 1));
    m_movie->setScaledSize(shown);
    m_picture->setFixedSize(shown);
    // Only an oversized GIF with Real Size checked gets this line; a GIF that fits gets none.
    if (shown == m_realPictureSize)
        m_scaleLine = !m_realSize->isHidden() ? tr("Shown at its real size.") : QString();
    else
        m_scaleLine
            = tr("Shown at %1% of its real size (%2\u00d7%3).")
                  .arg(std::max(1L, std::lround(100.0 * shown.width() / m_realPictureSize.width())))
                  .arg(m_realPictureSize.width())
                  .arg(m_realPictureSize.height());
    UpdateCaption();
}

QString CGifPreviewWindow::ScaleText() const
{
    return m_scaleLine;
}

QSize CGifPreviewWindow::MostPictureSize() const
{
    const QScreen* shownOn = screen();
    // Without a screen, a 1024x768 area is assumed.
    const QRect room = shownOn ? shownOn->availableGeometry() : QRect(0, 0, 1024, 768);
    // Room for the window's frame, its margins and the lines under the picture.
    return QSize(std::max(room.width() - 80, 240),
        std::max(room.height() - 120 - 4 * fontMetrics().height(), 120));
}

void CGifPreviewWindow::UpdateCaption()
{
    QStringList lines;
    // The estimate line may arrive later than the others; empty lines are left out.
    for (const QString& line : { m_sizeLine, m_scaleLine, m_estimateLine })
        if (!line.isEmpty())
            lines << line;
    m_caption->setText(lines.join(QLatin1Char('\n')));
    FitToScreen();
}

void CGifPreviewWindow::FitToScreen()
{
    const QScreen* shownOn = screen();
    const QRect room = shownOn ? shownOn->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize most = MostPictureSize();
    const QSize picture = m_picture->size();
    QSize view = picture.boundedTo(most);
    // A scroll bar takes room of its own from the other side.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A horizontal bar takes height, so the view grows by the bar's extent, capped at the most
    // allowed. The height check comes second so it sees that growth.
    if (picture.width() > view.width())
        view.setHeight(std::min(view.height() + bar, most.height()));
    if (picture.height() > view.height())
        view.setWidth(std::min(view.width() + bar, most.width()));
    m_view->setFixedSize(view);
    // Wide enough for the estimate line, at least as wide as the picture.
    m_caption->setFixedWidth(std::max(view.width(), 360));
    // Activating the layout first makes adjustSize and sizeHint reflect the new fixed sizes.
    layout()->activate();
    adjustSize();
    // Keep the whole window on the screen it is on: the frame the window manager adds
    // around it, with the window's new size (the resize itself may not have landed yet).
    const QSize decoration = frameGeometry().size() - geometry().size();
    QRect frame(frameGeometry().topLeft(), sizeHint() + decoration);
    // Right and bottom are clamped before left and top, so a window larger than the room keeps its
    // top-left corner on the screen.
    frame.moveRight(std::min(frame.right(), room.right()));
    frame.moveBottom(std::min(frame.bottom(), room.bottom()));
    frame.moveLeft(std::max(frame.left(), room.left()));
    frame.moveTop(std::max(frame.top(), room.top()));
    if (frame.topLeft() != frameGeometry().topLeft())
        move(frame.topLeft());
}
