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

}  // namespace

Taken take(const CZorvik_DomDoc& wrapper, const Document& document, Form wanted) noexcept {
    Taken taken;
    Shard* shard = shardOf(wrapper);
    if (shard == nullptr) return taken;
    std::string stale;
    const std::lock_guard<std::mutex> hold(shard->mutex);
    Entry* entry = existingEntry(*shard, wrapper, document);
    if (entry == nullptr) return taken;
    taken.sizeKnown = entry->sizeKnown;
    taken.writtenSize = entry->writtenSize;
    const bool takes = entry->form != Form::Nothing && wanted != Form::Nothing &&
                       (entry->form == Form::Bytes || wanted == Form::Measure);
    if (!takes) return taken;
    const Form form = entry->form;
    entry->form = Form::Nothing;
    if (entry->generation != document.editGeneration()) {
        stale.swap(entry->bytes);  // freed once the lock is let go
        return taken;
    }
    taken.form = form;
    taken.bytes.swap(entry->bytes);
    taken.measure = entry->measure;
    return taken;
}

void keep(const CZorvik_DomDoc& wrapper, Document& document, size_t writtenSize, Form form,
          std::string&& bytes, const TextMeasure& measure) noexcept {
    Shard* shard = shardOf(wrapper);
    if (shard == nullptr) return;
    std::string given = std::move(bytes);  // after the swap: the ones kept before
    Leftovers leftovers;
    const std::lock_guard<std::mutex> hold(shard->mutex);
    Entry* entry = entryFor(*shard, wrapper, document, leftovers);
    if (entry == nullptr) return;
    entry->sizeKnown = true;
    entry->writtenSize = writtenSize;
    if (form == Form::Nothing) return;
    entry->form = form;
    entry->generation = document.editGeneration();
    entry->bytes.swap(given);
    entry->measure = measure;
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
