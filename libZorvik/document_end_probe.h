// The document end probe as the handle API runs it: the event parser over the
// bytes, followed by a zorvik_SaxDelegate. No engine type crosses this header.
#ifndef ZORVIK_ADAPTER_DOCUMENT_END_PROBE_H
#define ZORVIK_ADAPTER_DOCUMENT_END_PROBE_H

namespace zorvik {
namespace adapter {

class ProbedDocument;

// The probe on arguments already checked: 0 with the results written, 1 when
// the bytes cannot be parsed at all, 6 when the root element never closes.
// With `alongside`, the probe's parse also builds the document the loader
// would make of the bytes up to the root's end, where it can (see
// ProbedDocument); the results and the records logged are the same.
unsigned int probeDocumentEnd(const unsigned char* data, unsigned long size, bool* isExistAppData,
                              unsigned long* finishedLine, unsigned long* finishedColumn,
                              ProbedDocument* alongside = nullptr) noexcept;

}  // namespace adapter
}  // namespace zorvik

#endif
