/* zorvik.h compiles as C and its plain functions link from a C program. */
#include <stdlib.h>
#include <string.h>

#include "zorvik/zorvik.h"

static const char kContainer[] = "<cmd><a/></cmd>\nAPP";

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

int main(void) {
    unsigned int code = 99;
    if (findApplicationData((const unsigned char*)kContainer, 19) != 15) return 1;
    if (!probesTheRoot()) return 2;
    if (!splitsTheContainer()) return 3;
    DeleteDoc(CreateDocByBin(NULL, 0, 1, &code));
    return code == 2 ? 0 : 4;
}
