#pragma once

#include <cstdint> // before FFmpeg's headers, which need its constant macros in C++

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <string>

namespace video {

// libavfilter, loaded on first use. Linking it would load some thirty libraries of its own
// (speech synthesis, linear algebra, Vulkan) at every start of the tool, tens of
// milliseconds each time, while only captions and HDR or wide-gamut sources use it.
struct FilterLibrary
{
    decltype(&avfilter_get_by_name) getByName;
    decltype(&avfilter_graph_alloc) graphAlloc;
    decltype(&avfilter_graph_free) graphFree;
    decltype(&avfilter_graph_create_filter) graphCreateFilter;
    decltype(&avfilter_graph_alloc_filter) graphAllocFilter;
    decltype(&avfilter_graph_parse_ptr) graphParse;
    decltype(&avfilter_graph_config) graphConfig;
    decltype(&avfilter_init_str) initStr;
    decltype(&avfilter_link) link;
    decltype(&avfilter_inout_alloc) inoutAlloc;
    decltype(&avfilter_inout_free) inoutFree;
    decltype(&av_buffersrc_add_frame_flags) sourceAddFrame;
    decltype(&av_buffersink_get_frame) sinkGetFrame;
    decltype(&av_buffersink_get_format) sinkFormat;
    decltype(&av_buffersink_get_w) sinkWidth;
    decltype(&av_buffersink_get_h) sinkHeight;
};

// The library's functions, or null (with `error` set, when given) when it cannot be loaded.
// Loaded once per process and kept.
const FilterLibrary* Filters(std::string* error = nullptr);

} // namespace video
