// The settings file "plinth.plist": its "logging" dictionary changes the
// settings record key by key, in a fixed order.
#include <cassert>
#include <cstring>
#include <functional>

#include "comlog/plist_object.h"
#include "comlog/settings_file_cache.h"
#include "comlog/settings_reader.h"
#include "plinth/os_depend.h"
#include "plinth/utf8_validity.h"
#include "zorvik/comlog.hpp"
#include "zorvik/plinth.hpp"

namespace comlog {
namespace {

enum class Step { kNext, kSucceeded, kFailed };

// A text field is cleared before it is filled: every byte past the text stays zero.
void storeText(char* field, size_t capacity, const std::string& text) {
    assert(text.size() < capacity);  // every caller has checked that it fits
    std::memset(field, 0, capacity);
    std::memcpy(field, text.data(), text.size());
}

Step applyText(const PlistDictionary& settings, const char* key, char* field, size_t capacity) {
    const PlistObject* value = settings.find(key);
    if (value == nullptr) return Step::kNext;
    const std::string* text = usableText(value);
    if (text == nullptr || text->size() >= capacity) return Step::kFailed;
    storeText(field, capacity, *text);
    return Step::kNext;
}

// The record is byte-packed: numbers are stored through a setter, never
// through a pointer to a misaligned field.
template <typename Number, typename Store>
Step applyNumber(const PlistDictionary& settings, const char* key,
                 bool (*parse)(const char*, Number*), Store store) {
    const PlistObject* value = settings.find(key);
    if (value == nullptr) return Step::kNext;
    const std::string* text = usableText(value);
    Number parsed{};
    if (text == nullptr || !parse(text->c_str(), &parsed)) return Step::kFailed;
    store(parsed);
    return Step::kNext;
}

// "~" and "~/..." name the user's home, "~user/..." that user's; a tilde that
// names no home stays as written.
std::string expandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~') return path;
    const size_t slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? slash : slash - 1);
    std::string home;
    if (!plinth::os::homeDirectory(user, home)) return path;
    return slash == std::string::npos ? home : home + path.substr(slash);
}

Step applyPath(const PlistDictionary& settings, tagAPPLOGGER_INFO_t& record) {
    const PlistObject* value = settings.find("path");
    if (value == nullptr) return Step::kSucceeded;  // the keys after "path" are not read
    const std::string* text = usableText(value);
    if (text == nullptr) return Step::kFailed;
    const size_t currentLength = strnlen(record.path, sizeof record.path);
    if (currentLength == sizeof record.path || !plinth::detail::isValidUtf8(record.path)) {
        return Step::kSucceeded;
    }
    const std::string expanded = expandTilde(*text);
    if (expanded == record.path) return Step::kSucceeded;
    if (expanded.empty() || expanded[0] != '/' || expanded.size() >= sizeof record.path) {
        return Step::kFailed;
    }
    storeText(record.path, sizeof record.path, expanded);
    return Step::kNext;
}

// The keys in the order they are read; the first step that does not go on decides.
bool applyLogging(const PlistDictionary& settings, tagAPPLOGGER_INFO_t& record) {
    const std::function<Step()> steps[] = {
        [&] { return applyText(settings, "level", record.level, sizeof record.level); },
        [&] { return applyText(settings, "AppId", record.AppId, sizeof record.AppId); },
        [&] { return applyPath(settings, record); },
        [&] {
            return applyNumber(settings, "maxsize", plinth::string10_to_uint64,
                               [&](unsigned long long value) { record.maxsize = value; });
        },
        [&] {
            return applyNumber(settings, "rotation", plinth::string10_to_int32,
                               [&](int value) { record.rotation = value; });
        },
        [&] { return applyText(settings, "FieldSep", record.FieldSep, sizeof record.FieldSep); },
        [&] { return applyText(settings, "RecordSep", record.RecordSep, sizeof record.RecordSep); },
    };
    for (const std::function<Step()>& step : steps) {
        const Step result = step();
        if (result != Step::kNext) return result == Step::kSucceeded;
    }
    return true;
}

}  // namespace

bool applySettingsFile(const char* path, tagAPPLOGGER_INFO_t& record) {
    try {
        std::shared_ptr<const PlistObject> root;
        switch (parsedSettingsFile(path, root)) {
        case SettingsFile::kMissing: return true;  // the defaults stay in force
        case SettingsFile::kUnusable: return false;
        case SettingsFile::kParsed: break;
        }
        const PlistDictionary* logging =
            asDictionary(getObjectValueFromDictionary(asDictionary(root.get()), "logging"));
        return logging != nullptr && applyLogging(*logging, record);
    } catch (...) {
        return false;
    }
}

}  // namespace comlog

bool readLogInfoWithFile(const char* path, tagAPPLOGGER_INFO_t* record) {
    if (path == nullptr || record == nullptr || !plinth::detail::isValidUtf8(path)) return false;
    return comlog::applySettingsFile(path, *record);
}

bool read_loginfo_from(const char* path, tagAPPLOGGER_INFO_t* record) {
    if (path == nullptr || record == nullptr) return false;
    return readLogInfoWithFile(path, record);
}

const comlog::PlistObject* getObjectValueFromDictionary(const comlog::PlistDictionary* dictionary,
                                                        const char* key) {
    if (dictionary == nullptr || key == nullptr || !plinth::detail::isValidUtf8(key)) {
        return nullptr;
    }
    try {
        return dictionary->find(key);
    } catch (...) {
        return nullptr;
    }
}
