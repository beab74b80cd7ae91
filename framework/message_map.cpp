// The message-map lookup shared by command routing and window messages.
#include "framework/message_map.h"

namespace corda {

const MessageMapEntry* find_message_entry(const MessageMap* map, UINT message, UINT code, UINT id)
{
    for (; map; map = map->base_map ? map->base_map() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e && e->signature != SignatureKind::end;
             ++e) {
            if (e->message == message && e->code == code && e->first_id <= id && id <= e->last_id)
                return e;
        }
    }
    return nullptr;
}

} // namespace corda
