// Buffers are memfd-backed wl_shm pools of one buffer each, XRGB8888, which
// is cairo's RGB24 byte for byte. A buffer that missed some paints (it was
// held by the compositor) gets those parts copied too before it goes out.
#include "winsys/wayland/wayland_surface.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace winsys {

namespace {

// An empty rectangle counts as nothing, not as a point to be enclosed. A cleared {0,0,0,0} joined
// with {10,10,20,20} gives {10,10,20,20}, where plain min and max would stretch it to {0,0,20,20}
// and copy pixels nobody painted.
IRect united(IRect const& a, IRect const& b)
{
    if (a.width() <= 0 || a.height() <= 0)
        return b;
    if (b.width() <= 0 || b.height() <= 0)
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The low edge is clamped first, so it is a valid lower bound for the high one and the result is
// never inverted. In 30 by 8, {-5,3,40,10} becomes {0,3,30,8}, and a rectangle wholly to the right
// collapses to an empty one at x = 30.
IRect clipped(IRect r, int width, int height)
{
    r.left = std::clamp(r.left, 0, width);
    r.right = std::clamp(r.right, r.left, width);
    r.top = std::clamp(r.top, 0, height);
    r.bottom = std::clamp(r.bottom, r.top, height);
    return r;
}

} // namespace

struct WaylandSurface::Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    size_t size = 0;
    int width = 0, height = 0, stride = 0;
    bool busy = false;
    IRect missed; // device pixels painted since this buffer last went out

    ~Buffer()
    {
        // Once the proxy is destroyed no release event can reach this struct through the
        // listener's data pointer, so deleting it is the end of it on our side.
        if (buffer)
            wl_buffer_destroy(buffer);
        if (data)
            munmap(data, size);
    }
};

namespace {

// Only marks the buffer as reusable; the pixels that changed meanwhile are in missed and are
// copied when present() next picks it.
void buffer_release(void* data, wl_buffer*)
{
    static_cast<WaylandSurface::Buffer*>(data)->busy = false;
}

wl_buffer_listener const buffer_listener = {buffer_release};

void frame_done_cb(void* data, wl_callback*, std::uint32_t)
{
    static_cast<WaylandSurface*>(data)->frame_done();
}

wl_callback_listener const frame_listener = {frame_done_cb};

} // namespace

WaylandSurface::WaylandSurface(wl_shm* shm, wl_surface* surface) : m_shm(shm), m_surface(surface) {}

WaylandSurface::~WaylandSurface()
{
    if (m_cr)
        cairo_destroy(m_cr);
    // The callback carries this object as its data, so it must not outlive it. The wl_surface
    // itself is not destroyed here: the owner does that after this destructor.
    if (m_frame)
        wl_callback_destroy(m_frame);
    drop_buffers();
    if (m_image)
        cairo_surface_destroy(m_image);
}

void WaylandSurface::drop_buffers()
{
    for (Buffer* b : m_buffers)
        delete b;
    m_buffers.clear();
}

bool WaylandSurface::resize(int width, int height, double scale, bool integer_scale)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Rounded to the nearest pixel, halves away from zero: a width of 3 at scale 1.5 is 4.5 and
    // becomes 5. The smallest logical size is 1, so that there is an image to draw into.
    int dw = static_cast<int>(std::lround(width * scale));
    int dh = static_cast<int>(std::lround(height * scale));
    // Kept because m_scale is overwritten below, before the old image's scale is compared with the
    // new one.
    double old_scale = m_scale;
    if (scale != m_scale || integer_scale != m_integer_scale)
        m_scale_told = false;
    m_width = width;
    m_height = height;
    m_scale = scale;
    m_integer_scale = integer_scale;
    // The same device size needs no new image; only the factor cairo applies to logical
    // coordinates is brought up to date, and the caller is told that nothing was lost.
    if (m_image && dw == m_device_width && dh == m_device_height) {
        cairo_surface_set_device_scale(m_image, scale, scale);
        return false;
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, dw, dh);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (m_image && m_painted && scale == old_scale) {
        // The same scale: what still fits stays where it was.
        cairo_set_source_surface(cr, m_image, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    } else {
        m_painted = false; // drawn at another scale: nothing of it is kept
    }
    cairo_destroy(cr);
    if (m_image)
        cairo_surface_destroy(m_image);
    m_image = image;
    cairo_surface_set_device_scale(m_image, scale, scale);
    m_device_width = dw;
    m_device_height = dh;
    // Buffers of the old size are freed as the compositor lets them go.
    std::erase_if(m_buffers, [](Buffer* b) {
        if (b->busy)
            return false;
        delete b;
        return true;
    });
    // The image is new as a whole, so whatever damage was pending in the old size is replaced, not
    // merged.
    m_damage = {0, 0, dw, dh};
    return true;
}

cairo_t* WaylandSurface::begin()
{
    // Drawing before the first resize() still gets a valid context, on a single pixel.
    if (!m_image)
        resize(1, 1, 1.0, true);
    if (m_cr)
        cairo_destroy(m_cr);
    m_cr = cairo_create(m_image);
    return m_cr;
}

// Closes the context from begin() and only notes the damage; nothing reaches the compositor until
// present(). An image must exist, from resize() or begin().
void WaylandSurface::end(IRect const& dirty)
{
    if (m_cr) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
    }
    // present() reads the pixels directly, so cairo must have finished its writes to the image
    // first.
    cairo_surface_flush(m_image);
    m_painted = true;
    // Logical to device pixels, rounded outwards.
    IRect d{static_cast<int>(std::floor(dirty.left * m_scale)),
            static_cast<int>(std::floor(dirty.top * m_scale)),
            static_cast<int>(std::ceil(dirty.right * m_scale)),
            static_cast<int>(std::ceil(dirty.bottom * m_scale))};
    // At scale 1.5 a dirty {1,1,4,3} covers {1,1,6,5}: 1.5 goes down to 1 and 4.5 up to 5, so that
    // half-covered pixels are sent too. Added to the damage of earlier paints that have not gone
    // out.
    m_damage = united(m_damage, clipped(d, m_device_width, m_device_height));
}

void WaylandSurface::damage_all()
{
    m_damage = {0, 0, m_device_width, m_device_height};
}

WaylandSurface::Buffer* WaylandSurface::free_buffer()
{
    for (Buffer* b : m_buffers)
        if (!b->busy && b->width == m_device_width && b->height == m_device_height)
            return b;
    // A third buffer only while the two are both held; more than that means
    // the compositor keeps buffers it has no use for, and we wait for it.
    int same_size = 0;
    for (Buffer* b : m_buffers)
        same_size += b->width == m_device_width && b->height == m_device_height;
    if (same_size >= 3)
        return nullptr;
    auto b = std::make_unique<Buffer>();
    b->width = m_device_width;
    b->height = m_device_height;
    b->stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, b->width);
    b->size = static_cast<size_t>(b->stride) * static_cast<size_t>(b->height);
    int fd = memfd_create("winsys-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    if (ftruncate(fd, static_cast<off_t>(b->size)) != 0) {
        close(fd);
        return nullptr;
    }
    void* data = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    b->data = data;
    // The compositor gets its own handle on the memory and the wl_buffer keeps the pool's storage
    // alive, so both the pool object and our descriptor can go as soon as the buffer is made.
    wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, static_cast<std::int32_t>(b->size));
    b->buffer =
        wl_shm_pool_create_buffer(pool, 0, b->width, b->height, b->stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b->buffer, &buffer_listener, b.get());
    // A fresh buffer holds no pixels of ours, so its first use copies the whole image.
    b->missed = {0, 0, b->width, b->height};
    m_buffers.push_back(b.get());
    return b.release();
}

void WaylandSurface::present(bool mapped)
{
    // While a frame callback is pending the damage just stays in m_damage; frame_done() calls here
    // again and sends it all in one commit.
    if (!mapped || m_frame || !m_image || m_damage.width() <= 0 || m_damage.height() <= 0)
        return;
    Buffer* b = free_buffer();
    if (!b)
        return; // a release will come, and a paint after it
    // One box around both parts: missed {0,0,10,10} and damage {50,0,60,10} copy {0,0,60,10}. The
    // pixels between are copied needlessly but correctly, as the image holds the latest state of
    // each.
    IRect copy = clipped(united(b->missed, m_damage), b->width, b->height);
    auto const* src = cairo_image_surface_get_data(m_image);
    int src_stride = cairo_image_surface_get_stride(m_image);
    for (int y = copy.top; y < copy.bottom; ++y)
        std::memcpy(static_cast<unsigned char*>(b->data) + y * b->stride + copy.left * 4,
                    src + y * src_stride + copy.left * 4, static_cast<size_t>(copy.width()) * 4);
    b->missed = {};
    // The other buffers now lag behind by this damage. It must be recorded before m_damage is
    // cleared below, or they would later go out with stale parts.
    for (Buffer* other : m_buffers)
        if (other != b)
            other->missed = united(other->missed, m_damage);
    // The buffer scale is pending surface state like the attached buffer, so both take effect in
    // the same commit and the content is never shown at the wrong size in between.
    if (!m_scale_told) {
        wl_surface_set_buffer_scale(m_surface, m_integer_scale ? static_cast<int>(m_scale) : 1);
        m_scale_told = true;
    }
    wl_surface_attach(m_surface, b->buffer, 0, 0);
    // Only the new damage is announced, not the wider copy: what this buffer had missed is already
    // on the screen from the buffers sent in between.
    wl_surface_damage_buffer(m_surface, m_damage.left, m_damage.top, m_damage.width(),
                             m_damage.height());
    // Requested before the commit, since a frame callback belongs to the commit that follows it.
    m_frame = wl_surface_frame(m_surface);
    wl_callback_add_listener(m_frame, &frame_listener, this);
    b->busy = true;
    m_damage = {};
    wl_surface_commit(m_surface);
    m_presented = true;
}

// A surface without a role gets no more frames, and a callback left pending would make present()
// return early for good after the next mapping.
void WaylandSurface::unmapped()
{
    if (m_frame) {
        wl_callback_destroy(m_frame);
        m_frame = nullptr;
    }
    // A new mapping starts from a whole buffer.
    m_damage = {0, 0, m_device_width, m_device_height};
    m_scale_told = false;
}

// m_frame must be cleared before present(), which does nothing while it is set. Mapped can be
// taken as true, because unmapped() destroys the callback.
void WaylandSurface::frame_done()
{
    if (m_frame) {
        wl_callback_destroy(m_frame);
        m_frame = nullptr;
    }
    present(true);
}

} // namespace winsys
