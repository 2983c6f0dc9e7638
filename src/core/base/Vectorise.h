// Function attributes for the loops the compiler vectorises: where the toolchain can pick a
// function version at load time (x86-64 ELF), an AVX2 version is built beside the baseline one,
// so one binary runs everywhere and uses wide registers where the processor has them.
#pragma once

/// Plain lane loops of the filters (GCC only: its clones of them are the ones measured).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define QV_LANES __attribute__((target_clones("avx2", "default")))
#else
#define QV_LANES
#endif

/// Per-pixel loops of the effects, which GCC vectorises only at -O3.
#if defined(__x86_64__) && defined(__ELF__) && defined(__clang__)
#define QV_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#elif defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define QV_PIXEL_LOOP __attribute__((target_clones("avx2", "default"), optimize("O3")))
#elif defined(__GNUC__) && !defined(__clang__)
#define QV_PIXEL_LOOP __attribute__((optimize("O3")))
#else
#define QV_PIXEL_LOOP
#endif

/// Hand-written AVX2 code paths (intrinsics), chosen at run time through core/simd/Isa.h. Clang
/// compiles them too, so its static analysis and the fuzz targets see the code the program runs.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define QV_AVX2_PATHS 1
/// A function compiled for AVX2 beside the baseline code: called only where core/simd/Isa.h finds
/// the processor has it.
#define QV_AVX2 __attribute__((target("avx2")))
/// The same for the AVX-512 subsets UseAvx512() asks for.
#define QV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni")))
#endif
