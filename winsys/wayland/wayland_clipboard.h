// CLIPBOARD through wl_data_device and PRIMARY through the primary selection
// protocol, both ways, never blocking. As owner we offer UTF-8 text under
// its usual names and write it to each reader's pipe as the pipe takes it;
// as requestor we read the owner's pipe as it fills. Both ends are
// non-blocking descriptors on the display's poller, and a transfer that
// makes no progress for a while is dropped, so that a reader that never
// reads or an owner that never writes cannot hold us.
#pragma once

#include <poll.h>

#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "winsys/boundary/display.h"
#include "winsys/boundary/incoming_text.h"
#include "winsys/wayland/wayland_offer_types.h"

struct wl_data_device;
struct wl_data_offer;
struct wl_data_source;
struct zwp_primary_selection_device_v1;
struct zwp_primary_selection_offer_v1;
struct zwp_primary_selection_source_v1;

namespace winsys {

class WaylandDisplay;

class WaylandClipboard {
public:
    // How long a reader or an owner may stay silent mid-transfer.
    static constexpr std::chrono::milliseconds patience{2000};

    explicit WaylandClipboard(WaylandDisplay&);
    ~WaylandClipboard();
    WaylandClipboard(WaylandClipboard const&) = delete;
    WaylandClipboard& operator=(WaylandClipboard const&) = delete;

    void set(Selection, std::string utf8);
    void request(Selection, TopLevelId requestor, size_t max_bytes);

    // An offer the compositor introduced: its MIME types, as they come.
    struct Offer {
        Selection which = Selection::clipboard;
        void* proxy = nullptr; // wl_data_offer or zwp_primary_selection_offer_v1
        WaylandOfferTypes types;
    };

    // Protocol callbacks.
    void on_offer(Selection, void* proxy);
    void on_selection(Selection, void* proxy);
    void on_send(Selection, void* source, char const* type, int fd);
    void on_cancelled(Selection, void* source);

private:
    struct Outgoing { // our text on its way to a reader
        int fd = -1;
        std::shared_ptr<std::string const> text;
        size_t offset = 0;
        TimePoint deadline;
    };
    struct Incoming { // an owner's text on its way to us
        int fd = -1;
        Selection which = Selection::clipboard;
        TopLevelId requestor = 0;
        bool latin1 = false;
        IncomingText text; // under the requestor's limit
        TimePoint deadline;
    };

    void destroy_offer(Offer*);
    void destroy_source(Selection);
    // Each transfer's pipe is watched on the display's poller, and the
    // poller wakes us when the first one in flight has been silent too long.
    void schedule();
    void expire(TimePoint now);
    void writable(int fd);
    void readable(int fd);
    void stop(int fd); // unwatched and closed
    void write_some(Outgoing&, bool& done);
    void read_some(Incoming&, bool& done);
    void deliver(Incoming&);

    WaylandDisplay& m_display;
    wl_data_device* m_data_device = nullptr;
    zwp_primary_selection_device_v1* m_primary_device = nullptr;
    std::list<std::unique_ptr<Offer>> m_offers; // introduced, not yet destroyed
    Offer* m_selection[2] = {nullptr, nullptr}; // the current owners' offers
    void* m_source[2] = {nullptr, nullptr};     // ours, while we own the selection
    std::shared_ptr<std::string const> m_text[2];
    std::list<Outgoing> m_outgoing;
    std::list<Incoming> m_incoming;
};

} // namespace winsys
