#pragma once

#include "tools/common/FfmpegHandles.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace video {

// An 8-bit RGB picture, rows `stride` bytes apart. The buffer has the alignment and the
// padding FFmpeg asks of the pictures its SIMD code reads and writes: swscale stores whole
// vectors, past a row's last pixel and past the last row.
struct RgbImage
{
    int width = 0;
    int height = 0;
    int stride = 0;

    // Sizes the picture; its pixels are undefined (kept where the size did not change).
    void Resize(int newWidth, int newHeight);
    void Fill(uint8_t value);
    uint8_t* row(int y) { return m_buffer.get() + static_cast<size_t>(y) * stride; }
    const uint8_t* row(int y) const
    {
        return m_buffer.get() + static_cast<size_t>(y) * stride;
    }

private:
    struct Freer
    {
        void operator()(uint8_t* buffer) const { av_free(buffer); }
    };
    std::unique_ptr<uint8_t, Freer> m_buffer;
    size_t m_capacity = 0;
};

// Scales a decoded frame to the output size with a bicubic filter and applies the file's
// rotation. HDR and wide-gamut frames are first mapped to BT.709 (tone-mapped where HDR);
// every other frame takes the scaler alone. One per thread: the scaler keeps per-context state.
// A rectangle of a decoded frame, in its coded pixels.
struct SourceRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class FrameConverter
{
public:
    // With `crop`, only that part of each frame is converted (a frame too small for it,
    // after a change of size in the stream, is cut to what it has).
    FrameConverter(int width, int height, int rotation, std::optional<SourceRect> crop = {});

    // The converted image, valid (and the caller's to change) until the next call; null on
    // failure.
    RgbImage* Convert(const AVFrame* frame);

private:
    const AVFrame* Cropped(const AVFrame* frame, const SourceRect& rect);
    const AVFrame* Aligned(const AVFrame* frame);
    RgbImage* Finish(const AVFrame* frame);
    bool ToRgb(const AVFrame* frame, int width, int height, RgbImage& out);
    RgbImage* Turned(RgbImage& image);

    int m_width;
    int m_height;
    int m_rotation;
    std::optional<SourceRect> m_crop;
    // For a crop cut from the converted picture: the part of it that is kept.
    std::optional<SourceRect> m_exact;
    FramePtr m_cropped;
    FramePtr m_aligned;
    ScalerPtr m_sws;
    ScalerPtr m_rgbSws;
    int m_sourceWidth = -1;
    int m_sourceHeight = -1;
    int m_sourceFormat = -1;
    int m_colorspace = -1;
    int m_fullRange = -1;
    int m_targetWidth = -1;
    int m_targetHeight = -1;
    RgbImage m_converted;
    RgbImage m_scaled;
    RgbImage m_rotated;
};

} // namespace video
