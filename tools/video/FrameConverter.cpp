#include "tools/video/FrameConverter.h"

#include "tools/video/ColourMapperPool.h"
#include "tools/video/ColourPlan.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <new>

namespace video {
namespace {

    bool IsFullRange(const AVFrame* frame)
    {
        switch (frame->format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return frame->color_range == AVCOL_RANGE_JPEG;
        }
    }

    // A C enum field may hold any number; read it as one.
    template <typename Enum> int TagValue(const Enum& field)
    {
        static_assert(sizeof(Enum) == sizeof(int));
        int value = 0;
        std::memcpy(&value, &field, sizeof value);
        return value;
    }

    ColourTags TagsOf(const AVFrame* frame)
    {
        ColourTags tags;
        tags.transfer = TagValue(frame->color_trc);
        tags.primaries = TagValue(frame->color_primaries);
        tags.matrix = TagValue(frame->colorspace);
        tags.fullRange = IsFullRange(frame);
        const AVPixFmtDescriptor* format
            = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        tags.rgb = format && (format->flags & AV_PIX_FMT_FLAG_RGB);
        const AVFrameSideData* light
            = av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL);
        if (light && light->size >= sizeof(AVContentLightMetadata))
            tags.maxContentLight
                = reinterpret_cast<const AVContentLightMetadata*>(light->data)->MaxCLL;
        const AVFrameSideData* display
            = av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA);
        if (display && display->size >= sizeof(AVMasteringDisplayMetadata)) {
            const auto* mastering
                = reinterpret_cast<const AVMasteringDisplayMetadata*>(display->data);
            if (mastering->has_luminance && mastering->max_luminance.den != 0)
                tags.masteringPeak = av_q2d(mastering->max_luminance);
        }
        return tags;
    }

    void Rotate(const RgbImage& in, RgbImage& out, int rotation)
    {
        bool swap = rotation == 90 || rotation == 270;
        out.Resize(swap ? in.height : in.width, swap ? in.width : in.height);
        for (int y = 0; y < in.height; ++y) {
            const uint8_t* src = in.row(y);
            for (int x = 0; x < in.width; ++x) {
                int ox = x, oy = y;
                if (rotation == 90) {
                    ox = in.height - 1 - y;
                    oy = x;
                } else if (rotation == 180) {
                    ox = in.width - 1 - x;
                    oy = in.height - 1 - y;
                } else if (rotation == 270) {
                    ox = y;
                    oy = in.width - 1 - x;
                }
                std::memcpy(out.row(oy) + static_cast<size_t>(ox) * 3, src + x * 3, 3);
            }
        }
    }

    // The crop, cut to what a frame has (a stream may change its size midway).
    SourceRect Clamped(const SourceRect& crop, const AVFrame* frame)
    {
        const int x = std::min(crop.x, frame->width - 1);
        const int y = std::min(crop.y, frame->height - 1);
        return SourceRect { x, y, std::min(crop.width, frame->width - x),
            std::min(crop.height, frame->height - y) };
    }

    // Whether a plane's pointer can move to the rectangle's corner: not by half a chroma
    // sample, or a crop from an odd column of a 4:2:0 frame pairs each pixel with its
    // neighbour's colour.
    bool OnChromaSamples(const SourceRect& rect, const AVFrame* frame)
    {
        const AVPixFmtDescriptor* format
            = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        return format && rect.x % (1 << format->log2_chroma_w) == 0
            && rect.y % (1 << format->log2_chroma_h) == 0;
    }

} // namespace

FrameConverter::FrameConverter(int width, int height, int rotation, std::optional<SourceRect> crop)
    : m_width(width)
    , m_height(height)
    , m_rotation(rotation)
    , m_crop(crop)
{ }

void RgbImage::Resize(int newWidth, int newHeight)
{
    // Rows on 64-byte boundaries with room for 8 pixels more: swscale's vector converters
    // work in runs of 8 pixels and convert a row's last run only when it fits the stride
    // (else those pixels stay unwritten). Below the last row, a row and more for the widest
    // vector store (64 pixels of 3 bytes) that may start in it.
    constexpr size_t kAlign = 64;
    constexpr size_t kTail = 256;
    const size_t rowBytes
        = (static_cast<size_t>(newWidth) * 3 + kAlign + kAlign - 1) / kAlign * kAlign;
    const size_t bytes = rowBytes * (static_cast<size_t>(newHeight) + 1) + kTail;
    if (bytes > m_capacity) {
        m_buffer.reset(static_cast<uint8_t*>(av_malloc(bytes)));
        m_capacity = m_buffer ? bytes : 0;
        if (!m_buffer)
            throw std::bad_alloc();
    }
    width = newWidth;
    height = newHeight;
    stride = static_cast<int>(rowBytes);
}

void RgbImage::Fill(uint8_t value)
{
    for (int y = 0; y < height; ++y)
        std::memset(row(y), value, static_cast<size_t>(width) * 3);
}

const AVFrame* FrameConverter::Cropped(const AVFrame* frame, const SourceRect& rect)
{
    if (!m_cropped)
        m_cropped.reset(av_frame_alloc());
    if (!m_cropped)
        return nullptr;
    av_frame_unref(m_cropped.get());
    if (av_frame_ref(m_cropped.get(), frame) < 0)
        return nullptr;
    // A new reference to the same pictures, its planes' pointers moved: nothing is copied.
    m_cropped->crop_left = static_cast<size_t>(rect.x);
    m_cropped->crop_top = static_cast<size_t>(rect.y);
    m_cropped->crop_right = static_cast<size_t>(frame->width - rect.x - rect.width);
    m_cropped->crop_bottom = static_cast<size_t>(frame->height - rect.y - rect.height);
    if (av_frame_apply_cropping(m_cropped.get(), AV_FRAME_CROP_UNALIGNED) < 0)
        return nullptr;
    return m_cropped.get();
}

const AVFrame* FrameConverter::Aligned(const AVFrame* frame)
{
    m_aligned.reset(av_frame_alloc());
    if (!m_aligned)
        return nullptr;
    m_aligned->width = frame->width;
    m_aligned->height = frame->height;
    m_aligned->format = frame->format;
    if (av_frame_get_buffer(m_aligned.get(), 0) < 0 || av_frame_copy(m_aligned.get(), frame) < 0
        || av_frame_copy_props(m_aligned.get(), frame) < 0)
        return nullptr;
    return m_aligned.get();
}

RgbImage* FrameConverter::Convert(const AVFrame* source)
{
    const AVFrame* frame = source;
    m_exact.reset();
    if (m_crop) {
        const SourceRect wanted = Clamped(*m_crop, source);
        const bool swap = m_rotation == 90 || m_rotation == 270;
        const bool scaled = wanted.width != (swap ? m_height : m_width)
            || wanted.height != (swap ? m_width : m_height);
        // Scaled, the crop is one pass of the scaler over the moved planes. Unscaled, or from
        // inside a chroma sample, it is the whole picture's conversion cut afterwards, so its
        // pixels are those of the picture as shown: the scaler picks its method by the size
        // it converts.
        if (scaled && OnChromaSamples(wanted, source)) {
            if ((frame = Cropped(source, wanted)) == nullptr)
                return nullptr;
        } else {
            m_exact = wanted;
        }
    }
    ColourPlan plan = PlanColour(TagsOf(frame));
    if (plan.path == ColourPlan::Path::Standard)
        return Finish(frame);
    // zimg wants its planes aligned: a crop's moved planes are copied into fresh ones first.
    if (frame != source && (frame = Aligned(frame)) == nullptr)
        return nullptr;
    // The mapped frame belongs to the mapper: keep it until the scaler is done.
    auto lease = ColourMapperPool::Shared().Borrow(frame->width, frame->height);
    const AVFrame* mapped = (*lease).Map(frame, plan);
    // When the filters refuse a frame, today's conversion still gives a picture.
    return Finish(mapped ? mapped : frame);
}

RgbImage* FrameConverter::Finish(const AVFrame* frame)
{
    const bool swap = m_rotation == 90 || m_rotation == 270;
    const int w = swap ? m_height : m_width;
    const int h = swap ? m_width : m_height;
    if (!m_exact) {
        if (!ToRgb(frame, w, h, m_scaled))
            return nullptr;
        return Turned(m_scaled);
    }
    // The picture at its own size, then its exact part, scaled where asked.
    if (!ToRgb(frame, frame->width, frame->height, m_converted))
        return nullptr;
    const SourceRect& part = *m_exact;
    m_scaled.Resize(w, h);
    const uint8_t* src[4] = { m_converted.row(part.y) + static_cast<size_t>(part.x) * 3, nullptr,
        nullptr, nullptr };
    const int srcStride[4] = { m_converted.stride, 0, 0, 0 };
    if (part.width == w && part.height == h) {
        for (int y = 0; y < h; ++y)
            std::memcpy(m_scaled.row(y), src[0] + static_cast<ptrdiff_t>(y) * srcStride[0],
                static_cast<size_t>(w) * 3);
        return Turned(m_scaled);
    }
    m_rgbSws.reset(sws_getCachedContext(m_rgbSws.release(), part.width, part.height,
        AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!m_rgbSws)
        return nullptr;
    uint8_t* dst[4] = { m_scaled.row(0), nullptr, nullptr, nullptr };
    const int dstStride[4] = { m_scaled.stride, 0, 0, 0 };
    if (sws_scale(m_rgbSws.get(), src, srcStride, 0, part.height, dst, dstStride) <= 0)
        return nullptr;
    return Turned(m_scaled);
}

RgbImage* FrameConverter::Turned(RgbImage& image)
{
    if (m_rotation == 0)
        return &image;
    Rotate(image, m_rotated, m_rotation);
    return &m_rotated;
}

bool FrameConverter::ToRgb(const AVFrame* frame, int w, int h, RgbImage& out)
{
    // The cached call takes the old context and frees it when the source changed.
    m_sws.reset(sws_getCachedContext(m_sws.release(), frame->width, frame->height,
        static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr,
        nullptr, nullptr));
    if (!m_sws)
        return false;

    int colorspace
        = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
    int fullRange = IsFullRange(frame) ? 1 : 0;
    // A new geometry may have brought a fresh context, so the details are set again.
    if (frame->width != m_sourceWidth || frame->height != m_sourceHeight
        || frame->format != m_sourceFormat || colorspace != m_colorspace
        || fullRange != m_fullRange || w != m_targetWidth || h != m_targetHeight) {
        sws_setColorspaceDetails(m_sws.get(), sws_getCoefficients(colorspace), fullRange,
            sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_sourceWidth = frame->width;
        m_sourceHeight = frame->height;
        m_sourceFormat = frame->format;
        m_colorspace = colorspace;
        m_fullRange = fullRange;
        m_targetWidth = w;
        m_targetHeight = h;
    }

    out.Resize(w, h);
    uint8_t* dst[4] = { out.row(0), nullptr, nullptr, nullptr };
    const int dstStride[4] = { out.stride, 0, 0, 0 };
    return sws_scale(m_sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride)
        > 0;
}

} // namespace video
