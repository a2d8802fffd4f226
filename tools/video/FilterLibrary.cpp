/*
 * Loads libavfilter at run time with dlopen and fills a FilterLibrary with pointers to the
 * functions that the caption and colour code call. Filters runs the load once per process under
 * std::call_once and afterwards returns the same table. If the library or any function was
 * missing, every call returns null together with the recorded message.
 */
#include "tools/video/FilterLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace video {

namespace {

    // The library these headers describe: another major version has another interface.
#define SABLEWICK_TEXT(x) #x
// Two macro levels make the version macro expand before it is turned into text, so a major version
// N gives the name libavfilter.so.N.
#define SABLEWICK_VALUE_TEXT(x) SABLEWICK_TEXT(x)
    constexpr const char* kLibraryName
        = "libavfilter.so." SABLEWICK_VALUE_TEXT(LIBAVFILTER_VERSION_MAJOR);

    struct Loaded
    {
        FilterLibrary functions {};
        std::string error;
        bool ok = false;
    };

    // Keeps only the first missing symbol's message; the && chain in Load stops at that symbol
    // anyway.
    template <typename Function>
    bool Resolve(void* library, const char* name, Function& function, std::string& error)
    {
        function = reinterpret_cast<Function>(dlsym(library, name));
        if (!function && error.empty())
            error = std::string(kLibraryName) + " has no " + name;
        return function != nullptr;
    }

    Loaded Load()
    {
        Loaded loaded;
        // RTLD_NOW resolves every symbol at load, so a broken library fails here; RTLD_LOCAL keeps
        // its symbols out of other libraries' lookups.
        void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // dlerror may return null, and the message then ends after the library name.
            const char* why = dlerror();
            loaded.error
                = std::string("cannot load ") + kLibraryName + (why ? ": " : "") + (why ? why : "");
            return loaded;
        }
        FilterLibrary& f = loaded.functions;
        std::string& e = loaded.error;
        loaded.ok = Resolve(library, "avfilter_get_by_name", f.getByName, e)
            && Resolve(library, "avfilter_graph_alloc", f.graphAlloc, e)
            && Resolve(library, "avfilter_graph_free", f.graphFree, e)
            && Resolve(library, "avfilter_graph_create_filter", f.graphCreateFilter, e)
            && Resolve(library, "avfilter_graph_alloc_filter", f.graphAllocFilter, e)
            && Resolve(library, "avfilter_graph_parse_ptr", f.graphParse, e)
            && Resolve(library, "avfilter_graph_config", f.graphConfig, e)
            && Resolve(library, "avfilter_init_str", f.initStr, e)
            && Resolve(library, "avfilter_link", f.link, e)
            && Resolve(library, "avfilter_inout_alloc", f.inoutAlloc, e)
            && Resolve(library, "avfilter_inout_free", f.inoutFree, e)
            && Resolve(library, "av_buffersrc_add_frame_flags", f.sourceAddFrame, e)
            && Resolve(library, "av_buffersink_get_frame", f.sinkGetFrame, e)
            && Resolve(library, "av_buffersink_get_format", f.sinkFormat, e)
            && Resolve(library, "av_buffersink_get_w", f.sinkWidth, e)
            && Resolve(library, "av_buffersink_get_h", f.sinkHeight, e);
        // Kept open for the rest of the process: graphs made with it may live until exit.
        return loaded;
    }

} // namespace

const FilterLibrary* Filters(std::string* error)
{
    static std::once_flag once;
    static Loaded loaded;
    // Assigned once inside call_once, so concurrent first callers wait and then see a complete
    // table.
    std::call_once(once, [] { loaded = Load(); });
    // The error string is written only on failure; a successful call leaves it as it was.
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace video
