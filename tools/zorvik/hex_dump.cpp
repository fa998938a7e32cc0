/*
 * Formats a byte buffer as dump rows of up to 16 bytes; empty input gives an empty string, since
 * the row loop never runs.
 */
#include "hex_dump.h"

#include <cstdio>

std::string hexDump(const unsigned char* data, size_t size) {
    std::string out;
    char cell[32];
    for (size_t line = 0; line < size; line += 16) {
        std::snprintf(cell, sizeof cell, "%08zx ", line);
        out += cell;
        for (size_t i = 0; i < 16; ++i) {
            if (i == 8) out += ' ';
            if (line + i < size) {
                std::snprintf(cell, sizeof cell, " %02x", data[line + i]);
                out += cell;
            } else {
                // Three blanks match the width of one hex cell, so a short last row, say 4 bytes
                // of 20, keeps its text column aligned.
                out += "   ";
            }
        }
        out += "  |";
        for (size_t i = 0; i < 16 && line + i < size; ++i) {
            const unsigned char byte = data[line + i];
            out += byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.';
        }
        out += "|\n";
    }
    return out;
}
