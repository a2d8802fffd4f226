/*
 * Turns decoded frames into same-size GBRP frames by running them through a libavfilter graph
 * built from the chain ColourFilter derives from a colour plan. Map keeps one graph and rebuilds
 * it only when the frame's width, height, format or chain text changes. After a failed build it
 * returns null for each frame until one of those changes. Subsampled frames whose sides are not
 * whole chroma samples are padded first by PaddedToChroma, and a crop added to the chain cuts the
 * output back to the frame's size. The returned frame is owned by the mapper and replaced on the
 * next Map.
 */
#include "tools/video/ColourMapper.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace video {
namespace {

    struct FilterInOutFreer
    {
        void operator()(AVFilterInOut* list) const { Filters()->inoutFree(&list); }
    };
    using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutFreer>;

} // namespace

ColourMapper::ColourMapper()
    : m_input(av_frame_alloc())
    , m_output(av_frame_alloc())
{ }

const AVFrame* ColourMapper::PaddedToChroma(const AVFrame* frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!desc)
        return nullptr;
    // Rounds each side up to a multiple of the chroma step: in 4:2:0 a 1919x1079 frame becomes
    // 1920x1080, while 4:4:4 has steps of 1 and returns the frame as it is.
    int xStep = 1 << desc->log2_chroma_w;
    int yStep = 1 << desc->log2_chroma_h;
    int width = (frame->width + xStep - 1) / xStep * xStep;
    int height = (frame->height + yStep - 1) / yStep * yStep;
    if (width == frame->width && height == frame->height)
        return frame;
    // Only plain planar layouts, where a sample is a whole number of bytes.
    if (!(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || (desc->flags & AV_PIX_FMT_FLAG_BITSTREAM))
        return nullptr;

    // Reallocated on every call, which releases the previous padded frame; Map's own reference in
    // m_input keeps those pixels alive for the graph.
    m_padded.reset(av_frame_alloc());
    if (!m_padded)
        return nullptr;
    m_padded->width = width;
    m_padded->height = height;
    m_padded->format = frame->format;
    if (av_frame_get_buffer(m_padded.get(), 0) < 0
        || av_frame_copy_props(m_padded.get(), frame) < 0)
        return nullptr;
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        // Components 1 and 2 are taken as the subsampled chroma; component 0 and any alpha use the
        // full size.
        bool chroma = c == 1 || c == 2;
        // The source chroma width rounds up: 1919 gives 960, the same as the padded 1920 >> 1, so
        // only sides that need it receive copies.
        int planeWidth = chroma ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) : frame->width;
        int planeHeight
            = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
        int paddedWidth = chroma ? width >> desc->log2_chroma_w : width;
        int paddedHeight = chroma ? height >> desc->log2_chroma_h : height;
        int bytes = comp.step;
        const uint8_t* src = frame->data[comp.plane];
        uint8_t* dst = m_padded->data[comp.plane];
        // Rows past the source's last are copies of that last row, and columns past its last
        // sample repeat that sample, comp.step bytes at a time.
        for (int y = 0; y < paddedHeight; ++y) {
            const uint8_t* from = src
                + static_cast<ptrdiff_t>(std::min(y, planeHeight - 1))
                    * frame->linesize[comp.plane];
            uint8_t* to = dst + static_cast<ptrdiff_t>(y) * m_padded->linesize[comp.plane];
            std::memcpy(to, from, static_cast<size_t>(planeWidth) * bytes);
            for (int x = planeWidth; x < paddedWidth; ++x)
                std::memcpy(to + x * bytes, from + (planeWidth - 1) * bytes, bytes);
        }
    }
    return m_padded.get();
}

bool ColourMapper::Build(const AVFrame* frame, const std::string& filters)
{
    const FilterLibrary* library = Filters();
    if (!library)
        return false;
    m_graph.reset(library->graphAlloc());
    m_source = nullptr;
    m_sink = nullptr;
    if (!m_graph)
        return false;
    // The writer threads already convert frames side by side; threads inside each graph
    // would only contend for the same cores.
    m_graph->nb_threads = 1;

    // Build uses the padded frame only for its size; Map pads again for the data it sends.
    const AVFrame* padded = PaddedToChroma(frame);
    if (!padded)
        return false;
    std::string args = "video_size=" + std::to_string(padded->width) + "x"
        + std::to_string(padded->height) + ":pix_fmt=" + std::to_string(frame->format)
        + ":time_base=1/1:pixel_aspect=1/1";
    if (library->graphCreateFilter(
            &m_source, library->getByName("buffer"), "in", args.c_str(), nullptr, m_graph.get())
            < 0
        || library->graphCreateFilter(
               &m_sink, library->getByName("buffersink"), "out", nullptr, nullptr, m_graph.get())
            < 0)
        return false;

    FilterInOutPtr outputs(library->inoutAlloc());
    FilterInOutPtr inputs(library->inoutAlloc());
    if (!outputs || !inputs)
        return false;
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    // graphParse takes the lists by pointer and may consume or replace them, so they leave the
    // unique_ptrs, and whatever it leaves behind is freed right after.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    std::string chain = filters;
    // The crop starts at the top left, where the source's own pixels lie, and drops only the
    // padding.
    if (padded != frame)
        chain += ",crop=" + std::to_string(frame->width) + ":" + std::to_string(frame->height)
            + ":0:0";
    int rc = library->graphParse(m_graph.get(), chain.c_str(), &in, &out, nullptr);
    library->inoutFree(&in);
    library->inoutFree(&out);
    if (rc < 0 || library->graphConfig(m_graph.get(), nullptr) < 0)
        return false;
    // A graph that configures but does not end in GBRP at the frame's own size counts as failed.
    return library->sinkFormat(m_sink) == AV_PIX_FMT_GBRP
        && library->sinkWidth(m_sink) == frame->width
        && library->sinkHeight(m_sink) == frame->height;
}

const AVFrame* ColourMapper::Map(const AVFrame* frame, const ColourPlan& plan)
{
    std::string filters = ColourFilter(plan);
    // An empty chain or a failed frame allocation gives null without touching the graph.
    if (filters.empty() || !m_input || !m_output)
        return nullptr;
    if (frame->width != m_width || frame->height != m_height || frame->format != m_format
        || filters != m_filters) {
        m_width = frame->width;
        m_height = frame->height;
        m_format = frame->format;
        m_filters = filters;
        // m_broken records the failure for this key, and the graph is freed so no stale filters
        // remain.
        m_broken = !Build(frame, filters);
        if (m_broken)
            m_graph.reset();
    }
    if (m_broken)
        return nullptr;

    // The graph takes a reference of its own; the caller's frame stays as it was.
    const AVFrame* padded = PaddedToChroma(frame);
    av_frame_unref(m_input.get());
    if (!padded || av_frame_ref(m_input.get(), padded) < 0)
        return nullptr;
    av_frame_unref(m_output.get());
    if (Filters()->sourceAddFrame(m_source, m_input.get(), 0) < 0
        || Filters()->sinkGetFrame(m_sink, m_output.get()) < 0) {
        // A graph that failed halfway may still hold the frame: build it afresh next time.
        av_frame_unref(m_input.get());
        // -1 never equals a frame width, so the next Map rebuilds the graph.
        m_width = -1;
        return nullptr;
    }
    // What the filters wrote, so that the scaler takes it as it is.
    m_output->colorspace = AVCOL_SPC_RGB;
    m_output->color_range = AVCOL_RANGE_JPEG;
    m_output->color_primaries = AVCOL_PRI_BT709;
    m_output->color_trc = AVCOL_TRC_BT709;
    return m_output.get();
}

} // namespace video
