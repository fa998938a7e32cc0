// The classic dump: offset, 16 bytes in hex, the same bytes as text.
#ifndef ZORVIK_TOOL_HEX_DUMP_H
#define ZORVIK_TOOL_HEX_DUMP_H

#include <cstddef>
#include <string>

// "00000000  3c 63 6d 64 3e 0a 01 02  03 04 05 06 07 08 09 0a  |<cmd>...........|\n"
std::string hexDump(const unsigned char* data, size_t size);

#endif
