// video.dll's frame path (crop, scale, rotation, colour conversion) on a frame whose size,
// pixel format, rotation, crop and output size the input picks; the rest of the input
// fills its planes.

#include "tests/fuzz/FuzzSupport.h"
#include "tools/video/FrameConverter.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <vector>

namespace {

constexpr AVPixelFormat kFormats[] = { AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P,
    AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_NV12, AV_PIX_FMT_GRAY8,
    AV_PIX_FMT_RGB24, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUYV422, AV_PIX_FMT_BGR0 };

class Bytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }
    int Next(int limit) // 0 .. limit-1, from two bytes
    {
        int value = 0;
        for (int i = 0; i < 2; ++i)
            value = value * 256 + (m_at < m_size ? m_data[m_at++] : 0);
        return limit > 0 ? value % limit : 0;
    }
    std::uint8_t Fill() { return m_size > m_at ? m_data[m_at + (m_fill++ % (m_size - m_at))] : 7; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::size_t m_fill = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    const int width = 1 + in.Next(200);
    const int height = 1 + in.Next(200);
    const AVPixelFormat format = kFormats[in.Next(int(std::size(kFormats)))];
    const int rotation = 90 * in.Next(4);
    std::optional<video::SourceRect> crop;
    if (in.Next(2)) {
        video::SourceRect rect;
        rect.x = in.Next(width);
        rect.y = in.Next(height);
        rect.width = 1 + in.Next(width - rect.x);
        rect.height = 1 + in.Next(height - rect.y);
        crop = rect;
    }
    // The output as displayed (turned), 1 to 300 pixels a side.
    const int outWidth = 1 + in.Next(300);
    const int outHeight = 1 + in.Next(300);

    // Planes packed as tightly as a raw video's packet holds them.
    const int bytes = av_image_get_buffer_size(format, width, height, 1);
    FUZZ_CHECK(bytes > 0);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
    for (auto& b : buffer)
        b = in.Fill();
    AVFrame* frame = av_frame_alloc();
    FUZZ_CHECK(frame);
    frame->width = width;
    frame->height = height;
    frame->format = format;
    FUZZ_CHECK(av_image_fill_arrays(
                   frame->data, frame->linesize, buffer.data(), format, width, height, 1)
        >= 0);

    video::FrameConverter converter(outWidth, outHeight, rotation, crop);
    for (int pass = 0; pass < 2; ++pass) { // the second reuses the scaler and the buffers
        const video::RgbImage* image = converter.Convert(frame);
        FUZZ_CHECK(image);
        FUZZ_CHECK(image->width == outWidth && image->height == outHeight);
        FUZZ_CHECK(image->stride >= image->width * 3);
    }
    av_frame_free(&frame);
    return 0;
}
