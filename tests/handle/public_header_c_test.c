/* zorvik.h compiles as C and its plain functions link from a C program. */
#include <stdlib.h>
#include <string.h>

#include "zorvik/zorvik.h"

/* 15 bytes of XML and 4 bytes of application data, the first of which is the newline. The checks
   below rely on these sizes; the literal's closing NUL is not part of the container. */
static const char kContainer[] = "<cmd><a/></cmd>\nAPP";

/* Both buffers come from the library and are released here with free. The XML is compared as a C
   string, so it must end in a NUL, while the application data is compared by its size. Starting at
   NULL lets both free calls run after a failed split too. */
static int splitsTheContainer(void) {
    const unsigned char* bytes = (const unsigned char*)kContainer;
    const unsigned long size = (unsigned long)strlen(kContainer);
    char* xml = NULL;
    unsigned long xmlSize = 0;
    unsigned char* appData = NULL;
    unsigned long appDataSize = 0;
    int ok = DivideXMLandAppData(bytes, size, &xml, &xmlSize, &appData, &appDataSize) == 0 &&
             xmlSize == 15 && strcmp(xml, "<cmd><a/></cmd>") == 0 && appDataSize == 4 &&
             memcmp(appData, "\nAPP", 4) == 0;
    free(xml);
    free(appData);
    return ok;
}

static int probesTheRoot(void) {
    bool closed = false;
    unsigned long line = 0;
    unsigned long column = 0;
    return XMLParseExec((const unsigned char*)kContainer, (unsigned long)strlen(kContainer),
                        &closed, &line, &column) == 0 &&
           closed && line == 1 && column != 0;
}

/* A walk, an edit and a two-call query through element handles. */
static int walksEditsAndQueries(void) {
    unsigned int code = 99;
    void* doc = CreateDocByBin((const unsigned char*)kContainer, (unsigned long)strlen(kContainer),
                               1, &code);
    void* root = GetDocumentElement(doc, &code);
    void* a = GetFirstChild(root, &code);
    char name[4] = "";
    /* The result is the length of the name without its terminator. */
    int ok =
        a != NULL && GetElementName(a, name, sizeof name, &code) == 1 && strcmp(name, "a") == 0;
    void* item = CreateElementWithValue(root, "item", "v", NULL, 1, &code);
    ok = ok && item != NULL && SetAttribute(item, "id", "x1") == 0;
    unsigned long n = 0;
    /* The first call passes no array and only learns the number, the second stores the handle. */
    ok = ok && SelectNodes(doc, "//item[@id='x1']", NULL, 0, &n) == 0 && n == 1;
    void* found[1] = {NULL};
    ok = ok && SelectNodes(doc, "//item[@id='x1']", found, 1, &n) == 0 && n == 1;
    char value[2] = "";
    ok = ok && GetElementValue(found[0], value, sizeof value, &code) == 1 && value[0] == 'v';
    /* found[0] and item are two handles of the same node, and each needs its own DeleteNode. */
    DeleteNode(found[0]);
    DeleteNode(item);
    DeleteNode(a);
    DeleteNode(root);
    DeleteDoc(doc);
    return ok;
}

/* The named codes are the numbers callers have always compared with, and the
 * calls give them. */
static int codesKeepTheirValues(void) {
    unsigned int code = 99;
    unsigned long n = 0;
    int ok = ZORVIK_OK == 0 && ZORVIK_FAILED == 1 && ZORVIK_BAD_PARAMETER == 2 &&
             ZORVIK_BUFFER_TOO_SMALL == 3 && ZORVIK_NO_MATCH == 4 && ZORVIK_ROOT_NOT_CLOSED == 6 &&
             ZORVIK_KIND_XML_TEXT == 0 && ZORVIK_KIND_CONTAINER == 1;
    /* All 8 bytes are read, but neither element closes. No document is made, so there is none to
       delete. */
    void* open = CreateDocByBin((const unsigned char*)"<cmd><a>", 8, ZORVIK_KIND_CONTAINER, &code);
    ok = ok && open == NULL && code == ZORVIK_ROOT_NOT_CLOSED;
    void* doc = CreateDocByBin((const unsigned char*)"<r/>", 4, ZORVIK_KIND_XML_TEXT, &code);
    ok = ok && doc != NULL && code == ZORVIK_OK;
    ok = ok && SelectNodes(doc, "//none", NULL, 0, &n) == ZORVIK_NO_MATCH;
    DeleteDoc(doc);
    return ok;
}

/* The exit status tells which step failed: 1 to 3, 5 and 6 for the checks in their order, 4 for
   the null-data call at the end. */
int main(void) {
    unsigned int code = 99;
    /* The result is the offset of the first byte behind the root's end tag, 15 of the 19 bytes. */
    if (findApplicationData((const unsigned char*)kContainer, 19) != 15) return 1;
    if (!probesTheRoot()) return 2;
    if (!splitsTheContainer()) return 3;
    if (!walksEditsAndQueries()) return 5;
    if (!codesKeepTheirValues()) return 6;
    DeleteDoc(CreateDocByBin(NULL, 0, ZORVIK_KIND_CONTAINER, &code));
    return code == ZORVIK_BAD_PARAMETER ? 0 : 4;
}
