// Each of Highway's targets asks for a set of instruction-set extensions, as its target
// attribute names them: SSSE3; SSE4 with SSE4.2, CLMUL and AES; AVX2 with BMI2, FMA and F16C.
// GCC's and Clang's CPU checks also look at whether the system saves the AVX registers. A 64-bit
// ARM processor always has NEON; a 32-bit one may not.

#include "processor.h"

#include <hwy/base.h>
#include <hwy/detect_targets.h>

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Highway's debug assertions (on in unoptimised and sanitizer builds) report through hwy::Abort,
// which its run-time library defines; that library is not linked (see rasterizer_vector.cpp), so
// the renderer defines it.
namespace hwy {
void Abort(const char *file, int line, const char *format, ...)
{
    std::fprintf(stderr, "Highway assertion at %s:%d: ", file, line);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::abort();
}
} // namespace hwy

bool processorRuns(qint64 target)
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    switch (target) {
    case HWY_SSSE3:
        return __builtin_cpu_supports("ssse3");
    case HWY_SSE4:
        return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul") &&
               __builtin_cpu_supports("aes") && processorRuns(HWY_SSSE3);
    case HWY_AVX2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c") &&
               processorRuns(HWY_SSE4);
    default:
        return false;
    }
#elif defined(__aarch64__)
    return target == HWY_NEON;
#elif defined(__arm__) && defined(__linux__)
    // On 32-bit ARM the kernel tells; Highway's NEON target there also asks for VFPv4.
    const unsigned long capabilities = getauxval(AT_HWCAP);
    return target == HWY_NEON && (capabilities & HWCAP_NEON) && (capabilities & HWCAP_VFPv4);
#else
    Q_UNUSED(target);
    return false;
#endif
}
