/*
 * Looks values up by key and narrows a generic value to a dictionary or string, answering null for
 * absent or wrong kinds, so lookups chain without checks between.
 */
#include "comlog/plist_object.h"

namespace comlog {

void PlistDictionary::set(std::string key, std::unique_ptr<PlistObject> value) {
    entries_[std::move(key)] = std::move(value);
}

const PlistObject* PlistDictionary::find(const std::string& key) const {
    const auto entry = entries_.find(key);
    return entry == entries_.end() ? nullptr : entry->second.get();
}

const PlistDictionary* asDictionary(const PlistObject* object) {
    if (object == nullptr || object->kind() != PlistKind::kDictionary) return nullptr;
    // The cast relies on kind alone: an object marked kDictionary must be built as a
    // PlistDictionary.
    return static_cast<const PlistDictionary*>(object);
}

const std::string* usableText(const PlistObject* object) {
    if (object == nullptr || object->kind() != PlistKind::kString) return nullptr;
    if (object->text.find('\0') != std::string::npos) return nullptr;
    return &object->text;
}

}  // namespace comlog
