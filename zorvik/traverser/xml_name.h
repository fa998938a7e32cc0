// Whether a text is an XML name (the Name production of XML 1.0), so that it
// can stand as one step of an XPath expression and be written back unchanged.
#ifndef ZV_TRAVERSER_XML_NAME_H
#define ZV_TRAVERSER_XML_NAME_H

// False for null, the empty text, text that is not UTF-8, and any character
// outside the Name production. Colons are name characters ("xmlns:p" passes).
bool isXmlName(const char* text);

#endif
