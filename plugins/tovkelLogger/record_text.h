// The text of one log record: fields joined by the field separator and ended
// by the record separator, each text field escaped so that it never holds a
// separator, a line break or another control byte.
#ifndef TOVKEL_RECORD_TEXT_H
#define TOVKEL_RECORD_TEXT_H

#include <string>

namespace tovkel {

struct RecordFields {
    const char* appId;  // empty when not set
    char level;
    unsigned int code;
    const char* srcFile;
    unsigned int line;
    const char* component;
    const char* subComponent;  // appended to the component as "/sub" when not empty
    const char* message;
};

struct Separators {
    std::string field;   // a tab when the record leaves it empty
    std::string record;  // a newline when the record leaves it empty
};

struct TimeStamp {
    char text[32];  // empty when the clock cannot be read as local time
};

// The current local time as "YYYY-MM-DD HH:MM:SS.mmm".
TimeStamp localTimeStamp();

// time [AppId] level code file line component message, then the record separator.
std::string formatRecord(const char* timeStamp, const RecordFields& fields,
                         const Separators& separators);

}  // namespace tovkel

#endif
