/**
 * \file zorvik/export.h
 * \brief Marks the names that libzorvik.so exports; everything else stays hidden.
 */
#ifndef ZORVIK_EXPORT_H
#define ZORVIK_EXPORT_H

/** Exports a declaration from libzorvik.so. */
#define ZORVIK_EXPORT __attribute__((visibility("default")))

/** \def ZORVIK_C_BEGIN
 * Opens C linkage for the declarations that follow (in C++). */
/** \def ZORVIK_C_END
 * Closes what ZORVIK_C_BEGIN opened. */
#ifdef __cplusplus
#define ZORVIK_C_BEGIN extern "C" {
#define ZORVIK_C_END }
#else
#define ZORVIK_C_BEGIN
#define ZORVIK_C_END
#endif

#endif
