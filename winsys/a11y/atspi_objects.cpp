// Answering the AT-SPI2 interfaces for the application and each window.
// Offsets on the bus are characters; the edit box's model counts bytes, so
// every offset is converted at this edge (text_offsets.h). Nothing here gives
// the focus: Component.GrabFocus declines, as only a click may (and the
// button's action, which does what a click does).
#include "winsys/a11y/atspi_objects.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "winsys/a11y/atspi_interfaces.h"
#include "winsys/a11y/atspi_tree.h"
#include "winsys/a11y/text_offsets.h"
#include "winsys/api.h"
#include "winsys/controls/controls.h"
#include "winsys/controls/edit_model.h"
#include "winsys/core/observer.h"

#ifndef WINSYS_A11Y_VERSION
// Reported as the application's Version property when the build does not define a value of its
// own.
#define WINSYS_A11Y_VERSION "0"
#endif

namespace winsys::a11y {

namespace {

// Registered once as a GDBus subtree. Each object is a node directly below it, whatever its depth
// in the window tree, and its full path is path_prefix followed by the node's name.
constexpr const char* subtree_path = "/org/a11y/atspi/accessible";
// GetActions and GetDescription both answer with this constant, so the two replies agree.
constexpr const char* click_description = "Clicks the button";

// The one list of what an object supports: describe publishes it, dispatch admits calls by it
// through has_interface, and GetInterfaces reports it. An interface added here also needs a branch
// in Dispatch::method, or its calls end in the unknown method error.
std::vector<const char*> interfaces_of(bool root, HWND hwnd)
{
    // The application object has no window and so no Component: nothing that needs a window's
    // rectangle can be dispatched to it.
    if (root)
        return {accessible_iface, application_iface};
    switch (kind_of(hwnd)) {
    case Kind::edit:
        return {accessible_iface, component_iface, text_iface, editable_text_iface};
    case Kind::label:
        return {accessible_iface, component_iface, text_iface};
    case Kind::button:
        return {accessible_iface, component_iface, action_iface};
    // The remaining kinds are named instead of caught by a default, so a compiler with switch
    // warnings on points here when a new Kind is added.
    case Kind::frame:
    case Kind::menu:
    case Kind::other:
        break;
    }
    return {accessible_iface, component_iface};
}

// Menu items have no HWND, so interfaces_of cannot serve them. This list plays the same part for
// them in describe, dispatch and GetInterfaces.
std::vector<const char*> item_interfaces()
{
    return {accessible_iface, component_iface, action_iface};
}

// One item of an open popup menu, as the menu shows it now.
struct Item {
    HWND menu = nullptr;
    int index = -1;
    // A copy taken when the path was resolved. Each request builds a new Item, so nothing here is
    // kept once the menu changes or closes.
    PopupItem item;
    bool highlighted = false;
    int count = 0;
};

// An item's states: shown, and unless a separator, focusable and selectable,
// enabled as the menu has it, focused while highlighted.
std::vector<State> item_states(Item const& i)
{
    // A disabled item that is highlighted ends up visible, showing, selectable, focusable,
    // selected and focused, but neither enabled nor sensitive. A separator stops after the first
    // two.
    std::vector<State> states{State::visible, State::showing};
    if (i.item.separator)
        return states;
    states.insert(states.end(), {State::selectable, State::focusable});
    if (i.item.enabled)
        states.insert(states.end(), {State::enabled, State::sensitive});
    if (i.highlighted)
        states.insert(states.end(), {State::selected, State::focused});
    return states;
}

// Turns an object path into a menu item in two steps: item_at splits the path into menu and index,
// then the menu is asked for its present items. On false, out may be partly filled and must not be
// used.
bool item_of(std::string const& path, Item& out)
{
    if (!item_at(path, out.menu, out.index))
        return false;
    std::vector<PopupItem> items;
    int highlight = -1;
    // A client may still hold the path of an item that is gone. If the menu now has 3 items, index
    // 3 is refused here, before it can be used to read past the end of the vector.
    if (!popup_menu_items(out.menu, items, highlight) ||
        out.index >= static_cast<int>(items.size()))
        return false;
    out.item = items[static_cast<size_t>(out.index)];
    out.highlighted = highlight == out.index;
    out.count = static_cast<int>(items.size());
    return true;
}

// Gives 0 when the menu has no items to report. ChildCount, GetChildAtIndex and GetChildren all
// count through here, so a client that walks the children by index sees the same number
// everywhere.
int menu_item_count(HWND menu)
{
    std::vector<PopupItem> items;
    int highlight = -1;
    return popup_menu_items(menu, items, highlight) ? static_cast<int>(items.size()) : 0;
}

// The item's rectangle is relative to the menu's client area. Both corners are mapped to the
// screen, which is the form on_bus and the hit test in Contains work with.
RECT item_on_screen(Item const& i)
{
    POINT tl{i.item.rect.left, i.item.rect.top};
    POINT br{i.item.rect.right, i.item.rect.bottom};
    ClientToScreen(i.menu, &tl);
    ClientToScreen(i.menu, &br);
    return {tl.x, tl.y, br.x, br.y};
}

// The names are compared by content, because iface comes from the bus message and never shares a
// pointer with our constants.
bool has_interface(bool root, HWND hwnd, const char* iface)
{
    for (const char* i : interfaces_of(root, hwnd))
        if (!std::strcmp(i, iface))
            return true;
    return false;
}

// An empty array has no element to take its type from, so the type is given. The result is a
// floating reference, which the g_variant_new call that it is passed to takes over.
GVariant* empty_attributes()
{
    return g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0);
}

// The rectangle starts out zeroed, so a failed GetWindowRect that writes nothing gives an empty
// rectangle and not garbage.
RECT window_rect(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Where the character at a byte offset is on the screen, in logical pixels:
// from the edit box's or the label's layout, else the whole window.
RECT character_rect(HWND hwnd, size_t byte)
{
    RECT box{};
    // The two layouts are tried in turn, and each one refuses a window it does not apply to. The
    // fallback is already in screen coordinates, so it returns before the client to screen step
    // below.
    if (!edit_character_box(hwnd, byte, box) && !static_character_box(hwnd, byte, box))
        return window_rect(hwnd);
    POINT tl{box.left, box.top};
    POINT br{box.right, box.bottom};
    ClientToScreen(hwnd, &tl);
    ClientToScreen(hwnd, &br);
    return {tl.x, tl.y, br.x, br.y};
}

// Selecting in the edit box by characters, through its own message.
void select_characters(HWND hwnd, std::string const& text, long anchor, long caret)
{
    // Sent, not posted, so the selection has changed before the bus call is answered. Equal anchor
    // and caret leave no selection and just move the caret. In "añb" characters 1 to 2 become
    // bytes 1 to 3, as ñ takes two bytes.
    SendMessage(hwnd, EM_SETSEL, byte_offset(text, anchor), byte_offset(text, caret));
}

} // namespace

// The GDBus callbacks and the answers behind them. They are static because GDBus takes plain
// function pointers; the AccessibleObjects instance travels in the user data pointer. GDBus first
// asks describe and dispatch whether an object exists and has the interface, then calls method,
// get_property or set_property, which look the path up again.
struct Dispatch {
    static AccessibleObjects& self(gpointer data) { return *static_cast<AccessibleObjects*>(data); }

    // An AT-SPI object reference is a bus name and a path. A null hwnd stands for the application
    // object, which is how GetApplication and the parent of a top-level window come out right.
    static GVariant* reference(AccessibleObjects& o, HWND hwnd)
    {
        return g_variant_new("(so)", g_dbus_connection_get_unique_name(o.m_bus),
                             path_of(hwnd).c_str());
    }

    // The root's parent lives in another process, so it is the pair stored by set_parent. For a
    // window the parent is one of our own objects and carries our own bus name.
    static GVariant* parent_reference(AccessibleObjects& o, bool root, HWND hwnd)
    {
        if (root)
            return g_variant_new("(so)", o.m_parent_bus.c_str(), o.m_parent_path.c_str());
        return reference(o, parent_of(hwnd));
    }

    // ---- Subtree ----

    static gchar** enumerate(GDBusConnection*, const gchar*, const gchar*, gpointer)
    {
        // Introspection lists the application and the windows only. Menu items are left out here,
        // and dispatch still reaches them because of the flag given at registration.
        std::vector<std::string> nodes{"root"};
        // An explicit stack walks the tree, starting from the top-level windows. Order does not
        // matter to GDBus, so taking from the back is enough.
        std::vector<HWND> pending = children_of(nullptr);
        while (!pending.empty()) {
            HWND h = pending.back();
            pending.pop_back();
            // GDBus wants names relative to the subtree, so the prefix is cut off; describe and
            // dispatch put it back.
            nodes.push_back(path_of(h).substr(std::strlen(path_prefix)));
            for (HWND c : children_of(h))
                pending.push_back(c);
        }
        // The extra zeroed slot is the terminating null. GDBus frees the array and the strings, so
        // both must come from GLib's allocator.
        gchar** out = g_new0(gchar*, nodes.size() + 1);
        for (size_t i = 0; i < nodes.size(); ++i)
            out[i] = g_strdup(nodes[i].c_str());
        return out;
    }

    static GDBusInterfaceInfo** describe(GDBusConnection*, const gchar*, const gchar*,
                                         const gchar* node, gpointer)
    {
        // A null node means the subtree's own path, which holds no object, only the nodes below
        // it.
        if (!node)
            return nullptr;
        bool root = false;
        HWND hwnd = window_at(std::string(path_prefix) + node, root);
        Item item;
        // A path is tried as a window first and as a menu item only when that fails. The lookups
        // in dispatch, get_property and method keep the same order, so one path means the same
        // object in all of them.
        bool is_item = !root && !hwnd && item_of(std::string(path_prefix) + node, item);
        if (!root && !hwnd && !is_item)
            return nullptr;
        auto names = is_item ? item_interfaces() : interfaces_of(root, hwnd);
        // The array is null terminated and handed over to GDBus, which drops one reference on each
        // entry. Hence the extra slot, and the ref taken on descriptions that are owned elsewhere
        // and must outlive this reply.
        GDBusInterfaceInfo** out = g_new0(GDBusInterfaceInfo*, names.size() + 1);
        for (size_t i = 0; i < names.size(); ++i)
            out[i] = g_dbus_interface_info_ref(interface_info(names[i]));
        return out;
    }

    // Decides whether a call may go on: null makes GDBus answer that the object or interface does
    // not exist. The handlers rely on this, as text or component would otherwise be called for an
    // object without that interface.
    static const GDBusInterfaceVTable* dispatch(GDBusConnection*, const gchar*, const gchar*,
                                                const gchar* iface, const gchar* node,
                                                gpointer* out_data, gpointer data)
    {
        // Static because GDBus uses the table after this function has returned.
        static const GDBusInterfaceVTable vtable = {
            &Dispatch::method, &Dispatch::get_property, &Dispatch::set_property, {}};
        if (!node)
            return nullptr;
        bool root = false;
        std::string path = std::string(path_prefix) + node;
        HWND hwnd = window_at(path, root);
        Item item;
        if (!root && !hwnd) {
            if (!item_of(path, item))
                return nullptr;
            bool known = false;
            // The window's list does not cover items, so the interface is checked against the
            // items' own list.
            for (const char* i : item_interfaces())
                known = known || !std::strcmp(i, iface);
            if (!known)
                return nullptr;
        } else if (!has_interface(root, hwnd, iface)) {
            return nullptr;
        }
        *out_data = data;
        return &vtable;
    }

    // ---- Properties ----

    static GVariant* get_property(GDBusConnection*, const gchar*, const gchar* path,
                                  const gchar* iface, const gchar* name, GError** error,
                                  gpointer data)
    {
        // Properties are worked out anew on each read and nothing is cached, so a client that asks
        // again sees the present name, child count or caret.
        AccessibleObjects& o = self(data);
        bool root = false;
        HWND hwnd = window_at(path, root);
        std::string p = name;
        Item item;
        if (!root && !hwnd && item_of(path, item)) {
            if (!std::strcmp(iface, accessible_iface)) {
                // The item's text is passed as a C string and copied into the variant, so it does
                // not matter that item is local to this call.
                if (p == "Name")
                    return g_variant_new_string(item.item.separator ? "" : item.item.text.c_str());
                if (p == "Description" || p == "Locale" || p == "AccessibleId")
                    return g_variant_new_string("");
                if (p == "Parent")
                    return reference(o, item.menu);
                if (p == "ChildCount")
                    return g_variant_new_int32(0);
            } else if (!std::strcmp(iface, action_iface) && p == "NActions") {
                // A separator cannot be chosen, so it has no action. GetActions gives an empty
                // list for it, in step with this count.
                return g_variant_new_int32(item.item.separator ? 0 : 1);
            }
            // An item's properties end here, so that an unknown one does not fall through to the
            // window branches below, where hwnd would be null.
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
            return nullptr;
        }
        // The window or menu may have gone since the client got the path, so a failed lookup is an
        // ordinary error reply.
        if (!root && !hwnd) {
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
            return nullptr;
        }
        if (!std::strcmp(iface, accessible_iface)) {
            if (p == "Name")
                return g_variant_new_string(root ? program_name().c_str() : name_of(hwnd).c_str());
            if (p == "Description" || p == "Locale" || p == "AccessibleId")
                return g_variant_new_string("");
            if (p == "Parent")
                return parent_reference(o, root, hwnd);
            // An open menu's children are its items, which are not windows, so they are counted
            // from the menu. For the root hwnd is null and children_of gives the top-level
            // windows.
            if (p == "ChildCount")
                return g_variant_new_int32(kind_of(hwnd) == Kind::menu
                                               ? menu_item_count(hwnd)
                                               : static_cast<gint32>(children_of(hwnd).size()));
        } else if (!std::strcmp(iface, application_iface)) {
            if (p == "ToolkitName")
                return g_variant_new_string("winsys");
            if (p == "Version")
                return g_variant_new_string(WINSYS_A11Y_VERSION);
            if (p == "AtspiVersion")
                return g_variant_new_string("2.1");
            // Whatever set_property last stored; the number is kept for the other side and has no
            // use in the code here.
            if (p == "Id")
                return g_variant_new_int32(o.m_app_id);
        } else if (!std::strcmp(iface, text_iface)) {
            std::string text = text_of(hwnd);
            if (p == "CharacterCount")
                return g_variant_new_int32(static_cast<gint32>(character_count(text)));
            // The model keeps the caret in bytes. With "añb" and the caret before b, byte 3 is
            // reported as character 2. A label has no model and reports 0.
            if (p == "CaretOffset") {
                EditModel* model = edit_model(hwnd);
                return g_variant_new_int32(
                    model ? static_cast<gint32>(character_offset(text, model->caret())) : 0);
            }
        } else if (!std::strcmp(iface, action_iface)) {
            if (p == "NActions")
                return g_variant_new_int32(1);
        }
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return nullptr;
    }

    static gboolean set_property(GDBusConnection*, const gchar*, const gchar* path,
                                 const gchar* iface, const gchar* name, GVariant* value,
                                 GError** error, gpointer data)
    {
        bool root = false;
        // Called only for the root flag; which window it finds makes no difference, as no window
        // property can be written.
        window_at(path, root);
        // The application's Id is the one writable property: the accessibility registry assigns it
        // when the application is embedded. Any other write is refused as read-only.
        if (root && !std::strcmp(iface, application_iface) && !std::strcmp(name, "Id")) {
            self(data).m_app_id = g_variant_get_int32(value);
            return TRUE;
        }
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", name);
        return FALSE;
    }

    // ---- Methods ----

    static void empty_cache(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar*, GVariant*, GDBusMethodInvocation* call, gpointer)
    {
        // The array needs its full element type even with no elements, because GDBus checks the
        // reply against the signature the interface declares.
        g_dbus_method_invocation_return_value(
            call, g_variant_new(
                      "(@a((so)(so)(so)iiassusau))",
                      g_variant_new_array(G_VARIANT_TYPE("((so)(so)(so)iiassusau)"), nullptr, 0)));
    }

    // Resolves the path, then hands over to one function per interface. Each returns a reply, or
    // null for a method it does not know. This is the only place where they are answered, so every
    // call gets exactly one reply.
    static void method(GDBusConnection*, const gchar*, const gchar* path, const gchar* iface,
                       const gchar* method, GVariant* args, GDBusMethodInvocation* call,
                       gpointer data)
    {
        AccessibleObjects& o = self(data);
        bool root = false;
        HWND hwnd = window_at(path, root);
        GVariant* reply = nullptr;
        Item item;
        // Item is filled only when the path is no window. If neither lookup succeeds, reply stays
        // null and the caller gets an error instead of waiting for its timeout.
        if (!root && !hwnd && item_of(path, item)) {
            reply = menu_item(o, item, iface, method, args);
        } else if (root || hwnd) {
            std::string m = method;
            if (!std::strcmp(iface, accessible_iface))
                reply = accessible(o, root, hwnd, m, args);
            else if (!std::strcmp(iface, application_iface))
                reply = application(m);
            else if (!std::strcmp(iface, component_iface))
                reply = component(o, hwnd, m, args);
            else if (!std::strcmp(iface, text_iface))
                reply = text(hwnd, m, args);
            else if (!std::strcmp(iface, editable_text_iface))
                reply = editable_text(hwnd, m, args);
            else if (!std::strcmp(iface, action_iface))
                reply = action(hwnd, m, args);
        }
        // Either branch uses up the invocation, and the first also takes over the floating reply.
        // Neither may be touched afterwards.
        if (reply)
            g_dbus_method_invocation_return_value(call, reply);
        else
            g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                                  "%s.%s is not answered here", iface, method);
    }

    static GVariant* accessible(AccessibleObjects& o, bool root, HWND hwnd, std::string const& m,
                                GVariant* args)
    {
        // Menus are handled before the general child methods, because those list child windows and
        // a menu's children are its items.
        if (!root && kind_of(hwnd) == Kind::menu &&
            (m == "GetChildAtIndex" || m == "GetChildren")) {
            int n = menu_item_count(hwnd);
            if (m == "GetChildAtIndex") {
                gint32 i = 0;
                g_variant_get(args, "(i)", &i);
                // An index out of range is not an error: the reply is a reference with the null
                // path. With 4 items, 0 to 3 give an item, and -1 or 4 the null path.
                return g_variant_new("((so))", g_dbus_connection_get_unique_name(o.m_bus),
                                     i >= 0 && i < n ? item_path(hwnd, i).c_str() : null_path);
            }
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a(so)"));
            for (int i = 0; i < n; ++i)
                g_variant_builder_add(&b, "(so)", g_dbus_connection_get_unique_name(o.m_bus),
                                      item_path(hwnd, i).c_str());
            return g_variant_new("(a(so))", &b);
        }
        if (m == "GetChildAtIndex") {
            gint32 i = 0;
            g_variant_get(args, "(i)", &i);
            // The list is taken once, so the check and the access below see the same children.
            auto children = children_of(hwnd);
            if (i < 0 || static_cast<size_t>(i) >= children.size())
                return g_variant_new("((so))", g_dbus_connection_get_unique_name(o.m_bus),
                                     null_path);
            return g_variant_new("(@(so))", reference(o, children[static_cast<size_t>(i)]));
        }
        if (m == "GetChildren") {
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a(so)"));
            for (HWND c : children_of(hwnd))
                g_variant_builder_add_value(&b, reference(o, c));
            return g_variant_new("(a(so))", &b);
        }
        // The index is a position in the parent's children_of list, the same list GetChildAtIndex
        // reads, so the two are inverse. For a top-level window that list is the application's
        // children.
        if (m == "GetIndexInParent") {
            if (root)
                return g_variant_new("(i)", -1);
            auto siblings = children_of(parent_of(hwnd));
            auto it = std::find(siblings.begin(), siblings.end(), hwnd);
            return g_variant_new(
                "(i)", it == siblings.end() ? -1 : static_cast<gint32>(it - siblings.begin()));
        }
        // The states and interfaces are passed as functions, so the work is done only if the
        // method asks for it. They capture locals by reference, which is sound because described
        // calls them before it returns and does not keep them.
        return described(
            o, m, root ? Role::application : role_of(hwnd),
            [&] { return root ? std::vector<State>{} : states_of(hwnd); },
            [&] { return interfaces_of(root, hwnd); });
    }

    // What windows and menu items answer alike, from their role, states and
    // interfaces (found only for the methods that ask for them); nullptr for
    // any other method.
    static GVariant* described(AccessibleObjects& o, std::string const& m, Role role,
                               std::function<std::vector<State>()> const& states,
                               std::function<std::vector<const char*>()> const& interfaces)
    {
        // A null builder for an array of known type makes an empty array, so the reply says that
        // there are no relations.
        if (m == "GetRelationSet")
            return g_variant_new("(a(ua(so)))", nullptr);
        if (m == "GetRole")
            return g_variant_new("(u)", static_cast<guint32>(role));
        if (m == "GetRoleName" || m == "GetLocalizedRoleName")
            return g_variant_new("(s)", role_name(role));
        if (m == "GetState") {
            // AT-SPI sends the state set as two 32-bit words, and clients expect both even when
            // one is zero. The order matters: words[0] goes first and holds the lower-numbered
            // states.
            std::uint32_t words[2] = {0, 0};
            state_words(states(), words);
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("au"));
            g_variant_builder_add(&b, "u", words[0]);
            g_variant_builder_add(&b, "u", words[1]);
            return g_variant_new("(au)", &b);
        }
        if (m == "GetAttributes") {
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
            g_variant_builder_add(&b, "{ss}", "toolkit", "winsys");
            return g_variant_new("(a{ss})", &b);
        }
        if (m == "GetApplication")
            return g_variant_new("(@(so))", reference(o, nullptr));
        if (m == "GetInterfaces") {
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
            for (const char* i : interfaces())
                g_variant_builder_add(&b, "s", i);
            // g_variant_new takes over the builder's contents and ends it, so the builder needs no
            // clearing here or in the other replies made this way.
            return g_variant_new("(as)", &b);
        }
        return nullptr;
    }

    // An item of an open popup menu: Accessible, Component and Action.
    static GVariant* menu_item(AccessibleObjects& o, Item const& i, const char* iface,
                               std::string const& m, GVariant* args)
    {
        if (!std::strcmp(iface, accessible_iface)) {
            if (m == "GetChildAtIndex")
                return g_variant_new("((so))", g_dbus_connection_get_unique_name(o.m_bus),
                                     null_path);
            if (m == "GetChildren")
                return g_variant_new("(@a(so))",
                                     g_variant_new_array(G_VARIANT_TYPE("(so)"), nullptr, 0));
            // The index parsed from the path, which is also the item's place in the menu's
            // GetChildren reply.
            if (m == "GetIndexInParent")
                return g_variant_new("(i)", i.index);
            // Menu items come to the same answers as windows, with the role depending on whether
            // the item is a separator. The captured item is alive for the whole call.
            return described(
                o, m, i.item.separator ? Role::separator : Role::menu_item,
                [&] { return item_states(i); }, item_interfaces);
        }
        if (!std::strcmp(iface, component_iface)) {
            RECT r = item_on_screen(i);
            if (m == "GetExtents" || m == "GetPosition") {
                guint32 coords = 0;
                g_variant_get(args, "(u)", &coords);
                // The menu is the item's top-level and its parent.
                r = on_bus(i.menu, r, coords);
                if (m == "GetPosition")
                    return g_variant_new("(ii)", r.left, r.top);
                return g_variant_new("((iiii))", r.left, r.top, r.width(), r.height());
            }
            if (m == "GetSize") {
                // Goes through on_bus, as GetExtents does, so that both report a size in the same
                // units.
                RECT d = on_bus(i.menu, r, 0);
                return g_variant_new("(ii)", d.width(), d.height());
            }
            if (m == "Contains") {
                gint32 x = 0, y = 0;
                guint32 coords = 0;
                g_variant_get(args, "(iiu)", &x, &y, &coords);
                // The point is brought to the screen instead of the rectangle to the bus, because
                // item_on_screen already gives screen coordinates.
                POINT p = to_screen(i.menu, {x, y}, coords);
                return g_variant_new("(b)", r.contains(p));
            }
            if (m == "GetAccessibleAtPoint")
                return g_variant_new("((so))", g_dbus_connection_get_unique_name(o.m_bus),
                                     null_path);
            if (m == "GetLayer") // AtspiComponentLayer: 5 popup
                return g_variant_new("(u)", 5u);
            return component_alike(m);
        }
        if (!std::strcmp(iface, action_iface)) {
            // The item's mnemonic is its key binding: "mnemonic;path;shortcut".
            std::string binding = i.item.mnemonic;
            if (m == "GetActions") {
                GVariantBuilder b;
                g_variant_builder_init(&b, G_VARIANT_TYPE("a(sss)"));
                // A separator gets an empty list, matching its NActions of 0.
                if (!i.item.separator)
                    g_variant_builder_add(&b, "(sss)", "click", "", binding.c_str());
                return g_variant_new("(a(sss))", &b);
            }
            // The methods left all take a single index, so it is read once here. GetActions takes
            // no argument and therefore has to be answered above.
            gint32 n = 0;
            g_variant_get(args, "(i)", &n);
            // The only valid index is 0, and only on an item that can be chosen. For anything else
            // the strings come back empty and DoAction says false.
            bool ours = n == 0 && !i.item.separator;
            if (m == "GetName" || m == "GetLocalizedName")
                return g_variant_new("(s)", ours ? "click" : "");
            if (m == "GetDescription")
                return g_variant_new("(s)", "");
            if (m == "GetKeyBinding")
                return g_variant_new("(s)", ours ? binding.c_str() : "");
            // The menu is asked to choose only when the index is ours; otherwise the test stops
            // short and the reply is false.
            if (m == "DoAction")
                return g_variant_new("(b)", ours && choose_popup_item(i.menu, i.index));
            return nullptr;
        }
        return nullptr;
    }

    // Only the root offers this interface, so no window is passed in. Both replies are empty
    // strings, not errors.
    static GVariant* application(std::string const& m)
    {
        if (m == "GetLocale")
            return g_variant_new("(s)", "");
        if (m == "GetApplicationBusAddress")
            return g_variant_new("(s)", ""); // no peer-to-peer connections
        return nullptr;
    }

    static GVariant* component(AccessibleObjects& o, HWND hwnd, std::string const& m,
                               GVariant* args)
    {
        if (m == "Contains" || m == "GetAccessibleAtPoint") {
            gint32 x = 0, y = 0;
            guint32 coords = 0;
            g_variant_get(args, "(iiu)", &x, &y, &coords);
            // Coordinates arrive relative to whatever coords names. They are turned into screen
            // coordinates once, to be compared with window rectangles as they are.
            POINT p = to_screen(hwnd, {x, y}, coords);
            RECT r = window_rect(hwnd);
            if (m == "Contains")
                return g_variant_new("(b)", r.contains(p));
            // Looks at direct children only and takes the first visible one under the point; a
            // client goes deeper by asking that child in turn. If none is hit, the reply is the
            // null path and not this window.
            for (HWND c : children_of(hwnd))
                if (IsWindowVisible(c) && window_rect(c).contains(p))
                    return g_variant_new("(@(so))", reference(o, c));
            return g_variant_new("((so))", g_dbus_connection_get_unique_name(o.m_bus), null_path);
        }
        if (m == "GetExtents" || m == "GetPosition") {
            guint32 coords = 0;
            g_variant_get(args, "(u)", &coords);
            RECT r = extents_of(hwnd, coords);
            if (m == "GetPosition")
                return g_variant_new("(ii)", r.left, r.top);
            return g_variant_new("((iiii))", r.left, r.top, r.width(), r.height());
        }
        if (m == "GetSize") {
            // Only width and height are used, so the choice of origin does not affect the reply.
            RECT r = extents_of(hwnd, 0);
            return g_variant_new("(ii)", r.width(), r.height());
        }
        if (m == "GetLayer") // AtspiComponentLayer: 3 widget, 5 popup, 7 window
            return g_variant_new("(u)", kind_of(hwnd) == Kind::frame  ? 7u
                                        : kind_of(hwnd) == Kind::menu ? 5u
                                                                      : 3u);
        // Falls through to the answers shared with menu items; null from there becomes the unknown
        // method error.
        return component_alike(m);
    }

    // What every object's Component answers alike: no stacking among
    // siblings, no focus taken at a screen reader's word, opaque.
    static GVariant* component_alike(std::string const& m)
    {
        if (m == "GetMDIZOrder")
            return g_variant_new("(n)", static_cast<gint16>(0));
        // Answered with false rather than left out, so a client learns that the focus did not
        // move.
        if (m == "GrabFocus")
            return g_variant_new("(b)", FALSE);
        if (m == "GetAlpha")
            return g_variant_new("(d)", 1.0);
        return nullptr;
    }

    // Sends the text of a span along with its ends. The ends are character offsets, so a client
    // can pass them straight back in its next request.
    static GVariant* span_reply(std::string const& text, Span s)
    {
        return g_variant_new("(sii)", characters(text, s).c_str(), static_cast<gint32>(s.start),
                             static_cast<gint32>(s.end));
    }

    static GVariant* text(HWND hwnd, std::string const& m, GVariant* args)
    {
        // The text is fetched once, and every offset in this call is converted against this copy,
        // so the conversions agree with each other.
        std::string text = text_of(hwnd);
        // Null for a label, which offers this interface too. The reading methods must cope with
        // that; those that change something are cut off further down.
        EditModel* model = edit_model(hwnd);
        long n = character_count(text);
        if (m == "GetText") {
            gint32 start = 0, end = 0;
            g_variant_get(args, "(ii)", &start, &end);
            return g_variant_new("(s)", characters(text, start, end).c_str());
        }
        if (m == "GetTextAtOffset" || m == "GetTextBeforeOffset" || m == "GetTextAfterOffset") {
            gint32 offset = 0;
            guint32 boundary = 0;
            g_variant_get(args, "(iu)", &offset, &boundary);
            // The three older methods differ only in direction: -1 is the span before the one at
            // the offset, 0 the span itself and 1 the one after it.
            int which = m == "GetTextAtOffset" ? 0 : m == "GetTextBeforeOffset" ? -1 : 1;
            return span_reply(text, boundary_span(text, offset, boundary, which));
        }
        if (m == "GetStringAtOffset") {
            gint32 offset = 0;
            guint32 granularity = 0;
            g_variant_get(args, "(iu)", &offset, &granularity);
            return span_reply(text, granularity_span(text, offset, granularity));
        }
        if (m == "GetCharacterAtOffset") {
            gint32 offset = 0;
            g_variant_get(args, "(i)", &offset);
            // The offset equal to the length is where the caret stands at the end, and no
            // character is there, so it gives 0. In "añb" offset 2 is byte 3 and gives 98, the
            // code of b, while offset 3 gives 0.
            if (offset < 0 || offset >= n)
                return g_variant_new("(i)", 0);
            return g_variant_new("(i)", static_cast<gint32>(g_utf8_get_char(
                                            text.c_str() + byte_offset(text, offset))));
        }
        if (m == "GetAttributeValue")
            return g_variant_new("(s)", "");
        // The text has no attributes, so one run covers all of it, from 0 to its length. A client
        // that steps from run to run is done after one call.
        if (m == "GetAttributes" || m == "GetAttributeRun")
            return g_variant_new("(@a{ss}ii)", empty_attributes(), 0, static_cast<gint32>(n));
        if (m == "GetDefaultAttributes" || m == "GetDefaultAttributeSet")
            return g_variant_new("(@a{ss})", empty_attributes());
        if (m == "GetCharacterExtents" || m == "GetRangeExtents") {
            gint32 start = 0, end = 0;
            guint32 coords = 0;
            if (m == "GetCharacterExtents") {
                g_variant_get(args, "(iu)", &start, &coords);
                // A single character is handled as a range of one, so both methods share the code
                // below.
                end = start + 1;
            } else {
                g_variant_get(args, "(iiu)", &start, &end, &coords);
            }
            // Start is clamped first because it is the lower bound for end; std::clamp needs its
            // bounds in order. With 5 characters, 3 to 9 becomes 3 to 5, and 4 to 2 becomes 4 to
            // 4.
            start = std::clamp<gint32>(start, 0, static_cast<gint32>(n));
            end = std::clamp<gint32>(end, start, static_cast<gint32>(n));
            // The first box is taken outside the loop, so an empty range still gives the place at
            // start, such as the caret's at the end of the text.
            RECT r = character_rect(hwnd, byte_offset(text, start));
            for (gint32 i = start + 1; i < end; ++i) {
                RECT c = character_rect(hwnd, byte_offset(text, i));
                // Grows to the smallest rectangle around all boxes so far. Boxes spanning 10 to 18
                // and 18 to 25 across give 10 to 25. A range over several lines gives one
                // rectangle around them all.
                r = {std::min(r.left, c.left), std::min(r.top, c.top), std::max(r.right, c.right),
                     std::max(r.bottom, c.bottom)};
            }
            // Converted once at the end: the union is made in screen coordinates, and only the
            // result goes into the client's coordinate type.
            r = on_bus(hwnd, r, coords);
            return g_variant_new("(iiii)", r.left, r.top, r.width(), r.height());
        }
        if (m == "GetOffsetAtPoint") {
            gint32 x = 0, y = 0;
            guint32 coords = 0;
            g_variant_get(args, "(iiu)", &x, &y, &coords);
            // Only the edit box can map a point to an offset, so a label answers -1, as does a
            // point outside the window.
            if (!model)
                return g_variant_new("(i)", -1);
            POINT p = to_screen(hwnd, {x, y}, coords);
            if (!window_rect(hwnd).contains(p))
                return g_variant_new("(i)", -1);
            // edit_index_at takes a point in client coordinates, while the window test above
            // needed screen coordinates, so the conversion has to come after it.
            ScreenToClient(hwnd, &p);
            return g_variant_new(
                "(i)", static_cast<gint32>(character_offset(text, edit_index_at(hwnd, p))));
        }
        if (m == "GetNSelections")
            return g_variant_new("(i)", model && model->has_selection() ? 1 : 0);
        if (m == "GetSelection") {
            gint32 i = 0;
            g_variant_get(args, "(i)", &i);
            // There is at most one selection, so only index 0 can exist. Asking for a missing one
            // gives the empty range 0 to 0, not an error.
            if (!model || !model->has_selection() || i != 0)
                return g_variant_new("(ii)", 0, 0);
            return g_variant_new(
                "(ii)", static_cast<gint32>(character_offset(text, model->selection_start())),
                static_cast<gint32>(character_offset(text, model->selection_end())));
        }
        // From here on model is not null. A label answers false to the four methods that would
        // change something, which tells the client that nothing happened, and null to any other
        // name.
        if (!model) // changing the selection or the caret: the edit box only
            return m == "SetCaretOffset" || m == "AddSelection" || m == "RemoveSelection" ||
                           m == "SetSelection"
                       ? g_variant_new("(b)", FALSE)
                       : nullptr;
        if (m == "SetCaretOffset") {
            gint32 offset = 0;
            g_variant_get(args, "(i)", &offset);
            select_characters(hwnd, text, offset, offset);
            return g_variant_new("(b)", TRUE);
        }
        if (m == "AddSelection" || m == "SetSelection") {
            gint32 i = 0, start = 0, end = 0;
            // AddSelection carries no index, so i keeps its 0 and passes the index test.
            // AddSelection answers false while something is selected; SetSelection with index 0
            // goes ahead either way.
            if (m == "AddSelection")
                g_variant_get(args, "(ii)", &start, &end);
            else
                g_variant_get(args, "(iii)", &i, &start, &end);
            // One selection only: adding replaces it.
            if (i != 0 || (m == "AddSelection" && model->has_selection()))
                return g_variant_new("(b)", FALSE);
            // The start becomes the anchor and the end the caret, so after selecting 2 to 5 the
            // caret stands at 5.
            select_characters(hwnd, text, start, end);
            return g_variant_new("(b)", TRUE);
        }
        if (m == "RemoveSelection") {
            gint32 i = 0;
            g_variant_get(args, "(i)", &i);
            if (i != 0 || !model->has_selection())
                return g_variant_new("(b)", FALSE);
            // Selecting from the caret to itself drops the selection and leaves the caret in
            // place. The model's byte offset becomes characters here because select_characters
            // expects those.
            long caret = character_offset(text, model->caret());
            select_characters(hwnd, text, caret, caret);
            return g_variant_new("(b)", TRUE);
        }
        return nullptr;
    }

    // Every change goes through the edit box's one change point, which keeps
    // it within the width limit and tells the parent, as typing does.
    static GVariant* editable_text(HWND hwnd, std::string const& m, GVariant* args)
    {
        std::string text = text_of(hwnd);
        if (m == "SetTextContents") {
            const gchar* s = nullptr;
            g_variant_get(args, "(&s)", &s);
            // From byte 0 to the size in bytes covers the whole text. The client gets
            // edit_replace's own result, so it learns when the edit box turned the change down.
            return g_variant_new("(b)", edit_replace(hwnd, 0, text.size(), s));
        }
        if (m == "InsertText") {
            gint32 position = 0, length = 0;
            const gchar* s = nullptr;
            g_variant_get(args, "(i&si)", &position, &s, &length);
            // Points into args, which GDBus keeps alive during the call, so nothing is copied
            // before edit_replace runs. A negative length, or one at or past the end, leaves the
            // whole string in use.
            std::string_view insert = s;
            // The length is in bytes; never cut inside a character.
            if (length >= 0 && static_cast<size_t>(length) < insert.size()) {
                const char* end = s + length;
                // A cut inside a character makes the validation fail, and the end then moves back
                // to where that character starts. With "añb" and length 2, the cut falls inside ñ,
                // the end goes back to byte 1, and only "a" is inserted.
                if (!g_utf8_validate(s, length, nullptr))
                    end = g_utf8_find_prev_char(s, end + 1);
                insert = insert.substr(0, end ? static_cast<size_t>(end - s) : 0);
            }
            size_t at = byte_offset(text, position);
            // An empty range at the position, so nothing is removed and the text goes in between.
            return g_variant_new("(b)", edit_replace(hwnd, at, at, insert));
        }
        if (m == "DeleteText") {
            gint32 start = 0, end = 0;
            g_variant_get(args, "(ii)", &start, &end);
            // A negative end means up to the end of the text. It has to be replaced before the
            // ends are put in order, or it would be swapped in as the start.
            if (end < 0)
                end = static_cast<gint32>(character_count(text));
            if (start > end)
                std::swap(start, end);
            return g_variant_new(
                "(b)", edit_replace(hwnd, byte_offset(text, start), byte_offset(text, end), ""));
        }
        return nullptr;
    }

    // Reached for buttons only, as interfaces_of gives this interface to no other kind of window.
    static GVariant* action(HWND hwnd, std::string const& m, GVariant* args)
    {
        if (m == "GetActions") {
            GVariantBuilder b;
            g_variant_builder_init(&b, G_VARIANT_TYPE("a(sss)"));
            g_variant_builder_add(&b, "(sss)", "click", click_description, "");
            return g_variant_new("(a(sss))", &b);
        }
        gint32 i = 0;
        // The methods after GetActions all take one index, and index 0, the click, is the only
        // action.
        g_variant_get(args, "(i)", &i);
        bool ours = i == 0;
        if (m == "GetName" || m == "GetLocalizedName")
            return g_variant_new("(s)", ours ? "click" : "");
        if (m == "GetDescription")
            return g_variant_new("(s)", ours ? click_description : "");
        if (m == "GetKeyBinding")
            return g_variant_new("(s)", "");
        if (m == "DoAction") {
            // A disabled button refuses, as it would a real click. The caller gets false and
            // nothing is posted.
            if (!ours || !IsWindowEnabled(hwnd))
                return g_variant_new("(b)", FALSE);
            // What a click does: the button takes the focus (a click lands
            // only in the active window, so only there), then it tells its
            // parent it was clicked. Posted, so that the copy runs from the
            // message loop like a click's, after this call has been answered.
            HWND top = hwnd;
            // Climbs to the outermost window, because activation belongs to the top-level and not
            // to the button.
            while (HWND parent = GetParent(top))
                top = parent;
            if (GetActiveWindow() == top)
                SetFocus(hwnd);
            PostMessage(hwnd, BM_CLICK, 0, 0);
            // True means that the click was posted, not that its effects have taken place; the
            // parent hears of it later, from the message loop.
            return g_variant_new("(b)", TRUE);
        }
        return nullptr;
    }
};

// Both registrations hand GDBus a bare pointer to this object, with no function to free it, so the
// object has to live as long as they do. The destructor ends them.
AccessibleObjects::AccessibleObjects(GDBusConnection* bus) : m_bus(bus)
{
    static const GDBusSubtreeVTable vtable = {
        &Dispatch::enumerate, &Dispatch::describe, &Dispatch::dispatch, {}};
    // The flag lets calls reach nodes that enumerate does not list. Menu items need it, and so
    // does a window created after a listing. An id of 0 means that the registration failed.
    m_registration = g_dbus_connection_register_subtree(
        bus, subtree_path, &vtable, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, this,
        nullptr, nullptr);
    // Clients ask for a cache of the whole tree first; an empty one makes
    // them read each object when they need it, which is always current.
    static const GDBusInterfaceVTable cache = {&Dispatch::empty_cache, nullptr, nullptr, {}};
    m_cache = g_dbus_connection_register_object(
        bus, "/org/a11y/atspi/cache", interface_info(cache_iface), &cache, this, nullptr, nullptr);
}

// Unregistering stops GDBus from starting further calls with the pointer to this object. An id of
// 0 was never registered and is skipped, so a partly failed construction is cleaned up as well.
AccessibleObjects::~AccessibleObjects()
{
    if (m_registration)
        g_dbus_connection_unregister_subtree(m_bus, m_registration);
    if (m_cache)
        g_dbus_connection_unregister_object(m_bus, m_cache);
}

// Supplies what the root's Parent property reports. The path must be a valid D-Bus object path,
// since parent_reference puts it into a reply of that type.
void AccessibleObjects::set_parent(std::string bus_name, std::string path)
{
    m_parent_bus = std::move(bus_name);
    m_parent_path = std::move(path);
}

} // namespace winsys::a11y
