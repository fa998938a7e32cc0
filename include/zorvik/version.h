/**
 * \file zorvik/version.h
 * \brief The version of libzorvik these headers belong to, for checks at
 * compile time (the build reads its version from here too). Macros only: the
 * module exports no name for it.
 */
#ifndef ZORVIK_VERSION_H
#define ZORVIK_VERSION_H

/** The major version. */
#define ZORVIK_VERSION_MAJOR 0
/** The minor version. */
#define ZORVIK_VERSION_MINOR 1
/** The patch level. */
#define ZORVIK_VERSION_PATCH 0
/** The three as text; the build and the packaging read the version here. */
#define ZORVIK_VERSION_STRING "0.1.0"

/** One number that grows with every release: 0.1.0 is 100, 1.2.3 is 10203. */
#define ZORVIK_VERSION_NUMBER \
    (ZORVIK_VERSION_MAJOR * 10000 + ZORVIK_VERSION_MINOR * 100 + ZORVIK_VERSION_PATCH)

#endif
