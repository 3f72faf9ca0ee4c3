// The programme folder: written as DIR.partial and renamed to DIR only when everything succeeded, so a
// failed or cancelled import leaves no half programme.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "common/result.hpp"

namespace tandura::import {

class output_folder {
public:
    // Refuses a destination that exists (error code "exists") and a DIR.partial another import may be
    // writing; creates DIR.partial.
    static result<std::unique_ptr<output_folder>> create(const std::filesystem::path& destination);
    ~output_folder();
    output_folder(const output_folder&) = delete;
    output_folder& operator=(const output_folder&) = delete;

    [[nodiscard]] const std::filesystem::path& partial() const noexcept { return m_partial; }
    [[nodiscard]] const std::filesystem::path& destination() const noexcept { return m_destination; }

    // Held while files are written, and by cancellation, so a cancel never races a write.
    [[nodiscard]] std::unique_lock<std::mutex> hold() { return std::unique_lock(m_lock); }

    // Renames DIR.partial to DIR. Call with hold() taken.
    status commit();
    // Removes what this import wrote: DIR.partial, or DIR once committed. Call with hold() taken.
    void abandon() noexcept;

private:
    output_folder(std::filesystem::path destination, std::filesystem::path partial)
        : m_destination(std::move(destination)), m_partial(std::move(partial)) {}

    std::filesystem::path m_destination;
    std::filesystem::path m_partial;
    std::mutex m_lock;
    bool m_committed = false;
    bool m_abandoned = false;
};

}  // namespace tandura::import
