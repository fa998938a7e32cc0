// XMLParseExec: the document end probe of the handle API.
#include "common_api.h"
#include "zorvik/zorvik.h"
#include "libZorvik/document_end_probe.h"

unsigned int XMLParseExec(const unsigned char* data, unsigned long size, bool* isExistAppData,
                          unsigned long* finishedLine, unsigned long* finishedColumn) {
    if (data == nullptr || isExistAppData == nullptr || finishedColumn == nullptr ||
        finishedLine == nullptr) {
        ZV_LOG('e', 0,
               "bad parameter. pData[%p] isExistAppData[%p] finishedColumn[%p] finishedLine[%p]",
               static_cast<const void*>(data), static_cast<void*>(isExistAppData),
               static_cast<void*>(finishedColumn), static_cast<void*>(finishedLine));
        return zorvik::kBadParameter;
    }
    return zorvik::adapter::probeDocumentEnd(data, size, isExistAppData, finishedLine,
                                             finishedColumn);
}
