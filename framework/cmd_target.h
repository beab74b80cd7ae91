// CCmdTarget: the root of every framework class that receives commands. It
// owns the root of the message-map chain and routes a command to the first
// matching entry of the object's map. With diagnostics built in, every object
// is recorded from construction to destruction, with where it was created.
#pragma once

#include "framework/diagnostics.h"
#include "framework/message_map.h"

class CCmdTarget {
public:
    CCmdTarget(corda::CreationSite where = corda::CreationSite::current());
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    static const corda::MessageMap* GetThisMessageMap();
    virtual const corda::MessageMap* GetMessageMap() const;

    // Runs the handler mapped to WM_COMMAND with this code and identifier;
    // TRUE when there was one.
    virtual BOOL OnCmdMsg(UINT id, int code);
};

namespace corda {
// Calls entry's handler on target as its signature kind says; false for a
// kind that does not fit (the entry is then treated as no match).
bool invoke_handler(CCmdTarget* target, const MessageMapEntry& entry, UINT id);
} // namespace corda
