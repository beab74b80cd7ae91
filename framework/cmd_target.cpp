// CCmdTarget: the end of every message-map chain, and command routing.
#include "framework/cmd_target.h"

#include "framework/diagnostics_objects.h"

CCmdTarget::CCmdTarget([[maybe_unused]] corda::CreationSite where)
{
    corda::record_object(this, where);
}

// The record must go with the object: the exit report asks each recorded pointer for its dynamic
// type, which needs a live object.
CCmdTarget::~CCmdTarget()
{
    corda::forget_object(this);
}

const corda::MessageMap* CCmdTarget::GetThisMessageMap()
{
    static constexpr corda::MessageMapEntry entries[] = {
        {0, 0, 0, 0, corda::SignatureKind::end, corda::MessageHandler()},
    };
    // The null pointer marks the end of the chain: there is no base map left to search.
    static constexpr corda::MessageMap map = {nullptr, &entries[0]};
    return &map;
}

const corda::MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// GetMessageMap is virtual, so the search starts at the map of the object's own class. FALSE means
// that no entry matched, or that the entry's signature could not be called.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code)
{
    const corda::MessageMapEntry* entry =
        corda::find_message_entry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(code), id);
    if (!entry)
        return FALSE;
    CORDA_TRACE(corda::trace_commands, "command %u (code %d) handled by %s", id, code,
                corda::class_name(this).c_str());
    return corda::invoke_handler(this, *entry, id) ? TRUE : FALSE;
}

namespace corda {

// The signature selects which member of entry.handler is called, so the two must agree; id is
// passed on only to handlers that take it.
bool invoke_handler(CCmdTarget* target, const MessageMapEntry& entry, UINT id)
{
    switch (entry.signature) {
    case SignatureKind::no_args:
        (target->*entry.handler.no_args)();
        return true;
    case SignatureKind::with_id:
        (target->*entry.handler.with_id)(id);
        return true;
    case SignatureKind::end:
        break;
    }
    return false;
}

} // namespace corda
