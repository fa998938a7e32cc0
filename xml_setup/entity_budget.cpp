#include "xml_setup/entity_budget.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/xmlerror.h>

#include <algorithm>

namespace zorvik {
namespace xml_setup {

namespace {

thread_local EntityBudget* currentBudget = nullptr;

// A context that may go on reading but hands out nothing more and ends as
// not well formed. libxml2 falls back to its own entity lookup only in a
// context that is still well formed.
void fail(xmlParserCtxtPtr ctxt) noexcept {
    ctxt->wellFormed = 0;
    ctxt->disableSAX = 1;
    if (ctxt->errNo == XML_ERR_OK) ctxt->errNo = XML_ERR_ENTITY_LOOP;
}

// Entities already being expanded, and lookups libxml2 makes without asking
// us (attribute values), find empty text from now on.
void emptyGeneralEntity(void* payload, void*, const xmlChar*) {
    auto* entity = static_cast<xmlEntityPtr>(payload);
    if (entity->etype != XML_INTERNAL_GENERAL_ENTITY || entity->content == nullptr) return;
    entity->content[0] = 0;
    entity->length = 0;
}

}  // namespace

size_t EntityBudget::limitFor(size_t inputSize) noexcept {
    const size_t scaled = inputSize > (kCeiling - kAllowance) / kInputFactor
                              ? kCeiling
                              : inputSize * kInputFactor + kAllowance;
    return std::min(scaled, kCeiling);
}

EntityBudget::EntityBudget(xmlParserCtxtPtr ctxt, size_t inputSize) noexcept
    : main_(ctxt),
      outer_(currentBudget),
      inputSize_(inputSize),
      limit_(limitFor(inputSize)),
      standIn_() {
    standIn_.type = XML_ENTITY_DECL;
    standIn_.name = reinterpret_cast<const xmlChar*>("unloaded");
    standIn_.content = nothing_;
    standIn_.length = 0;
    standIn_.etype = XML_INTERNAL_PARAMETER_ENTITY;
    if (ctxt != nullptr && ctxt->sax != nullptr) {
        ctxt->sax->getEntity = &EntityBudget::getEntity;
        ctxt->sax->getParameterEntity = &EntityBudget::getParameterEntity;
    }
    currentBudget = this;
}

EntityBudget::~EntityBudget() { currentBudget = outer_; }

bool EntityBudget::charge(xmlParserCtxtPtr ctxt, const xmlEntity* entity) noexcept {
    if (exceeded_) {
        fail(ctxt);
        return false;
    }
    if (entity == nullptr || entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return true;
    const size_t length = entity->length > 0 ? static_cast<size_t>(entity->length) : 0;
    substituted_ += std::min(length, limit_ + 1);
    if (substituted_ <= limit_) return true;
    refuse(ctxt);
    return false;
}

void EntityBudget::refuse(xmlParserCtxtPtr ctxt) noexcept {
    exceeded_ = true;
    fail(ctxt);
    if (main_ != nullptr && main_ != ctxt) fail(main_);
    // Entity contexts share the document's internal subset.
    const xmlDoc* document = main_ != nullptr ? main_->myDoc : nullptr;
    if (document != nullptr && document->intSubset != nullptr &&
        document->intSubset->entities != nullptr)
        xmlHashScan(static_cast<xmlHashTablePtr>(document->intSubset->entities), emptyGeneralEntity,
                    nullptr);
}

xmlEntityPtr EntityBudget::getEntity(void* ctx, const xmlChar* name) {
    xmlEntityPtr entity = xmlSAX2GetEntity(ctx, name);
    EntityBudget* budget = currentBudget;
    if (budget == nullptr || entity == nullptr) return entity;
    // A refused entity is handed out emptied: returning none would make
    // libxml2 look it up again behind our back.
    budget->charge(static_cast<xmlParserCtxtPtr>(ctx), entity);
    return entity;
}

xmlEntityPtr EntityBudget::getParameterEntity(void* ctx, const xmlChar* name) {
    xmlEntityPtr entity = xmlSAX2GetParameterEntity(ctx, name);
    EntityBudget* budget = currentBudget;
    if (budget == nullptr) return entity;
    if (entity == nullptr) {
        const char* wanted = reinterpret_cast<const char*>(name);
        for (const std::string& unloaded : budget->unloaded_) {
            if (name == nullptr || unloaded != wanted) continue;
            budget->missedParameterEntity_ = true;
            return &budget->standIn_;
        }
        return entity;
    }
    return budget->charge(static_cast<xmlParserCtxtPtr>(ctx), entity) ? entity : nullptr;
}

}  // namespace xml_setup
}  // namespace zorvik

namespace zorvik {
namespace xml_setup {

void EntityBudget::noteUnloadedParameterEntity(const xmlChar* name) noexcept {
    EntityBudget* budget = currentBudget;
    if (budget == nullptr || name == nullptr) return;
    try {
        budget->unloaded_.emplace_back(reinterpret_cast<const char*>(name));
    } catch (...) {  // then a reference to it is undeclared, which refuses the document
    }
}

}  // namespace xml_setup
}  // namespace zorvik
