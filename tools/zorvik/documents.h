// Documents in and out of the library, with the tool's error lines.
#ifndef ZORVIK_TOOL_DOCUMENTS_H
#define ZORVIK_TOOL_DOCUMENTS_H

#include <string>

#include "byte_io.h"
#include "handles.h"
#include "tool.h"

// How the bytes of an input are read.
enum class InputForm {
    kContainer,  // XML text up to the first "</cmd>", application data behind it
    kXmlText,    // XML text only
};

// Reads a file (or standard input for "-") and loads it; null after the
// error line has been printed.
DocumentPtr loadDocument(Tool& tool, const std::string& name, InputForm form);
// An XML file (or standard input for "-") read by the library's file
// loader, in the encoding it declares.
DocumentPtr loadXmlFile(Tool& tool, const std::string& name);
// Loads bytes already read; name is used in the error line.
DocumentPtr loadBytes(Tool& tool, const std::string& name, const Bytes& bytes, InputForm form);

// The container (XML text and application data), the XML text alone, or
// the application data; false after the error line has been printed.
bool containerBytes(Tool& tool, const std::string& name, void* document, Bytes& out);
bool xmlText(Tool& tool, const std::string& name, void* document, std::string& out);
bool applicationData(Tool& tool, const std::string& name, void* document, Bytes& out);

// Writes the document back as a container: to output, or over the file it
// came from when output is empty; standard output for "-".
int writeContainer(Tool& tool, const std::string& input, const std::string& output, void* document);

#endif
