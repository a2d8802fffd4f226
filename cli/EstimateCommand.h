#pragma once

#include "engine/FileEdit.h"
#include "engine/Settings.h"

class ToolProcesses;

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// sablewick-cli --estimate: one line per file with the GIF its conversion would give
// (size and range, frames, frame size, time), and with `budget` (bytes, 0 for none)
// whether the GIF made without one would fit in it. Writes no GIF and leaves no file;
// `interrupted` ends the tools and stops. Gives the exit status: 0 when every file was
// estimated, 1 when one was not. With `json`, each line is a JSON object instead: input,
// bytes, low, high, frames, width, height, seconds (null where there is no estimate) and
// reason.
// With `json`, a stop still gives every file its line: the one cut short and those never
// started, with `stopReason()` ("stopped by SIGINT") as their reason.
// `onJobControl` (when given) is called often while the tools run, with them, so that a
// Ctrl+Z can pause them with the program.
int RunEstimates(const std::vector<std::string>& names, const std::vector<std::string>& paths,
    const ConversionSettings& settings, const FileEdit& edit, long long budget, bool json,
    const std::atomic<bool>& interrupted, std::FILE* out, std::FILE* err,
    const std::function<std::string()>& stopReason = {},
    const std::function<void(ToolProcesses&)>& onJobControl = {});
