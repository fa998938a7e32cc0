// Small helpers of the traverser tests: documents from text, their serialized
// text, names and values of cursors, records built by hand.
#ifndef ZORVIK_TESTS_TRAVERSER_SUPPORT_H
#define ZORVIK_TESTS_TRAVERSER_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_capture.h"
#include "zorvik/zv_traverser.h"
#include "zorvik/zv_traverser.hpp"

namespace traverser_test {

// A document parsed from a container (XML text with root cmd, then
// application data); its root cursor in *root.
inline CZvDocument* open(const std::string& container, CZvTraverser** root) {
    CZvDocument* doc = nullptr;
    *root = nullptr;
    const unsigned int rc =
        zvCreateDoc(&doc, root, nullptr, reinterpret_cast<const unsigned char*>(container.data()),
                    container.size(), nullptr);
    EXPECT_EQ(rc, 0u) << container;
    return doc;
}

// The XML text followed by the application data, as the document holds it now.
inline std::string serialized(CZvDocument* doc) {
    const unsigned char* buffer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(zvSerializeDoc(doc, nullptr, &buffer, &size, ZV_SER_XML | ZV_SER_BUFFER), 0u);
    return buffer != nullptr ? std::string(reinterpret_cast<const char*>(buffer), size)
                             : std::string();
}

inline std::string nameOf(CZvTraverser* cursor) {
    std::string name = "<none>";
    if (cursor != nullptr) {
        EXPECT_EQ(cursor->getName(&name), 0u);
    }
    return name;
}

inline std::string valueOf(CZvTraverser* cursor) {
    std::string value = "<none>";
    if (cursor != nullptr) {
        EXPECT_EQ(cursor->getValue(&value), 0u);
    }
    return value;
}

// The names along a cursor list, from the given cursor on.
inline std::vector<std::string> listNames(CZvTraverser* first) {
    std::vector<std::string> names;
    for (CZvTraverser* c = first; c != nullptr; c = zvListGetNext(c)) names.push_back(nameOf(c));
    return names;
}

// A caller-built record, released with free_nodeinfo by its owner.
struct Record {
    zvnodeinfo_t* info;

    explicit Record(const char* name, const char* value = nullptr) {
        info = static_cast<zvnodeinfo_t*>(std::calloc(1, sizeof(zvnodeinfo_t)));
        info->name = name ? strdup(name) : nullptr;
        info->value = value ? strdup(value) : nullptr;
    }
    ~Record() { free_nodeinfo(info); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    Record& attr(const char* name, const char* value) {
        info->attrs = static_cast<zvattr_t*>(
            std::realloc(info->attrs, (info->nattrs + 1) * sizeof(zvattr_t)));
        info->attrs[info->nattrs].name = name ? strdup(name) : nullptr;
        info->attrs[info->nattrs].value = value ? strdup(value) : nullptr;
        ++info->nattrs;
        return *this;
    }
    // A child record appended to the children array, returned for filling.
    zvnodeinfo_t* child(const char* name, const char* value = nullptr) {
        return appendChild(info, name, value);
    }
    static zvnodeinfo_t* appendChild(zvnodeinfo_t* parent, const char* name, const char* value) {
        parent->children = static_cast<zvnodeinfo_t*>(
            std::realloc(parent->children, (parent->nchildren + 1) * sizeof(zvnodeinfo_t)));
        zvnodeinfo_t* c = &parent->children[parent->nchildren++];
        std::memset(c, 0, sizeof *c);
        c->name = name ? strdup(name) : nullptr;
        c->value = value ? strdup(value) : nullptr;
        return c;
    }
    static void addAttr(zvnodeinfo_t* node, const char* name, const char* value) {
        node->attrs = static_cast<zvattr_t*>(
            std::realloc(node->attrs, (node->nattrs + 1) * sizeof(zvattr_t)));
        node->attrs[node->nattrs].name = name ? strdup(name) : nullptr;
        node->attrs[node->nattrs].value = value ? strdup(value) : nullptr;
        ++node->nattrs;
    }
};

// The same names, values, CDATA flags, pairs and children at every level;
// where they differ, *diff names the place.
inline bool sameRecord(const zvnodeinfo_t* a, const zvnodeinfo_t* b, std::string* diff,
                       const std::string& path = "") {
    auto text = [](const char* t) { return std::string(t != nullptr ? t : "<null>"); };
    const std::string here = path + "/" + text(a->name);
    if (text(a->name) != text(b->name) || text(a->value) != text(b->value) ||
        a->cdata != b->cdata || a->nattrs != b->nattrs || a->nchildren != b->nchildren) {
        *diff = here + " differs from " + text(b->name);
        return false;
    }
    for (unsigned long i = 0; i < a->nattrs; ++i) {
        if (text(a->attrs[i].name) != text(b->attrs[i].name) ||
            text(a->attrs[i].value) != text(b->attrs[i].value)) {
            *diff = here + " @" + text(a->attrs[i].name) + "=" + text(a->attrs[i].value) +
                    " differs from @" + text(b->attrs[i].name) + "=" + text(b->attrs[i].value);
            return false;
        }
    }
    for (unsigned long i = 0; i < a->nchildren; ++i)
        if (!sameRecord(&a->children[i], &b->children[i], diff, here)) return false;
    return true;
}

// True when one record of the capture has this level and message, and names
// its call site (a source file and a line).
inline bool logged(const std::vector<LogRecord>& records, char level, const std::string& message) {
    for (const LogRecord& r : records) {
        if (r.level == level && r.message == message && !r.file.empty() && r.line > 0) return true;
    }
    return false;
}

inline bool loggedContaining(const std::vector<LogRecord>& records, const std::string& part) {
    for (const LogRecord& r : records)
        if (r.message.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace traverser_test

#endif
