#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// The inner loops of the tent resampling, fastest first. Every kernel gives the same
// pixels; a faster one only orders the work differently. A stretch runs the kernel it
// is allowed or, where the processor or the weights do not suit it, the next plainer
// one: without AVX2 (another processor, WebAssembly) Plain16 is what runs.
enum class TStretchKernel : uint8_t {
    Avx2Runs, // AVX2, each output pixel's taps one contiguous run (pmaddwd)
    Avx2Flat, // AVX2, one gather per tap
    Plain16,  // portable C++, 16-bit vertical sums
    Plain32,  // portable C++, 32-bit sums: the formulas as they are written
};

inline constexpr TStretchKernel AllStretchKernels[] = {TStretchKernel::Avx2Runs, TStretchKernel::Avx2Flat,
                                                       TStretchKernel::Plain16, TStretchKernel::Plain32};

inline constexpr std::string_view StretchKernelName(TStretchKernel k)
{
    switch (k) {
    case TStretchKernel::Avx2Runs:
        return "avx2-runs";
    case TStretchKernel::Avx2Flat:
        return "avx2-flat";
    case TStretchKernel::Plain16:
        return "plain16";
    case TStretchKernel::Plain32:
        return "plain32";
    }
    return "?";
}

// The kernel a setting of QUILLANE_SIMD names: a kernel's name, "on" (the fastest) or
// "off" (the portable kernel that runs without AVX2). Nothing for anything else.
inline std::optional<TStretchKernel> ParseStretchKernel(std::string_view text)
{
    if (text == "on")
        return TStretchKernel::Avx2Runs;
    if (text == "off")
        return TStretchKernel::Plain16;
    for (TStretchKernel k : AllStretchKernels)
        if (text == StretchKernelName(k))
            return k;
    return std::nullopt;
}
