// Helpers the document functions share with the container split.
#ifndef ZORVIK_CONTAINER_H
#define ZORVIK_CONTAINER_H

namespace zorvik {

namespace adapter {
class ProbedDocument;
}

// DivideXMLandAppData on arguments already checked; with probedDocument,
// the probe also builds the document of the XML part where it can, and where
// that document fits the XML part no copy of it is made (*pXMLdata null).
unsigned int divideContainer(const unsigned char* pData, unsigned long size, char** pXMLdata,
                             unsigned long* pXMLdataSize, unsigned char** pAppData,
                             unsigned long* pAppDataSize, adapter::ProbedDocument* probedDocument);

// A new NUL-terminated copy of size bytes (free it with free), or null when
// it cannot be allocated.
char* copyAsText(const unsigned char* bytes, unsigned long size);

}  // namespace zorvik

#endif
