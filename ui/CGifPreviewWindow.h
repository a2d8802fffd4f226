#pragma once

#include "engine/FileEdit.h"

#include <QByteArray>
#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QBuffer;
class QLabel;
class QMovie;
class QPushButton;
class QScrollArea;
class ToolProcesses;
struct GifEstimate;

// A small window that plays the real GIF of a few seconds of one file, made by the tools
// with the current settings, at its real size and timing (smaller when the screen is), with its
// size and the estimate for the whole file under it. The work runs on a thread of its own; closing
// the window ends it and its tools.
class CGifPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    // Seconds of the clip the preview shows.
    static constexpr double kSeconds = 3.0;

    // `edit` is the file's own edit (trim, crop, speed, caption), as its conversion takes it.
    CGifPreviewWindow(QWidget* parent, const std::string& path, const QString& shownName,
        const FileEdit& edit = {});
    ~CGifPreviewWindow() override;

    // The size text and the estimate line under the picture (for tests).
    QString CaptionText() const;
    // How the GIF is scaled to fit the screen, or empty at its real size (for tests).
    QString ScaleText() const;
    // Whether the GIF plays (for tests).
    bool IsPlaying() const;
    // The preview's GIF, once made.
    const QByteArray& Gif() const { return m_gif; }

signals:
    // The GIF plays, or could not be made (`ok` false, the reason in the caption).
    void PreviewReady(bool ok);
    // The estimate line is in the caption.
    void EstimateReady();

private:
    void ShowGif(const std::string& gif, const std::string& reason);
    void ShowEstimate(const GifEstimate& estimate, const std::string& reason);
    void UpdateCaption();
    // Shows the GIF at its real size when asked, or else no larger than the screen allows.
    void ApplyScale();
    QSize MostPictureSize() const;
    // Shows the picture whole, or in a view as large as the screen allows, and keeps the
    // window on the screen.
    void FitToScreen();

    QScrollArea* m_view = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_caption = nullptr;
    QPushButton* m_realSize = nullptr;
    QSize m_realPictureSize;
    QString m_scaleLine;
    QByteArray m_gif;
    QBuffer* m_buffer = nullptr;
    QMovie* m_movie = nullptr;
    QString m_sizeLine;
    QString m_estimateLine;
    std::shared_ptr<std::atomic<bool>> m_stopped;
    std::shared_ptr<ToolProcesses> m_tools;
    std::thread m_worker;
};
