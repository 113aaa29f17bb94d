#pragma once
// Whether the fast scans of this build read sixteen bytes at a time with
// SSE2 (VERDALO_SSE2_SCANS 1, <emmintrin.h> included) or a byte at a time
// (0): the build option VERDALO_SSE2=OFF leaves SSE2 out.
#if defined(__SSE2__) && !defined(VERDALO_NO_SSE2)
#define VERDALO_SSE2_SCANS 1
#include <emmintrin.h>
#else
#define VERDALO_SSE2_SCANS 0
#endif
