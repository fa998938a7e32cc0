/* A small host program: builds a command document from a container, reads it
 * back with its application data, and saves it. Written in C to show that the
 * plain interface needs nothing from C++. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zorvik/zorvik.h"

static int fail(const char* what, unsigned int code) {
    fprintf(stderr, "zorvik_demo: %s failed with code %u\n", what, code);
    return 1;
}

int main(void) {
    static const char container[] =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<cmd name=\"print\"><copies>2</copies><![CDATA[a < b]]></cmd>"
        "\x01\x02payload";
    unsigned int code = 0;

    void* doc = CreateDocByBin((const unsigned char*)container, sizeof container - 1, 1, &code);
    if (doc == NULL) return fail("CreateDocByBin", code);

    unsigned long appSize = GetAppData(doc, NULL, 0, &code);
    printf("application data: %lu bytes\n", appSize);

    unsigned long size = GetXMLandAppDataBin(doc, NULL, 0, &code);
    unsigned char* bytes = malloc(size);
    if (bytes == NULL) {
        DeleteDoc(doc);
        return fail("malloc", 1);
    }
    GetXMLandAppDataBin(doc, bytes, size, &code);
    if (code != 0) {
        free(bytes);
        DeleteDoc(doc);
        return fail("GetXMLandAppDataBin", code);
    }
    printf("container written again: %lu bytes, XML part:\n%.*s\n", size,
           (int)(size - appSize), (const char*)bytes);
    free(bytes);

    void* fresh = CreateNewDoc("cmd", NULL, NULL, &code);
    if (fresh == NULL) {
        DeleteDoc(doc);
        return fail("CreateNewDoc", code);
    }
    const char* path = "zorvik_demo.xml";
    code = Save(fresh, path);
    printf("saved a new document to %s: code %u\n", path, code);

    DeleteDoc(fresh);
    DeleteDoc(doc);
    return code == 0 ? 0 : 1;
}
