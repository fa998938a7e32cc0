#include "libZorvik/kept_text.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "engine/ref.h"

namespace zorvik {
namespace adapter {
namespace kept_text {

namespace {

using engine::Document;
using engine::Ref;
using engine::TextMeasure;

struct Entry {
    enum class Form : unsigned char { Nothing, Bytes, Measure };

    // Held, so that no other document can take its address while it is kept.
    Ref<Document> document;
    Form form = Form::Nothing;
    std::uint64_t generation = 0;
    std::string bytes;
    TextMeasure measure;
    bool sizeKnown = false;
    size_t writtenSize = 0;
};

// Documents on different threads serialize at once: the wrappers are spread
// over shards, each with its own lock.
struct Shard {
    std::mutex mutex;
    std::unordered_map<const CZorvik_DomDoc*, Entry> entries;
};

constexpr size_t kShards = 16;

// Room for this many wrappers per shard is made once, so that the tables
// take no new block until that many are in use at once.
constexpr size_t kWrappersPerShard = 16;

// Null when memory ran out on first use: nothing is ever kept then.
Shard* makeShards() noexcept {
    Shard* all = new (std::nothrow) Shard[kShards];
    try {
        for (size_t i = 0; all != nullptr && i < kShards; ++i)
            all[i].entries.reserve(kWrappersPerShard);
    } catch (...) {
        delete[] all;
        all = nullptr;
    }
    return all;
}

Shard* shards() noexcept {
    // Never destroyed: a wrapper may outlive the static objects of the module.
    static Shard* const all = makeShards();
    return all;
}

Shard* shardOf(const CZorvik_DomDoc& wrapper) noexcept {
    Shard* all = shards();
    if (all == nullptr) return nullptr;
    return &all[std::hash<const void*>()(&wrapper) / alignof(CZorvik_DomDoc) % kShards];
}

// What an entry gave up, freed once the shard's lock is let go: a document
// or a long text takes a while.
struct Leftovers {
    Ref<Document> document;
    std::string bytes;
};

// The wrapper's entry for this document, made or started afresh; null when
// memory runs out. Called under the shard's lock.
Entry* entryFor(Shard& shard, const CZorvik_DomDoc& wrapper, Document& document,
                Leftovers& leftovers) noexcept {
    try {
        Entry& entry = shard.entries[&wrapper];
        if (entry.document.get() != &document) {
            leftovers.document = std::move(entry.document);
            leftovers.bytes.swap(entry.bytes);
            entry = Entry();
            entry.document = Ref<Document>::retain(&document);
        }
        return &entry;
    } catch (...) {
        return nullptr;
    }
}

// The wrapper's entry when it is for this document; called under the lock.
Entry* existingEntry(Shard& shard, const CZorvik_DomDoc& wrapper,
                     const Document& document) noexcept {
    const auto found = shard.entries.find(&wrapper);
    if (found == shard.entries.end() || found->second.document.get() != &document) return nullptr;
    return &found->second;
}

void keep(const CZorvik_DomDoc& wrapper, Document& document, Entry::Form form, std::string& bytes,
          const TextMeasure& measure) noexcept {
    Shard* shard = shardOf(wrapper);
    if (shard == nullptr) return;
    Leftovers leftovers;
    const std::lock_guard<std::mutex> hold(shard->mutex);
    Entry* entry = entryFor(*shard, wrapper, document, leftovers);
    if (entry == nullptr) return;
    entry->form = form;
    entry->generation = document.editGeneration();
    entry->bytes.swap(bytes);  // the ones kept before go with the caller's string
    entry->measure = measure;
}

bool take(const CZorvik_DomDoc& wrapper, const Document& document, Entry::Form form,
          std::string* bytes, TextMeasure& measure) noexcept {
    Shard* shard = shardOf(wrapper);
    if (shard == nullptr) return false;
    std::string kept;
    const std::lock_guard<std::mutex> hold(shard->mutex);
    Entry* entry = existingEntry(*shard, wrapper, document);
    if (entry == nullptr || entry->form != form) return false;
    entry->form = Entry::Form::Nothing;
    kept.swap(entry->bytes);  // stale or not, they go now
    if (entry->generation != document.editGeneration()) return false;
    if (bytes != nullptr) bytes->swap(kept);
    measure = entry->measure;
    return true;
}

}  // namespace

void keepBytes(const CZorvik_DomDoc& wrapper, Document& document, std::string&& bytes,
               const TextMeasure& measure) noexcept {
    std::string given = std::move(bytes);
    keep(wrapper, document, Entry::Form::Bytes, given, measure);
}

void keepMeasure(const CZorvik_DomDoc& wrapper, Document& document,
                 const TextMeasure& measure) noexcept {
    std::string none;
    keep(wrapper, document, Entry::Form::Measure, none, measure);
}

bool takeBytes(const CZorvik_DomDoc& wrapper, const Document& document, std::string& bytes,
               TextMeasure& measure) noexcept {
    return take(wrapper, document, Entry::Form::Bytes, &bytes, measure);
}

bool takeMeasure(const CZorvik_DomDoc& wrapper, const Document& document,
                 TextMeasure& measure) noexcept {
    return take(wrapper, document, Entry::Form::Measure, nullptr, measure);
}

void noteWrittenSize(const CZorvik_DomDoc& wrapper, Document& document, size_t size) noexcept {
    Shard* shard = shardOf(wrapper);
    if (shard == nullptr) return;
    Leftovers leftovers;
    const std::lock_guard<std::mutex> hold(shard->mutex);
    Entry* entry = entryFor(*shard, wrapper, document, leftovers);
    if (entry == nullptr) return;
    entry->sizeKnown = true;
    entry->writtenSize = size;
}

bool writtenSize(const CZorvik_DomDoc& wrapper, const Document& document, size_t& size) noexcept {
    Shard* shard = shardOf(wrapper);
    if (shard == nullptr) return false;
    const std::lock_guard<std::mutex> hold(shard->mutex);
    const Entry* entry = existingEntry(*shard, wrapper, document);
    if (entry == nullptr || !entry->sizeKnown) return false;
    size = entry->writtenSize;
    return true;
}

void forget(const CZorvik_DomDoc& wrapper) noexcept {
    Shard* shard = shardOf(wrapper);
    if (shard == nullptr) return;
    Leftovers leftovers;
    const std::lock_guard<std::mutex> hold(shard->mutex);
    const auto found = shard->entries.find(&wrapper);
    if (found == shard->entries.end()) return;
    leftovers.document = std::move(found->second.document);
    leftovers.bytes.swap(found->second.bytes);
    shard->entries.erase(found);
}

size_t wrappersWithKeptText() noexcept {
    Shard* all = shards();
    size_t count = 0;
    for (size_t i = 0; all != nullptr && i < kShards; ++i) {
        const std::lock_guard<std::mutex> hold(all[i].mutex);
        count += all[i].entries.size();
    }
    return count;
}

}  // namespace kept_text
}  // namespace adapter
}  // namespace zorvik
