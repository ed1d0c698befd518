// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A function built twice, for the processors of the last ten years (256-bit
// vectors, bit counts and bit fields in one instruction each) and for every
// x86-64 processor, the program taking the first where it runs. Both give
// the same numbers, the steps being exact integer and floating-point ones.
// Not under the address sanitizer, which does not follow such functions, and
// only by GCC: clang 14 leaves the member functions among them undefined.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)                                \
    && !defined(__SANITIZE_ADDRESS__)
#define ZELCALC_VECTOR_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ZELCALC_VECTOR_KERNEL
#endif
