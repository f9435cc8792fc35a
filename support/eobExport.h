/* Visibility, linkage and complex-number glue shared by every public header.
 * The public headers compile as C11 and as C++20; a complex double is
 * `double _Complex` in C and `std::complex<double>` in C++ (same layout). */
#ifndef EOBWAVE_EXPORT_H
#define EOBWAVE_EXPORT_H

#if defined(__GNUC__)
#define EOB_EXPORT __attribute__((visibility("default")))
#else
#define EOB_EXPORT
#endif

#ifdef __cplusplus
#include <complex>
typedef std::complex<double> COMPLEX16;
#define EOB_BEGIN_DECLS extern "C" {
#define EOB_END_DECLS }
#else
#include <complex.h>
typedef double _Complex COMPLEX16;
#define EOB_BEGIN_DECLS
#define EOB_END_DECLS
#endif

#include <stddef.h>
#include <stdint.h>

typedef double REAL8;
typedef int32_t INT4;
typedef uint32_t UINT4;

#endif
