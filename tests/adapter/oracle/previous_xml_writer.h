// The serializer as it was before its write-time options: the oracle of the
// comparison test, nowhere else in use.
#ifndef ZORVIK_TESTS_ADAPTER_PREVIOUS_XML_WRITER_H
#define ZORVIK_TESTS_ADAPTER_PREVIOUS_XML_WRITER_H

#include <string>

#include "engine/node.h"

namespace previous {

// The engine writer's bytes for the platform's option bits.
bool writerBytes(const zorvik::engine::Document& document, unsigned long options,
                 std::string& out) noexcept;
// The bytes the document wrapper handed out: the writer's with options
// 0x60000, ` standalone="no"` removed from the declaration.
bool adapterBytes(const zorvik::engine::Document& document, std::string& out) noexcept;

}  // namespace previous

#endif
