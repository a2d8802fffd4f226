/*
 * Estimates, file by file, the GIF a conversion would give. Each estimate runs on a worker thread
 * while the calling thread polls every 20 ms for an interrupt and for job control. Each file gives
 * one of three results: a text line on `out` (with a budget verdict when a budget is set), a
 * failure on `err`, or, with `json`, one JSON object whose keys follow the order `EmptyLine` sets.
 * After a stop, JSON mode still prints a line with the stop reason for every file left. The result
 * is 1 when any estimate failed, else 0.
 */
#include "cli/EstimateCommand.h"

#include "cli/JsonResultLine.h"
#include "engine/EstimateFile.h"
#include "engine/EstimateText.h"
#include "engine/ToolProcesses.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

using Json = nlohmann::ordered_json;

// As the conversion's lines: a reason a tool printed may hold bytes that are not UTF-8,
// and those are shown, not kept.
void PrintJsonLine(std::FILE* out, const Json& line)
{
    // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing, and the flush hands
    // each line to a reader at once.
    std::fprintf(out, "%s\n", line.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    std::fflush(out);
}

Json EmptyLine(const std::string& name)
{
    Json line;
    // Parsing `JsonNameText` back keeps its choice of a string or a byte array, so a name that is
    // not UTF-8 still comes back exactly.
    line["input"] = Json::parse(JsonNameText(name));
    // Setting every key to null here fixes the key order, and later assignments overwrite these
    // values in place.
    for (const char* key : { "bytes", "low", "high", "frames", "width", "height", "seconds" })
        line[key] = nullptr;
    return line;
}

} // namespace

int RunEstimates(const std::vector<std::string>& names, const std::vector<std::string>& paths,
    const ConversionSettings& settings, const FileEdit& edit, long long budget, bool json,
    const std::atomic<bool>& interrupted, std::FILE* out, std::FILE* err,
    const std::function<std::string()>& stopReason,
    const std::function<void(ToolProcesses&)>& onJobControl)
{
    int status = 0;
    std::size_t i = 0;
    bool cutShort = false;
    // `i` lives outside the loop so that, after a break or an interrupt between files, it indexes
    // the first file with no line yet.
    for (; i < paths.size() && !interrupted; ++i) {
        const SampleJob job = SampleJobFor(paths[i], settings, edit);
        ToolProcesses tools;
        std::atomic<bool> stopped { false };
        std::atomic<bool> done { false };
        GifEstimate estimate;
        std::string reason;
        // The tools run on a thread of their own, so a Ctrl+C can end them at once.
        std::thread worker([&] {
            estimate = EstimateFile(job, stopped, &tools, &reason);
            done = true;
        });
        while (!done) {
            // `stopped` flips only once, so `EndAll` runs at most once per file, and job control
            // stops being forwarded after a stop.
            if (interrupted && !stopped) {
                stopped = true;
                tools.EndAll();
            }
            if (onJobControl && !stopped)
                onJobControl(tools);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        worker.join();
        // A stopped file counts as cut short even when its estimate finished, and it prints
        // nothing here.
        if (stopped) {
            cutShort = true;
            break;
        }
        if (json) {
            Json line = EmptyLine(names[i]);
            if (estimate.Valid) {
                line["bytes"] = estimate.Bytes;
                line["low"] = estimate.Low;
                line["high"] = estimate.High;
                line["frames"] = estimate.Frames;
                line["width"] = estimate.Width;
                line["height"] = estimate.Height;
                line["seconds"] = estimate.Seconds;
                line["reason"] = nullptr;
            } else {
                line["reason"] = reason.empty() ? "the tools failed" : reason;
                status = 1;
            }
            PrintJsonLine(out, line);
            continue;
        }
        if (!estimate.Valid) {
            std::fprintf(err, "%s: no estimate: %s\n", names[i].c_str(),
                reason.empty() ? "the tools failed" : reason.c_str());
            status = 1;
            continue;
        }
        std::string line = names[i] + ": " + EstimateLine(estimate);
        if (budget > 0)
            line += "; the GIF made without --max-size " + BudgetVerdict(estimate, budget);
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    }
    // Stopped: the file cut short and those never started, each with its line.
    if (json && interrupted) {
        const std::string why = stopReason ? stopReason() : std::string("stopped");
        for (std::size_t rest = i; rest < paths.size(); ++rest) {
            Json line = EmptyLine(names[rest]);
            // For example, with three files and Ctrl+C during the second, `i` is 1 and `cutShort`
            // is true. That gives the reasons "stopped by SIGINT" and then "not started: stopped
            // by SIGINT". An interrupt between files leaves `cutShort` false, so file `i` also
            // says "not started: ".
            line["reason"] = (rest == i && cutShort ? "" : "not started: ") + why;
            PrintJsonLine(out, line);
        }
    }
    return status;
}
