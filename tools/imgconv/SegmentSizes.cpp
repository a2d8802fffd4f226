#include "tools/imgconv/SegmentSizes.h"

#include "tools/imgconv/ConversionPipeline.h"
#include "tools/imgconv/FrameDiffer.h"
#include "tools/imgconv/PngFrame.h"

#include <charconv>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <png.h>
#include <unistd.h>
#include <utility>

namespace imgconv {

namespace {

    std::string BadValue(const std::string& text)
    {
        return "bad -segments value '" + text + "' (up to 64 stretches such as 6,6,6 or 4+2,4+2)";
    }

    // One count of up to 6 digits, at least 1, from `at`; false when there is none.
    bool ReadCount(const std::string& text, size_t& at, int& value)
    {
        value = 0;
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (++digits > 6)
                return false;
            value = value * 10 + (text[at++] - '0');
        }
        return digits > 0 && value >= 1;
    }

    // Kept free of C++ objects: libpng reports failure by longjmp.
    bool EncodeRgba(FILE* out, const RgbaImage* image, png_bytep* rows, const char* interval)
    {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png)
            return false;
        png_infop info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            return false;
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            return false;
        }
        png_init_io(png, out);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image->width),
            static_cast<png_uint_32>(image->height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
            PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Read once, right away: stored blocks are the cheapest to write and to read.
        png_set_compression_level(png, 0);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_text text {};
        if (interval) {
            text.compression = PNG_TEXT_COMPRESSION_NONE;
            text.key = const_cast<png_charp>("FrameInterval");
            text.text = const_cast<png_charp>(interval);
            png_set_text(png, info, &text, 1);
        }
        png_write_info(png, info);
        png_write_image(png, rows);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return true;
    }

    bool WriteRgbaPng(const std::string& path, const RgbaImage& image,
        std::optional<double> interval, std::string& error)
    {
        std::vector<png_bytep> rows(static_cast<size_t>(image.height));
        for (int y = 0; y < image.height; ++y)
            rows[static_cast<size_t>(y)] = const_cast<png_bytep>(
                image.pixels.data() + static_cast<size_t>(y) * image.width * 4);
        char text[64] = {};
        if (interval)
            *std::to_chars(text, text + sizeof text - 1, *interval, std::chars_format::general, 17)
                 .ptr
                = '\0';
        FILE* out = std::fopen(path.c_str(), "wb");
        bool ok = out && EncodeRgba(out, &image, rows.data(), interval ? text : nullptr);
        if (out && std::fclose(out) != 0)
            ok = false;
        if (!ok)
            error = "cannot write '" + path + "'";
        return ok;
    }

    // The picture a viewer sees once the GIF has shown `frames`: the first whole, then of
    // each later one what the encoder would draw, so what moved less than the still
    // threshold keeps its older colour as in a long GIF.
    bool ShownAfter(const std::vector<std::string>& frames, const QuantizeSettings& settings,
        PngFrame& shown, std::string& error)
    {
        shown = ReadPngFrame(frames.front());
        if (!shown.error.empty()) {
            error = shown.error;
            return false;
        }
        const int width = shown.image.width;
        FrameDiffer differ(width, shown.image.height, settings);
        differ.Next(shown.image);
        for (size_t i = 1; i < frames.size(); ++i) {
            PngFrame frame = ReadPngFrame(frames[i]);
            if (frame.error.empty()
                && (frame.image.width != width || frame.image.height != shown.image.height))
                frame.error = "frame '" + frames[i] + "' is not the size of the first one";
            if (!frame.error.empty()) {
                error = frame.error;
                return false;
            }
            const FrameChange change = differ.Next(frame.image);
            if (change.unchanged)
                continue;
            const Rect& r = change.job.rect;
            for (int y = 0; y < r.height; ++y) {
                for (int x = 0; x < r.width; ++x) {
                    const uint8_t* drawn
                        = &change.job.rgba[(static_cast<size_t>(y) * r.width + x) * 4];
                    if (drawn[3] >= 128)
                        std::copy_n(drawn, 4,
                            &shown.image.pixels[(static_cast<size_t>(y + r.y) * width + r.x + x)
                                * 4]);
                }
            }
        }
        return true;
    }

} // namespace

bool TakeSegmentCounts(std::vector<std::string>& args, std::vector<int>& counts, std::string& error)
{
    counts.clear();
    if (args.empty() || args[0] != "-segments")
        return true;
    if (args.size() < 2) {
        error = "option -segments needs a value (frame counts such as 6,6,6)";
        return false;
    }
    const std::string& text = args[1];
    size_t at = 0;
    int stretches = 0;
    for (;;) {
        int value = 0;
        bool ok = ReadCount(text, at, value) && ++stretches <= 64;
        if (ok && at < text.size() && text[at] == '+') {
            int measured = 0;
            ok = ReadCount(text, ++at, measured);
            counts.push_back(-value);
            value = measured;
        }
        if (!ok || (at < text.size() && text[at] != ',')) {
            error = BadValue(text);
            counts.clear();
            return false;
        }
        counts.push_back(value);
        if (at == text.size())
            break;
        ++at;
    }
    args.erase(args.begin(), args.begin() + 2);
    return true;
}

const char* SegmentHelpText()
{
    return "  -segments N,N,...  (first) encode stretches of N frames each as animations of\n"
           "             their own and print each GIF frame's bytes, writing no file; the\n"
           "             output name is then not used. A stretch W+M starts from what a\n"
           "             viewer sees after its first W frames and encodes the M after them\n";
}

bool EncodeSegments(const CommandLine& command, const std::vector<std::string>& files,
    const std::vector<int>& counts, const QuantizeSettings& settings, int threads,
    std::string& error)
{
    size_t total = 0;
    for (int count : counts)
        total += static_cast<size_t>(count < 0 ? -count : count);
    if (total != files.size()) {
        error = "the segments hold " + std::to_string(total) + " frames, the wildcard matches "
            + std::to_string(files.size());
        return false;
    }
    CommandLine stretch = command;
    stretch.form = OutputForm::Animation;
    stretch.maxSize.reset();
    stretch.output.clear(); // counted, not written

    size_t first = 0;
    int number = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        const auto take = [&](int count) {
            std::vector<std::string> part(files.begin() + static_cast<std::ptrdiff_t>(first),
                files.begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(count)));
            first += static_cast<size_t>(count);
            return part;
        };
        const auto began = std::chrono::steady_clock::now();
        int warm = 0;
        std::string shownPath;
        std::vector<std::string> part;
        if (counts[i] < 0 && i + 1 < counts.size() && counts[i + 1] > 0) {
            warm = -counts[i];
            const std::vector<std::string> earlier = take(warm);
            part = take(counts[++i]);
            PngFrame shown;
            if (!ShownAfter(earlier, settings, shown, error))
                return false;
            // Beside the frames, in the caller's private folder, and gone once encoded.
            shownPath = (std::filesystem::path(earlier.front()).parent_path()
                / ("shown-" + std::to_string(::getpid()) + ".png"))
                            .string();
            if (!WriteRgbaPng(shownPath, shown.image, shown.frameInterval, error))
                return false;
            part.insert(part.begin(), shownPath);
        } else {
            part = take(counts[i] < 0 ? -counts[i] : counts[i]);
        }
        const int frameCount = warm + static_cast<int>(part.size()) - (warm > 0 ? 1 : 0);
        const PngSize size = ReadPngSize(part.front());
        if (!size.error.empty()) {
            error = size.error;
            if (!shownPath.empty())
                std::remove(shownPath.c_str());
            return false;
        }
        std::vector<std::pair<long, long long>> frames; // start frame, bytes
        long long before = 0;
        ConversionPipeline pipeline(stretch, std::move(part), settings, threads);
        pipeline.WatchSize([&](long sourceNumber, long long bytes) {
            // After the shown picture, frames keep their numbers in the stretch.
            frames.emplace_back(
                sourceNumber > 1 ? sourceNumber + warm - (warm > 0 ? 1 : 0) : 1, bytes - before);
            before = bytes;
            return true;
        });
        const bool ran = pipeline.Run();
        if (!shownPath.empty())
            std::remove(shownPath.c_str());
        if (!ran) {
            error = pipeline.Error();
            return false;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        std::string line = "imgconv: segment " + std::to_string(++number) + ": "
            + std::to_string(size.width) + "x" + std::to_string(size.height) + ", "
            + std::to_string(frameCount) + " frames in ";
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.4f", took.count());
        line += seconds;
        line += " s:";
        for (const auto& [start, bytes] : frames) {
            line += ' ';
            line += std::to_string(start);
            line += ':';
            line += std::to_string(bytes);
        }
        std::printf("%s\n", line.c_str());
    }
    return true;
}

} // namespace imgconv
