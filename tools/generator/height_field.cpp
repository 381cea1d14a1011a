/*
 * Resamples height grids separably and maps them to bytes. For each axis a list of weighted source
 * taps per target pixel is built once: a box average when shrinking, Catmull-Rom interpolation
 * otherwise, with indices beyond the border wrapped or clamped. resample applies the column taps
 * along x into an intermediate of target width and source height, then the row taps along y.
 */
#include "height_field.h"

#include <algorithm>
#include <cmath>

namespace {

// One target pixel's share of source pixels along an axis.
struct Tap {
    int index;
    float weight;
};

int sourceIndex(int index, int size, EdgeMode edges) {
    if (edges == EdgeMode::clamp) {
        return std::clamp(index, 0, size - 1);
    }
    // C++ remainder keeps the dividend's sign (-1 % 5 is -1), so adding size brings it to 4.
    const int wrapped = index % size;
    return wrapped < 0 ? wrapped + size : wrapped;
}

// Exact overlap of [start, end) with every source pixel it touches.
std::vector<Tap> boxTaps(double start, double end, int size, EdgeMode edges) {
    std::vector<Tap> taps;
    const double span = end - start;
    // Weights are overlap divided by span, so they sum to 1: start 1.5, end 3.5 gives pixels 1, 2,
    // 3 with 0.25, 0.5, 0.25.
    for (int pixel = static_cast<int>(std::floor(start)); pixel < end; ++pixel) {
        const double overlap = std::min(end, pixel + 1.0) - std::max(start, double(pixel));
        if (overlap > 0.0) {
            taps.push_back({sourceIndex(pixel, size, edges), static_cast<float>(overlap / span)});
        }
    }
    return taps;
}

std::vector<Tap> cubicTaps(double centre, int size, EdgeMode edges) {
    // Pixel centres sit at half-integers; interpolate between the two around `centre`.
    const double position = centre - 0.5;
    const int base = static_cast<int>(std::floor(position));
    // At t = 0 the weights are {0, 1, 0, 0}, so a target centred on a source pixel centre copies
    // it exactly.
    const float t = static_cast<float>(position - base);
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float weights[4] = {0.5f * (-t3 + 2.0f * t2 - t), 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f),
                              0.5f * (-3.0f * t3 + 4.0f * t2 + t), 0.5f * (t3 - t2)};
    std::vector<Tap> taps;
    for (int k = 0; k < 4; ++k) {
        taps.push_back({sourceIndex(base - 1 + k, size, edges), weights[k]});
    }
    return taps;
}

std::vector<std::vector<Tap>> axisTaps(int sourceSize, int targetSize, float offset,
                                       EdgeMode edges) {
    // A step of exactly 1 goes to the cubic branch; with zero offset each centre lands on a source
    // centre, giving a plain copy.
    const double step = double(sourceSize) / targetSize;
    std::vector<std::vector<Tap>> taps(targetSize);
    for (int i = 0; i < targetSize; ++i) {
        const double start = i * step + offset;
        taps[i] = step > 1.0 ? boxTaps(start, start + step, sourceSize, edges)
                             : cubicTaps(start + 0.5 * step, sourceSize, edges);
    }
    return taps;
}

} // namespace

HeightField makeHeightField(int width, int height) {
    // Widened before multiplying so large sizes do not overflow int.
    return {width, height, std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f)};
}

HeightField resample(const HeightField &source, int width, int height, float offsetX, float offsetY,
                     EdgeMode edges) {
    const auto columnTaps = axisTaps(source.width, width, offsetX, edges);
    const auto rowTaps = axisTaps(source.height, height, offsetY, edges);
    // Separable: first along x into an intermediate of target width, then along y.
    HeightField across = makeHeightField(width, source.height);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (const Tap &tap : columnTaps[x]) {
                sum += tap.weight * source.at(tap.index, y);
            }
            across.at(x, y) = sum;
        }
    }
    // Starts at zero because the row pass accumulates with +=.
    HeightField result = makeHeightField(width, height);
    for (int y = 0; y < height; ++y) {
        // Taps are outermost so each one walks a whole row of the intermediate.
        for (const Tap &tap : rowTaps[y]) {
            for (int x = 0; x < width; ++x) {
                result.at(x, y) += tap.weight * across.at(x, tap.index);
            }
        }
    }
    return result;
}

HeightScale byteScaleOf(const HeightField &field) {
    const auto [lowest, highest] = std::minmax_element(field.samples.begin(), field.samples.end());
    const float range = *highest - *lowest;
    // A flat field gets factor 0, mapping every sample to byte 0 instead of dividing by zero.
    return {*lowest, range > 0.0f ? 255.0f / range : 0.0f};
}

std::vector<std::uint8_t> toBytes(const HeightField &field, const HeightScale &scale) {
    std::vector<std::uint8_t> bytes(field.samples.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const float value = std::round(scale.toByteUnits(field.samples[i]));
        // Clamped before the cast, since converting an out-of-range float to uint8 is undefined;
        // values beyond the scale saturate.
        bytes[i] = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
    }
    return bytes;
}
