/* A small host program: builds a command document from a container, reads it
 * back with its application data, and saves it; then walks a document with the
 * traverser's cursors, reads a subtree into a record, adds one and serializes.
 * Written in C to show that the plain interface needs nothing from C++. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zorvik/zorvik.h"
#include "zorvik/zv_traverser.h"

/* Returns 1 so that a caller can report and leave with one return statement. */
static int fail(const char* what, unsigned int code) {
    fprintf(stderr, "zorvik_demo: %s failed with code %u\n", what, code);
    return 1;
}

/* The traverser: the document owns every cursor, record and buffer it hands
 * out, until zvCloseDoc. */
static int traverse(void) {
    static const char container[] =
        "<cmd><job id=\"1\" mode=\"fast\"><tray>A3</tray></job>"
        "<job id=\"2\"><tray>A5</tray><note>keep</note></job></cmd>APP";
    CZvDocument* doc = NULL;
    CZvTraverser* root = NULL;
    /* The size leaves out the literal's closing NUL, which would otherwise count as one more byte
       of application data behind "APP". */
    unsigned int code =
        zvCreateDoc(&doc, &root, NULL, (const unsigned char*)container, sizeof container - 1, NULL);
    if (code != 0) return fail("zvCreateDoc", code);

    for (CZvTraverser* job = zvGetChild(root, "job"); job != NULL; job = zvListGetNext(job)) {
        const zvnodeinfo_t* info = NULL;
        if (zvReadNode(job, &info) != 0) {
            /* The error code is fetched before the document is closed, because it is read through
               the document. */
            code = zvGetLastError(doc);
            zvCloseDoc(doc);
            return fail("zvReadNode", code);
        }
        /* attrs[0] is read only when there is an attribute; otherwise "-" and an empty value are
           printed. */
        printf("read <%s> with %lu attributes and %lu children, first attribute %s=\"%s\"\n",
               info->name, (unsigned long)info->nattrs, (unsigned long)info->nchildren,
               info->nattrs ? info->attrs[0].name : "-", info->nattrs ? info->attrs[0].value : "");
    }

    zvattr_t attr = {"copies", "2"};
    /* Zeroing the records leaves the unset counts at 0 and the unset pointers NULL. Together they
       describe a job with copies="2" and one tray child of value A4. They are linked by plain
       pointers to locals, so attr and tray must live until the zvModifyNode call is done. */
    zvnodeinfo_t tray = {0};
    tray.name = "tray";
    tray.value = "A4";
    zvnodeinfo_t job = {0};
    job.name = "job";
    job.nattrs = 1;
    job.attrs = &attr;
    job.nchildren = 1;
    job.children = &tray;
    CZvTraverser* added = zvModifyNode(root, &job, ZV_OP_ADD_CHILD);
    if (added == NULL) {
        code = zvGetLastError(doc);
        zvCloseDoc(doc);
        return fail("zvModifyNode", code);
    }
    printf("added a job: the root now has %lu job children\n",
           zvListGetCount(zvGetChild(root, "job")));

    const unsigned char* out = NULL;
    unsigned long outSize = 0;
    code = zvSerializeDoc(doc, NULL, &out, &outSize, ZV_SER_XML | ZV_SER_BUFFER);
    if (code == 0)
        printf("serialized, %lu bytes:\n%.*s\n", outSize, (int)outSize, (const char*)out);
    /* Closed only after the print above, since the serialized buffer goes away with the document.
       The code was saved before, so it can still be reported. */
    zvCloseDoc(doc);
    return code == 0 ? 0 : fail("zvSerializeDoc", code);
}

int main(void) {
    /* Behind "</cmd>" stand two raw bytes and "payload", 9 bytes of application data. The sizeof
       below again leaves out the closing NUL. */
    static const char container[] =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<cmd name=\"print\"><copies>2</copies><![CDATA[a < b]]></cmd>"
        "\x01\x02payload";
    unsigned int code = 0;

    void* doc = CreateDocByBin((const unsigned char*)container, sizeof container - 1, 1, &code);
    if (doc == NULL) return fail("CreateDocByBin", code);

    unsigned long appSize = GetAppData(doc, NULL, 0, &code);
    printf("application data: %lu bytes\n", appSize);

    /* Called without a buffer to learn the size, then again to fill the allocated one. */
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
    /* The application data lies at the end, so size - appSize is the length of the XML part. The
       precision in %.*s stops the print there, as the buffer is not a NUL-terminated string. */
    printf("container written again: %lu bytes, XML part:\n%.*s\n", size, (int)(size - appSize),
           (const char*)bytes);
    free(bytes);

    /* A second document, independent of the first, so from here on both need freeing on the way
       out. */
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
    /* The traverser part runs only when the save succeeded; both documents are already freed by
       then. */
    if (code != 0) return 1;
    return traverse();
}
