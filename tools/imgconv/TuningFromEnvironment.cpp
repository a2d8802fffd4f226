/*
 * Builds the quantisation settings: the defaults, and, only in builds that define
 * SABLEWICK_BENCH_TUNING, overrides from the IMGCONV_TUNING environment variable. The variable is
 * a comma-separated list of key=value items read left to right. An item with no '=', an unknown
 * key or an out-of-range value is skipped and leaves that setting as it was. A later item for the
 * same key overwrites an earlier one.
 */
#include "tools/imgconv/TuningFromEnvironment.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace imgconv {

QuantizeSettings TuningFromEnvironment()
{
    QuantizeSettings settings;
#ifndef SABLEWICK_BENCH_TUNING
    return settings; // the shipped tool always makes the same GIF of the same frames
#endif
    const char* text = std::getenv("IMGCONV_TUNING");
    if (!text)
        return settings;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        // The key ends at the first '=', so the value is everything after it, including any later
        // '='.
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = item.substr(0, equals);
        // atof gives 0 for text that is not a number, so "quality=abc" sets quality to 0, while
        // "speed=abc" fails its range check.
        const double value = std::atof(item.c_str() + equals + 1);
        // Ranges are checked on the double before the cast, and the cast truncates, so "speed=9.9"
        // gives 9.
        if (key == "speed" && value >= 1 && value <= 10)
            settings.speed = static_cast<int>(value);
        else if (key == "quality" && value >= 0 && value <= 100)
            settings.maxQuality = static_cast<int>(value);
        else if (key == "colors" && value >= 2 && value <= 256)
            settings.maxColors = static_cast<int>(value);
        else if (key == "dither" && value >= 0 && value <= 1)
            settings.dithering = static_cast<float>(value);
        else if (key == "still" && value >= 0 && value <= 255)
            settings.stillThreshold = static_cast<int>(value);
        else if (key == "base" && value >= 0 && value <= 255)
            settings.stillBase = static_cast<float>(value);
        else if (key == "gain" && value >= 0 && value <= 100)
            settings.stillGain = static_cast<float>(value);
        else if (key == "lossy" && value >= 0 && value <= 255)
            settings.lossy = static_cast<int>(value);
        else if (key == "rows" && value >= 1 && value <= 8)
            settings.searchRowStep = static_cast<int>(value);
        else if (key == "run" && value >= 1 && value <= 64)
            settings.paletteRun = static_cast<int>(value);
        else if (key == "tolerance" && value >= 1 && value <= 100)
            settings.reuseTolerance = value;
        else if (key == "slack" && value >= 0 && value <= 10000)
            settings.reuseSlack = value;
        else if (key == "rspeed" && value >= 1 && value <= 10)
            settings.reuseSpeed = static_cast<int>(value);
        else if (key == "rdither" && value >= 0 && value <= 1)
            settings.reuseDithering = static_cast<float>(value);
    }
    return settings;
}

} // namespace imgconv
