// Reading property lists: XML ("plist" documents) and binary ("bplist00").
#ifndef ZORVIK_COMLOG_PLIST_READER_H
#define ZORVIK_COMLOG_PLIST_READER_H

#include <memory>
#include <string>

#include "comlog/plist_object.h"

namespace comlog {

// The root value of a property list held in memory, binary when it starts
// with "bplist00", XML otherwise; null when it is malformed.
std::unique_ptr<PlistObject> parsePropertyList(const std::string& content);

// The two forms, for parsePropertyList.
std::unique_ptr<PlistObject> parseXmlPropertyList(const std::string& content);
std::unique_ptr<PlistObject> parseBinaryPropertyList(const std::string& content);

}  // namespace comlog

#endif
