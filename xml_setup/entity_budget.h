// The entity references of one parse, bounded: libxml2 checks amplification
// only while it builds its own tree, so a streaming parse (and the event
// parser) would otherwise expand one large entity at every reference.
#ifndef ZORVIK_XML_SETUP_ENTITY_BUDGET_H
#define ZORVIK_XML_SETUP_ENTITY_BUDGET_H

#include <libxml/parser.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zorvik {
namespace xml_setup {

// Every reference to a general or parameter entity, in the document and inside
// other entities' text and attribute values, charges the entity's length.
// Past the limit the parse is made to fail: the document is no longer well
// formed, SAX events stop, and every entity expands to nothing from then on,
// so the rest of the input costs no more than reading it.
class EntityBudget {
public:
    // Substituted text may reach 10 times the input plus this, up to kCeiling.
    static constexpr size_t kAllowance = size_t{1} << 20;
    static constexpr size_t kCeiling = size_t{64} << 20;
    static constexpr size_t kInputFactor = 10;

    static size_t limitFor(size_t inputSize) noexcept;

    // Installs the hooks on ctxt's SAX handler (shared by its entity
    // contexts); the budget applies on this thread for its lifetime.
    EntityBudget(xmlParserCtxtPtr ctxt, size_t inputSize) noexcept;
    ~EntityBudget();
    EntityBudget(const EntityBudget&) = delete;
    EntityBudget& operator=(const EntityBudget&) = delete;

    bool exceeded() const noexcept { return exceeded_; }
    // The document's own context, not one of an entity's content.
    bool isMainContext(const xmlParserCtxt* ctxt) const noexcept { return ctxt == main_; }
    size_t substituted() const noexcept { return substituted_; }
    size_t limit() const noexcept { return limit_; }
    size_t inputSize() const noexcept { return inputSize_; }
    // A parameter entity was referenced that has no declaration here (an
    // external one, never loaded): the DTD read is not the whole DTD.
    bool missedParameterEntity() const noexcept { return missedParameterEntity_; }

    // From the entityDecl hook: an external parameter entity, left undeclared
    // so that it can never be loaded. A reference to it reads as nothing, as
    // an unread external entity does for a parser that does not validate.
    static void noteUnloadedParameterEntity(const xmlChar* name) noexcept;

    // The hooks: charge one reference, refuse the entity once the limit is passed.
    static xmlEntityPtr getEntity(void* ctx, const xmlChar* name);
    static xmlEntityPtr getParameterEntity(void* ctx, const xmlChar* name);

private:
    bool charge(xmlParserCtxtPtr ctxt, const xmlEntity* entity) noexcept;
    void refuse(xmlParserCtxtPtr ctxt) noexcept;

    xmlParserCtxtPtr main_;
    EntityBudget* outer_;  // a parse started while another runs on this thread
    const size_t inputSize_;
    const size_t limit_;
    size_t substituted_ = 0;
    bool exceeded_ = false;
    bool missedParameterEntity_ = false;
    std::vector<std::string> unloaded_;  // names of the external parameter entities
    xmlChar nothing_[1] = {0};
    xmlEntity standIn_;  // what a reference to one of them gets
};

}  // namespace xml_setup

namespace engine {
using xml_setup::EntityBudget;
}  // namespace engine

}  // namespace zorvik

#endif
