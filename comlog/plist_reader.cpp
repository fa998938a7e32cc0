/*
 * Chooses the parser by the first eight bytes; shorter content cannot match and is read as XML.
 */
#include "comlog/plist_reader.h"

namespace comlog {

std::unique_ptr<PlistObject> parsePropertyList(const std::string& content) {
    static const char kBinaryMagic[] = "bplist00";
    if (content.compare(0, sizeof kBinaryMagic - 1, kBinaryMagic) == 0) {
        return parseBinaryPropertyList(content);
    }
    return parseXmlPropertyList(content);
}

}  // namespace comlog
