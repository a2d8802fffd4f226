#include "tools/imgconv/SegmentSizes.h"

#include "tools/imgconv/ConversionPipeline.h"
#include "tools/imgconv/FrameDiffer.h"
#include "tools/imgconv/FrameQuantizer.h"
#include "tools/imgconv/GifFileWriter.h"
#include "tools/imgconv/LossyLzw.h"
#include "tools/imgconv/PngFrame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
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

    // A decoded frame, checked against the size of the stretch's first.
    bool ReadFrame(
        const std::string& path, const PngSize& size, PngFrame& frame, std::string& error)
    {
        frame = ReadPngFrame(path);
        if (frame.error.empty()
            && (frame.image.width != size.width || frame.image.height != size.height))
            frame.error = "frame '" + path + "' is " + std::to_string(frame.image.width) + "x"
                + std::to_string(frame.image.height) + ", not " + std::to_string(size.width) + "x"
                + std::to_string(size.height) + " as the first frame";
        error = frame.error;
        return error.empty();
    }

    // The later frames of stretches that start from the picture their first frames leave
    // shown, encoded one by one with the conversion's own parts: its comparison, palette
    // search, compression and GIF writer. The pipeline would have to encode that picture
    // as a first frame, which costs as much as a few later frames; the GIF has only one
    // first frame, and it is encoded once, from the first stretch.
    class LaterFrames
    {
    public:
        LaterFrames(const QuantizeSettings& settings, const CommandLine& command)
            : m_settings(settings)
            , m_quantizer(settings)
            , m_loop(command.loop)
        { }

        // Gives each GIF frame's start and bytes in `frames`; the stretch's first frame is
        // encoded whole only with `head` (the GIF's one first frame, with the file's header),
        // else it is listed with -1 bytes for the caller to fill in.
        bool Encode(const std::vector<std::string>& files, int warm, const PngSize& size, bool head,
            std::vector<std::pair<long, long long>>& frames, std::string& error)
        {
            FrameDiffer differ(size.width, size.height, m_settings);
            const double area = static_cast<double>(size.width) * size.height;
            PngFrame frame;
            double encodedArea = 0.0;
            bool first = true;
            // Of the frames encoded: their bytes less what any frame takes, and the pixels
            // they draw.
            double drawnBytes = 0.0;
            double drawnPixels = 0.0;
            double overhead = 0.0;
            int encoded = 0;
            std::vector<std::pair<long, double>> skipped; // frame, pixels drawn
            for (int i = 0; i < static_cast<int>(files.size()); ++i) {
                if (!ReadFrame(files[static_cast<size_t>(i)], size, frame, error))
                    return false;
                FrameChange change = differ.Next(frame.image);
                if (i == 0) {
                    long long bytes = -1;
                    long long ignored = 0;
                    if (head && !Put(std::move(change.job), true, true, bytes, ignored, error))
                        return false;
                    frames.emplace_back(1, bytes);
                    continue;
                }
                // Unchanged frames merge into the one before, as in the GIF.
                if (i < warm || change.unchanged)
                    continue;
                const Rect& r = change.job.rect;
                double pixels = 0.0;
                for (size_t p = 3; p < change.job.rgba.size(); p += 4)
                    pixels += change.job.rgba[p] >= 128 ? 1.0 : 0.0;
                // Encoding costs with the area drawn: past a budget, a frame's bytes are
                // those of the encoded ones scaled by the pixels it draws. Bytes grow more
                // slowly than those pixels (larger changes hold longer runs for the
                // compression): by their square root, which measured closest, where
                // proportional overrated and equal underrated.
                if (encoded > 0 && encodedArea >= kEncodedShare * area) {
                    skipped.emplace_back(i + 1, pixels);
                    continue;
                }
                encodedArea += static_cast<double>(r.width) * r.height;
                long long bytes = 0;
                long long fixed = 0;
                change.job.sourceNumber = i + 1;
                if (!Put(std::move(change.job), first, false, bytes, fixed, error))
                    return false;
                first = false;
                frames.emplace_back(i + 1, bytes);
                drawnBytes += static_cast<double>(bytes - fixed);
                drawnPixels += pixels;
                overhead += static_cast<double>(fixed);
                ++encoded;
            }
            if (!skipped.empty()) {
                const double drawn = drawnBytes / encoded;
                const double mean = drawnPixels / encoded;
                for (const auto& [number, pixels] : skipped)
                    frames.emplace_back(number,
                        std::llround(overhead / encoded
                            + (mean > 0.0 ? drawn * std::sqrt(pixels / mean) : 0.0)));
                std::sort(frames.begin(), frames.end());
            }
            return true;
        }

    private:
        // Quantises, compresses and writes one frame; `first` starts a palette run, later
        // frames of the stretch share its palette as the pipeline's runs do.
        // `fixed` is what the frame takes whatever it draws: its headers and palette. The
        // GIF's first frame (`head`) also takes in the file's header.
        bool Put(FrameJob job, bool first, bool head, long long& bytes, long long& fixed,
            std::string& error)
        {
            if (!m_writer) {
                m_writer = std::make_unique<GifFileWriter>(std::string());
                if (!m_writer->Begin(job.rect.width, job.rect.height, m_loop)) {
                    error = m_writer->Error();
                    return false;
                }
            }
            const long long before = head ? 0 : m_writer->BytesWritten();
            const size_t area
                = static_cast<size_t>(job.rect.width) * static_cast<size_t>(job.rect.height);
            const KeptPalette* earlier = nullptr;
            if (first) {
                m_kept.reset();
                m_run = 0;
            }
            if (m_settings.paletteRun > 1 && area * 8 >= m_keptArea) {
                if (m_kept && m_run < m_settings.paletteRun && area * 2 <= m_keptArea * 3) {
                    earlier = &*m_kept;
                } else {
                    job.keepPalette = true;
                    m_keptArea = area;
                    m_run = 0;
                }
            }
            ++m_run;
            QuantizeResult result = m_quantizer.Quantize(job, earlier);
            if (!result.error.empty()) {
                error = result.error;
                return false;
            }
            if (job.keepPalette)
                m_kept = std::move(result.palette);
            CompressImageData(result.frame, m_settings.lossy);
            if (!m_writer->PutFrame(result.frame, kDelay, Disposal::LeaveInPlace)) {
                error = m_writer->Error();
                return false;
            }
            bytes = m_writer->BytesWritten() - before;
            // Control block 8, descriptor 10, code size 1, end 1.
            fixed = 20 + static_cast<long long>(result.frame.palette.size());
            return true;
        }

        static constexpr int kDelay = 10; // any: a frame's size does not depend on it
        // The area a stretch's later frames encode before the rest are scaled from them,
        // in frames: with a whole frame changing every time, two are encoded.
        static constexpr double kEncodedShare = 1.5;

        const QuantizeSettings m_settings;
        const FrameQuantizer m_quantizer;
        const int m_loop;
        std::unique_ptr<GifFileWriter> m_writer;
        std::optional<KeptPalette> m_kept;
        size_t m_keptArea = 0;
        int m_run = 0;
    };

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
    std::vector<MeasuredStretch> stretches;
    size_t first = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        MeasuredStretch part;
        int count = counts[i] < 0 ? -counts[i] : counts[i];
        if (counts[i] < 0 && i + 1 < counts.size() && counts[i + 1] > 0) {
            part.warm = count;
            count += counts[++i];
        }
        part.files.assign(files.begin() + static_cast<std::ptrdiff_t>(first),
            files.begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(count)));
        first += static_cast<size_t>(count);
        stretches.push_back(std::move(part));
    }
    if (!MeasureStretches(command, stretches, settings, threads, error))
        return false;

    int number = 0;
    for (const MeasuredStretch& part : stretches) {
        std::string line = "imgconv: segment " + std::to_string(++number) + ": "
            + std::to_string(part.size.width) + "x" + std::to_string(part.size.height) + ", "
            + std::to_string(part.files.size()) + " frames in ";
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.4f", part.seconds);
        line += seconds;
        line += " s:";
        for (const auto& [start, bytes] : part.frames) {
            line += ' ';
            line += std::to_string(start);
            line += ':';
            line += std::to_string(bytes);
        }
        std::printf("%s\n", line.c_str());
    }
    return true;
}

bool MeasureStretches(const CommandLine& command, std::vector<MeasuredStretch>& stretches,
    const QuantizeSettings& settings, int threads, std::string& error)
{
    CommandLine stretch = command;
    stretch.form = OutputForm::Animation;
    stretch.maxSize.reset();
    stretch.output.clear(); // counted, not written
    for (MeasuredStretch& part : stretches) {
        part.frames.clear();
        part.size = part.files.empty() ? PngSize { 0, 0, "an empty stretch" }
                                       : ReadPngSize(part.files.front());
        if (!part.size.error.empty()) {
            error = part.size.error;
            return false;
        }
    }

    // Stretches that start from a warmed-up picture are encoded one frame at a time, each
    // on its own (the palette runs start afresh in each): side by side, one per core. The
    // first of them encodes the GIF's first frame.
    std::vector<size_t> warmed;
    for (size_t i = 0; i < stretches.size(); ++i)
        if (stretches[i].warm > 0)
            warmed.push_back(i);
    std::vector<std::string> errors(stretches.size());
    std::atomic<size_t> next { 0 };
    const auto work = [&] {
        FrameQuantizer::UseOneThreadHere();
        for (size_t k; (k = next++) < warmed.size();) {
            MeasuredStretch& part = stretches[warmed[k]];
            const auto began = std::chrono::steady_clock::now();
            LaterFrames later(settings, stretch);
            later.Encode(part.files, part.warm, part.size, k == 0, part.frames, errors[warmed[k]]);
            part.seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        }
    };
    {
        std::vector<std::thread> workers;
        const size_t helpers = std::min(warmed.size(), static_cast<size_t>(std::max(threads, 1)));
        for (size_t t = 1; t < helpers; ++t)
            workers.emplace_back(work);
        work();
        for (std::thread& worker : workers)
            worker.join();
    }
    long long head = -1;
    if (!warmed.empty() && !stretches[warmed[0]].frames.empty())
        head = stretches[warmed[0]].frames.front().second;

    for (size_t i = 0; i < stretches.size(); ++i) {
        MeasuredStretch& part = stretches[i];
        if (part.warm == 0) {
            const auto began = std::chrono::steady_clock::now();
            long long before = 0;
            ConversionPipeline pipeline(stretch, part.files, settings, threads);
            pipeline.WatchSize([&](long sourceNumber, long long bytes) {
                part.frames.emplace_back(sourceNumber, bytes - before);
                before = bytes;
                return true;
            });
            if (!pipeline.Run())
                errors[i] = pipeline.Error();
            part.seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        }
        if (!errors[i].empty()) {
            error = errors[i];
            return false;
        }
        for (auto& [start, bytes] : part.frames)
            if (start == 1 && bytes < 0)
                bytes = head;
    }
    return true;
}

} // namespace imgconv
