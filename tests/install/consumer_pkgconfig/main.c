/* A host program in C, built with pkg-config against an installed libzorvik:
 * reads a container (XML text, then application data), prints the
 * application data, and writes the container again. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zorvik/zorvik.h>

int main(void) {
    static const char container[] = "<cmd><copies>2</copies></cmd>\x01\x02\x03";
    unsigned int code = 0;

    void* doc = CreateDocByBin((const unsigned char*)container, sizeof container - 1,
                               1 /* the bytes carry application data */, &code);
    if (doc == NULL) {
        fprintf(stderr, "CreateDocByBin failed with code %u\n", code);
        return 1;
    }

    unsigned char data[16];
    unsigned long dataSize = GetAppData(doc, data, sizeof data, &code);
    if (code != 0) {
        fprintf(stderr, "GetAppData failed with code %u\n", code);
        DeleteDoc(doc);
        return 1;
    }
    printf("application data: %lu bytes, first %02x\n", dataSize, data[0]);

    /* Two calls: the size first, then a buffer of that size. */
    unsigned long size = GetXMLandAppDataBin(doc, NULL, 0, &code);
    unsigned char* bytes = malloc(size);
    if (bytes == NULL) {
        DeleteDoc(doc);
        return 1;
    }
    GetXMLandAppDataBin(doc, bytes, size, &code);
    if (code == 0) printf("container: %lu bytes, libzorvik %s\n", size, ZORVIK_VERSION_STRING);
    free(bytes);
    DeleteDoc(doc);
    return code == 0 ? 0 : 1;
}
