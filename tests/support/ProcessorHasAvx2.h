#pragma once

// Whether this processor runs AVX2: asked of the processor itself, not of the code
// that picks kernels by it, so tests and benchmarks know which kernels really ran.
inline bool ProcessorHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
