// The values of a property list as the settings reader holds them: a tree of
// dictionaries and arrays over strings, numbers, booleans, data and dates.
#ifndef ZORVIK_COMLOG_PLIST_OBJECT_H
#define ZORVIK_COMLOG_PLIST_OBJECT_H

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace comlog {

enum class PlistKind { kString, kInteger, kReal, kBoolean, kDate, kData, kArray, kDictionary };

class PlistObject {
public:
    explicit PlistObject(PlistKind kind) : kind_(kind) {}
    virtual ~PlistObject() = default;
    PlistObject(const PlistObject&) = delete;
    PlistObject& operator=(const PlistObject&) = delete;

    PlistKind kind() const { return kind_; }

    std::string text;                  // kString: UTF-8
    long long integer = 0;             // kInteger
    bool integerIsUnsigned = false;    // kInteger above the signed range: read as unsigned
    double real = 0;                   // kReal; kDate: seconds since 2001-01-01 00:00:00 UTC
    bool boolean = false;              // kBoolean
    std::vector<unsigned char> bytes;  // kData
    std::vector<std::unique_ptr<PlistObject>> items;  // kArray

private:
    PlistKind kind_;
};

class PlistDictionary : public PlistObject {
public:
    PlistDictionary() : PlistObject(PlistKind::kDictionary) {}

    // A later entry under the same key replaces the earlier one.
    void set(std::string key, std::unique_ptr<PlistObject> value);
    const PlistObject* find(const std::string& key) const;

private:
    std::map<std::string, std::unique_ptr<PlistObject>> entries_;
};

// The object as a dictionary, or null when it is none.
const PlistDictionary* asDictionary(const PlistObject* object);

// The text of a string object, or null when the object is not a string that a
// C text can carry whole (no NUL inside).
const std::string* usableText(const PlistObject* object);

}  // namespace comlog

#endif
