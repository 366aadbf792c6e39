// The Aravis headers, and ownership of the GLib objects and errors the GenICam driver gets
// from them.
#pragma once

#include <arv.h>

#include <memory>
#include <string>

namespace zkdm::genicam {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
// A reference to a GObject (ArvDevice, ArvStream, ArvBuffer) that is dropped with it.
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// A GError out-parameter that frees what it receives.
class Error {
public:
    Error() = default;
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error() { g_clear_error(&error_); }

    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    explicit operator bool() const { return error_ != nullptr; }
    const GError* get() const { return error_; }
    std::string message() const { return error_ != nullptr ? error_->message : ""; }

private:
    GError* error_ = nullptr;
};

} // namespace zkdm::genicam
