// The benchmark library: Google Benchmark on Linux; on Windows, where no
// build of it is at hand, the small harness of small_harness.h, which offers
// the part of its interface the cases use and writes the same JSON report.
#pragma once

#if defined(_WIN32)
#include "small_harness.h"
#else
#include <benchmark/benchmark.h>
#endif
