/* zv_traverser.h compiles as C, and its functions link from a C program. */
#include <stdlib.h>
#include <string.h>

#include "zorvik/zv_traverser.h"

static int releasesARecord(void) {
    zvnodeinfo_t* info = calloc(1, sizeof *info);
    if (info == NULL) return 0;
    info->name = malloc(2);
    info->nchildren = 1;
    info->children = calloc(1, sizeof *info->children);
    if (info->name == NULL || info->children == NULL) return 0;
    strcpy(info->name, "x");
    free_contentsof(info);
    int ok = info->name == NULL && info->children == NULL && info->nchildren == 0;
    free_nodeinfo(info);
    return ok && sizeof(zvnodeinfo_t) == (sizeof(void*) == 8 ? 60u : 32u);
}

int main(void) { return releasesARecord() ? 0 : 1; }
