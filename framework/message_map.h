// Message maps: static, read-only tables that route a message, notification
// code and control identifier range to a member handler. Each class's table
// chains to its base class's; the lookup walks the own table first, then the
// chain, and the first match wins. Tables are constant-initialised.
#pragma once

#include <type_traits>

#include "winsys/constants.h"
#include "winsys/types.h"

class CCmdTarget;

namespace corda {

// How a handler is called. Nonzero in every entry; 0 only in the end marker.
enum class SignatureKind : UINT {
    end = 0,
    no_args = 1, // void OnSomething()
    with_id = 2, // void OnRange(UINT id), for identifier ranges
};

using PMSG = void (CCmdTarget::*)();
using PMSG_ID = void (CCmdTarget::*)(UINT);

// The handler, as a pointer to member of CCmdTarget; which member is live is
// told by the entry's signature kind.
union MessageHandler {
    PMSG no_args;
    PMSG_ID with_id;
    constexpr MessageHandler() noexcept : no_args(nullptr) {}
    constexpr explicit MessageHandler(PMSG f) noexcept : no_args(f) {}
    constexpr explicit MessageHandler(PMSG_ID f) noexcept : with_id(f) {}
};

struct MessageMapEntry {
    UINT message;
    UINT code;     // notification code; 0 for plain commands and window messages
    UINT first_id; // control identifier range, inclusive; 0..0 for window messages
    UINT last_id;
    SignatureKind signature;
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* (*base_map)(); // null for the root of the chain
    const MessageMapEntry* entries;  // ended by an all-zero entry
};

// The first entry in map or its base chain with this message and code whose
// range holds id; null when nothing matches.
const MessageMapEntry* find_message_entry(const MessageMap* map, UINT message, UINT code, UINT id);

} // namespace corda

#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const ::corda::MessageMap* GetThisMessageMap();                                         \
    const ::corda::MessageMap* GetMessageMap() const override;                                     \
                                                                                                   \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const ::corda::MessageMap* theClass::GetMessageMap() const                                     \
    {                                                                                              \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const ::corda::MessageMap* theClass::GetThisMessageMap()                                       \
    {                                                                                              \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static_assert(std::is_base_of_v<TheBaseClass, ThisClass>,                                  \
                      "a message map chains to a base class");                                     \
        static constexpr ::corda::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, ::corda::SignatureKind::end, ::corda::MessageHandler()                         \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static constexpr ::corda::MessageMap map = {&TheBaseClass::GetThisMessageMap, &entries[0]};    \
    return &map;                                                                                   \
    }

// The handler's type decides the signature kind, and is checked on the way:
// it must be void (ThisClass::*)() (or take the identifier, for ranges) and
// a member of this class or of a base. The check is an unevaluated call, as
// the conversion to a pointer to member of CCmdTarget must be applied to the
// handler's address directly to stay a constant expression.
namespace corda {
template <class T>
std::integral_constant<SignatureKind, SignatureKind::no_args> no_args_handler(void (T::*)());
template <class T>
std::integral_constant<SignatureKind, SignatureKind::with_id> with_id_handler(void (T::*)(UINT));
} // namespace corda

#define CORDA_ENTRY_NO_ARGS(message, code, firstId, lastId, memberFxn)                             \
    {static_cast<UINT>(message),                                                                   \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(firstId),                                                                   \
     static_cast<UINT>(lastId),                                                                    \
     decltype(::corda::no_args_handler<ThisClass>(memberFxn))::value,                              \
     ::corda::MessageHandler(static_cast<::corda::PMSG>(memberFxn))},

#define CORDA_ENTRY_WITH_ID(message, code, firstId, lastId, memberFxn)                             \
    {static_cast<UINT>(message),                                                                   \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(firstId),                                                                   \
     static_cast<UINT>(lastId),                                                                    \
     decltype(::corda::with_id_handler<ThisClass>(memberFxn))::value,                              \
     ::corda::MessageHandler(static_cast<::corda::PMSG_ID>(memberFxn))},

#define ON_CONTROL(code, id, memberFxn) CORDA_ENTRY_NO_ARGS(WM_COMMAND, code, id, id, memberFxn)
#define ON_CONTROL_RANGE(code, firstId, lastId, memberFxn)                                         \
    CORDA_ENTRY_WITH_ID(WM_COMMAND, code, firstId, lastId, memberFxn)

#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_COMMAND_RANGE(firstId, lastId, memberFxn) ON_CONTROL_RANGE(0, firstId, lastId, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)

// Window messages: code 0 and identifier range 0..0.
#define ON_WM_CLOSE() CORDA_ENTRY_NO_ARGS(WM_CLOSE, 0, 0, 0, &ThisClass::OnClose)
#define ON_WM_NCDESTROY() CORDA_ENTRY_NO_ARGS(WM_NCDESTROY, 0, 0, 0, &ThisClass::OnNcDestroy)
