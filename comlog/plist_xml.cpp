// XML property lists through libxml2: no network, no DTD or external entity
// is ever loaded, and no entity declared in the document is expanded.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "comlog/plist_budget.h"
#include "comlog/plist_reader.h"
#include "xml_setup/libxml2_setup.h"
#include "zorvik/plinth.hpp"

namespace comlog {
namespace {

using ObjectPtr = std::unique_ptr<PlistObject>;

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// Compares the element's name exactly, case included.
bool named(const xmlNode* node, const char* name) {
    return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Returns node itself when it is already an element, so a caller that wants to advance passes
// node->next. Text and comments between elements are skipped.
const xmlNode* nextElement(const xmlNode* node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->next;
    return node;
}

// The content is a copy that libxml2 allocates, so it is freed here once the string holds it.
std::string contentOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr) return std::string();
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

// The signed reading comes first; only text it refuses is tried as unsigned. A value such as
// 18446744073709551615 is then kept as the same 64 bits, -1 in integer, and integerIsUnsigned
// tells the reader to cast it back.
bool parseInteger(const std::string& text, PlistObject& object) {
    if (plinth::string10_to_int64(text.c_str(), &object.integer)) return true;
    unsigned long long big = 0;
    if (!plinth::string10_to_uint64(text.c_str(), &big)) return false;
    object.integer = static_cast<long long>(big);
    object.integerIsUnsigned = true;
    return true;
}

bool parseReal(const std::string& text, double* out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so a value left from earlier would
    // look like one.
    errno = 0;
    *out = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // Only white space may follow the number: "1.5 " passes, "1.5x" does not.
    return *end == '\0';
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    year -= month <= 2;
    // Division rounds towards zero; taking 399 off a negative year first makes it round down,
    // which keeps yearOfEra within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned shiftedMonth = month > 2 ? month - 3 : month + 9;  // March is 0
    // Gives the days before each month counted from March: 0 for March, 31 for April, 61 for May.
    const unsigned dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2001-01-01 the era is 5 and dayOfEra 306, so the result is 730485 + 306 - 719468 =
    // 11323.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// Takes exactly count digits, with no sign or space; on failure out may hold a partial number.
bool readDigits(const char* text, int count, unsigned* out) {
    *out = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *out = *out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 2001-01-01 00:00:00 UTC.
bool parseDate(const std::string& text, double* out) {
    static const char kShape[] = "dddd-dd-ddTdd:dd:ddZ";
    // The exact length keeps the fixed offsets used below inside the text.
    if (text.size() != sizeof kShape - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] != 'd' && text[i] != kShape[i]) return false;
    }
    const char* t = text.c_str();
    unsigned year, month, day, hour, minute, second;
    if (!readDigits(t, 4, &year) || !readDigits(t + 5, 2, &month) || !readDigits(t + 8, 2, &day) ||
        !readDigits(t + 11, 2, &hour) || !readDigits(t + 14, 2, &minute) ||
        !readDigits(t + 17, 2, &second)) {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return false;
    }
    // The day count is signed, so earlier dates come out negative: "2000-12-31T23:59:59Z" is day
    // -1 plus 86399 seconds, which gives -1.
    const long long days = daysFromCivil(year, month, day) - daysFromCivil(2001, 1, 1);
    *out = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 with white space anywhere and optional "=" padding at the end.
bool decodeBase64(const std::string& text, std::vector<unsigned char>& out) {
    // buffer holds the bits not yet written out and bits counts them. For "TWE=", T and W give 12
    // bits, of which 8 leave as 'M' and 4 stay; E makes 10, 8 leave as 'a' and 2 stay.
    unsigned int buffer = 0;
    int bits = 0;
    bool padding = false;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int value = base64Value(c);
        // Once a "=" has been seen, only white space and more "=" may follow.
        if (value < 0 || padding) return false;
        buffer = (buffer << 6) | static_cast<unsigned int>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(buffer >> bits));
            buffer &= (1u << bits) - 1;
        }
    }
    // Six bits left over mean a last group of a single character, too few for a byte; 0, 2 or 4
    // are normal ends.
    return bits < 6;
}

ObjectPtr convert(const xmlNode* element, DecodeBudget& budget);

// Children are read as pairs of key and value. Two keys in a row fail as well, because the second
// is taken as a value and convert knows no "key" element.
ObjectPtr convertDictionary(const xmlNode* element, DecodeBudget& budget) {
    auto dictionary = std::make_unique<PlistDictionary>();
    for (const xmlNode* key = nextElement(element->children); key != nullptr;) {
        const xmlNode* valueNode = nextElement(key->next);
        if (!named(key, "key") || valueNode == nullptr) return nullptr;
        ObjectPtr value = convert(valueNode, budget);
        if (!value) return nullptr;
        std::string name = contentOf(key);
        // The key is charged on top of what convert took for the value, also when it repeats an
        // earlier key.
        if (!budget.take(DecodeBudget::kObjectCost + name.size())) return nullptr;
        dictionary->set(std::move(name), std::move(value));
        key = nextElement(valueNode->next);
    }
    return dictionary;
}

// One item that cannot be converted fails the whole array, and through the callers the whole
// document.
ObjectPtr convertArray(const xmlNode* element, DecodeBudget& budget) {
    auto array = std::make_unique<PlistObject>(PlistKind::kArray);
    for (const xmlNode* item = nextElement(element->children); item != nullptr;
         item = nextElement(item->next)) {
        ObjectPtr value = convert(item, budget);
        if (!value) return nullptr;
        array->items.push_back(std::move(value));
    }
    return array;
}

ObjectPtr convertScalar(const xmlNode* element, DecodeBudget& budget) {
    struct Shape {
        const char* name;
        PlistKind kind;
    };
    static const Shape kShapes[] = {
        {"string", PlistKind::kString}, {"integer", PlistKind::kInteger},
        {"real", PlistKind::kReal},     {"true", PlistKind::kBoolean},
        {"false", PlistKind::kBoolean}, {"date", PlistKind::kDate},
        {"data", PlistKind::kData},
    };
    for (const Shape& shape : kShapes) {
        if (!named(element, shape.name)) continue;
        auto object = std::make_unique<PlistObject>(shape.kind);
        const std::string content = contentOf(element);
        // Data is charged by its Base64 text, white space included, which is never shorter than
        // the bytes decoded from it.
        if (!budget.take(content.size())) return nullptr;
        bool valid = true;
        switch (shape.kind) {
        case PlistKind::kString: object->text = content; break;
        case PlistKind::kInteger: valid = parseInteger(content, *object); break;
        case PlistKind::kReal: valid = parseReal(content, &object->real); break;
        // Both names share one kind, so the element's name decides the value.
        case PlistKind::kBoolean: object->boolean = named(element, "true"); break;
        case PlistKind::kDate: valid = parseDate(content, &object->real); break;
        case PlistKind::kData: valid = decodeBase64(content, object->bytes); break;
        default: valid = false; break;
        }
        if (!valid) return nullptr;
        return object;
    }
    return nullptr;
}

// Every value passes through here and is charged before its children are visited. The budget is
// shared by reference across the tree: a dictionary holding "abc" under "k" costs 8 for itself, 8
// + 3 for the string and 8 + 1 for the key, 28 in all.
ObjectPtr convert(const xmlNode* element, DecodeBudget& budget) {
    if (!budget.take(DecodeBudget::kObjectCost)) return nullptr;
    if (named(element, "dict")) return convertDictionary(element, budget);
    if (named(element, "array")) return convertArray(element, budget);
    return convertScalar(element, budget);
}

}  // namespace

std::unique_ptr<PlistObject> parseXmlPropertyList(const std::string& content) {
    // The size limit also keeps the cast to int below and the budget's product in range.
    if (content.empty() || content.size() > kMaxPropertyListSize) return nullptr;
    zorvik::xml_setup::initializeLibxml2();
    const zorvik::xml_setup::QuietGenericErrors quiet;
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (!context || context->sax == nullptr) return nullptr;
    // The handlers must be in place before xmlCtxtReadMemory, which parses the whole text in one
    // call.
    context->sax->entityDecl = zorvik::xml_setup::declareNoEntities;
    context->sax->externalSubset = zorvik::xml_setup::ignoreExternalSubset;
    context->sax->serror = zorvik::xml_setup::ignoreStructuredError;
    std::unique_ptr<xmlDoc, DocumentDeleter> doc(xmlCtxtReadMemory(
        context.get(), content.data(), static_cast<int>(content.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NODICT));
    if (!doc || !context->wellFormed) return nullptr;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) return nullptr;
    // The value sits in a "plist" element; a bare value at the root is taken too.
    const xmlNode* value = named(root, "plist") ? nextElement(root->children) : root;
    // Exactly one value is accepted: an empty "plist" element or a second element beside the first
    // is refused.
    if (value == nullptr || nextElement(value->next) != nullptr) return nullptr;
    DecodeBudget budget(content.size());
    // The result owns copies of all text, so it outlives the libxml2 document freed on return.
    return convert(value, budget);
}

}  // namespace comlog
