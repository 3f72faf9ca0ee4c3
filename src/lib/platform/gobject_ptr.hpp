// Owning pointer for GObject instances (and other ref-counted GLib types, via the unref function).
#pragma once

#include <utility>

#include <glib-object.h>

namespace tandura::platform {

template <typename T, void (*Unref)(gpointer) = g_object_unref>
class gobject_ptr {
public:
    gobject_ptr() = default;
    // Takes over one reference (the one a constructor or a "transfer full" getter returns).
    explicit gobject_ptr(T* owned) noexcept : m_ptr(owned) {}
    gobject_ptr(const gobject_ptr&) = delete;
    gobject_ptr& operator=(const gobject_ptr&) = delete;
    gobject_ptr(gobject_ptr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    gobject_ptr& operator=(gobject_ptr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.m_ptr, nullptr));
        return *this;
    }
    ~gobject_ptr() { reset(); }

    void reset(T* owned = nullptr) noexcept {
        if (m_ptr != nullptr) Unref(m_ptr);
        m_ptr = owned;
    }
    [[nodiscard]] T* get() const noexcept { return m_ptr; }
    [[nodiscard]] T* release() noexcept { return std::exchange(m_ptr, nullptr); }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
};

}  // namespace tandura::platform
