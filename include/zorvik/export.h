/* Marks the names that libzorvik.so exports; everything else stays hidden. */
#ifndef ZORVIK_EXPORT_H
#define ZORVIK_EXPORT_H

#define ZORVIK_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define ZORVIK_C_BEGIN extern "C" {
#define ZORVIK_C_END }
#else
#define ZORVIK_C_BEGIN
#define ZORVIK_C_END
#endif

#endif
