/* zv_traverser.h compiles as C, and its functions link from a C program. */
#include <stdlib.h>
#include <string.h>

#include "zorvik/zv_traverser.h"

/* Returns 1 on success, the reverse of an exit status; main turns it round. */
static int releasesARecord(void) {
    zvnodeinfo_t* info = calloc(1, sizeof *info);
    if (info == NULL) return 0;
    info->name = malloc(2);
    info->nchildren = 1;
    info->children = calloc(1, sizeof *info->children);
    if (info->name == NULL || info->children == NULL) return 0;
    strcpy(info->name, "x");
    free_contentsof(info);
    /* free_contentsof leaves the record itself allocated, so its cleared fields can still be read
       here; free_nodeinfo then releases it. */
    int ok = info->name == NULL && info->children == NULL && info->nchildren == 0;
    free_nodeinfo(info);
    return ok && sizeof(zvnodeinfo_t) == (sizeof(void*) == 8 ? 60u : 32u);
}

static int walksAndEdits(void) {
    static const char container[] = "<cmd><a k=\"v\"/><a/></cmd>APP";
    CZvDocument* doc = NULL;
    CZvTraverser* root = NULL;
    /* The length leaves out the literal's terminating NUL, which would otherwise count as part of
       the application data after the root element. */
    if (zvCreateDoc(&doc, &root, NULL, (const unsigned char*)container, sizeof container - 1,
                    NULL) != 0)
        return 0;
    CZvTraverser* first = zvGetChild(root, "a");
    const zvnodeinfo_t* info = NULL;
    /* The order of the && chain matters: info is dereferenced only once zvReadNode has returned 0,
       and attrs[0] only once nattrs is 1. */
    int ok = zvListGetCount(first) == 2 && zvReadNode(first, &info) == 0 && info->nattrs == 1 &&
             strcmp(info->attrs[0].value, "v") == 0;
    /* A stack record with a literal name stays with this function, so it is never passed to
       free_contentsof. */
    zvnodeinfo_t added = {0};
    added.name = "b";
    ok = ok && zvModifyNode(root, &added, ZV_OP_ADD_CHILD) != NULL;
    const unsigned char* out = NULL;
    unsigned long size = 0;
    /* The tail "</cmd>APP" is 6 + 3 = 9 bytes; checking size > 9 first keeps out + size - 9 inside
       the buffer. */
    ok = ok && zvSerializeDoc(doc, NULL, &out, &size, ZV_SER_XML | ZV_SER_BUFFER) == 0 &&
         size > 9 && memcmp(out + size - 9, "</cmd>APP", 9) == 0;
    /* A null record must be refused, and the reason is read from the document while it is still
       open. */
    ok = ok && zvModifyNode(root, NULL, 0x1) == NULL && zvGetLastError(doc) == ZV_ERR_PARAM;
    zvCloseDoc(doc);
    return ok;
}

int main(void) { return releasesARecord() && walksAndEdits() ? 0 : 1; }
